#include "app/layers/layer_drag.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/layers/layer_items.hpp"
#include "app/testing/layer_test_support.hpp"

namespace kr::app {
namespace {

using testing::layer_item;
using testing::layer_lane;
using testing::LayerEditor;

// One frame of the drag with the pointer held over output time `t` (none:
// held without a position) or released.
bool frame(LayerEditor& f, std::optional<double> t, bool held = true) {
  const TimelineScale scale{0, 1000, 0};
  const TimelineAxis axis = timeline_axis(f.editor().session.segments);
  LayerPointer pointer{held, std::nullopt};
  if (t) pointer.x = timeline_time_to_x(scale, axis, *t).first;
  return update_layer_item_drag(f.editor(), pointer, scale, axis);
}
void release(LayerEditor& f) { frame(f, std::nullopt, false); }

std::string place_text(const std::optional<LayerItemPlace>& place) {
  if (!place) return "none";
  char text[96];
  std::snprintf(text, sizeof text, "%g %g-%g", place->output_start_ms, place->source_start_ms, place->source_end_ms);
  return text;
}

TEST(LayerDragPlace, FollowsThePointerWithinTheBounds) {
  struct Case {
    const char* name;
    LayerDragMode mode;
    double start, source_start, source_end, speed;
    std::optional<double> media_ms;
    double grab, t;
    std::string expected;  // "start source-start-source-end"
  };
  constexpr auto Move = LayerDragMode::Move;
  constexpr auto TrimStart = LayerDragMode::TrimStart;
  constexpr auto TrimEnd = LayerDragMode::TrimEnd;
  const std::vector<Case> cases = {
      {"moved by the grab", Move, 1000, 0, 1000, 1, {}, 300, 2300, "2000 0-1000"},
      {"moved no earlier than 0", Move, 1000, 0, 1000, 1, {}, 300, 100, "0 0-1000"},
      {"moved no later than the end less its length", Move, 1000, 0, 1000, 1, {}, 0, 9000, "7000 0-1000"},
      {"longer than the video: at 0", Move, 0, 0, 9000, 1, {}, 0, 5000, "0 0-9000"},
      {"a video's start stops at its file's start", TrimStart, 2000, 1000, 3000, 1, 5000, 0, 0, "1000 0-3000"},
      {"a video's start keeps 200 ms", TrimStart, 2000, 1000, 3000, 1, 5000, 0, 5000, "3800 2800-3000"},
      {"a video at speed 2 reaches its file's start sooner", TrimStart, 2000, 1000, 3000, 2, 5000, 0, 0,
       "1500 0-3000"},
      {"an image's start restarts its range", TrimStart, 1000, 0, 2000, 1, {}, 0, -50, "0 0-3000"},
      {"a title at speed 2 keeps its end", TrimStart, 1000, 0, 4000, 2, {}, 0, 1500, "1500 0-3000"},
      {"a video's end stops at its file's end", TrimEnd, 1000, 1000, 2000, 1, 5000, 0, 7000, "1000 1000-5000"},
      {"a video's end stops at the video's end", TrimEnd, 1000, 1000, 2000, 1, 20000, 0, 9000, "1000 1000-8000"},
      {"an end keeps 200 ms", TrimEnd, 1000, 1000, 2000, 1, 5000, 0, 1100, "1000 1000-1200"},
      {"a title's end at speed 2", TrimEnd, 1000, 0, 2000, 2, {}, 0, 3000, "1000 0-4000"},
      {"too short to trim its start", TrimStart, 1000, 0, 150, 1, 5000, 0, 500, "none"},
      {"too near the video's end to trim its end", TrimEnd, 7900, 0, 100, 1, {}, 0, 7950, "none"},
  };
  for (const Case& c : cases) {
    LayerDrag drag;
    drag.item = layer_item("x", c.start, 0);
    drag.item.sourceStartMs = c.source_start;
    drag.item.sourceEndMs = c.source_end;
    drag.item.speed = c.speed;
    drag.media_duration_ms = c.media_ms;
    drag.grab_offset_ms = c.grab;
    drag.mode = c.mode;
    EXPECT_EQ(place_text(layer_drag_place(drag, c.t, 8000)), c.expected) << c.name;
  }
}

TEST(LayerDrag, BeginsFromTheShownStartAndTheVideoLength) {
  LayerEditor f;
  project::MediaItem video;
  video.id = "video";
  video.path = "media/v.mp4";
  video.kind = project::MediaKind::Video;
  video.durationMs = 5000;
  project::MediaItem image = video;
  image.id = "image";
  image.kind = project::MediaKind::Image;
  image.durationMs.reset();
  project::write_scene_media(f.scene(), {video, image});
  f.settle();

  project::Clip pinned = layer_item("pinned", 100, 1000, false);
  pinned.link = project::Link{2500};
  pinned.media = "video";
  begin_layer_item_drag(f.editor(), pinned, LayerDragMode::TrimStart, 400);
  ASSERT_TRUE(f.editor().layer_drag);
  EXPECT_EQ(f.editor().layer_drag->item.outputStartMs, 2500);
  EXPECT_EQ(f.editor().layer_drag->media_duration_ms, 5000);
  EXPECT_EQ(f.editor().layer_drag->grab_offset_ms, 0);  // trims grab nothing

  for (const char* media : {"image", "gone"}) {
    project::Clip clip = layer_item("c", 100, 1000, false);
    clip.media = media;
    begin_layer_item_drag(f.editor(), clip, LayerDragMode::Move, 400);
    EXPECT_EQ(f.editor().layer_drag->item_id, "c");
    EXPECT_EQ(f.editor().layer_drag->media_duration_ms, std::nullopt) << media;
    EXPECT_EQ(f.editor().layer_drag->grab_offset_ms, 400);
  }
}

TEST(LayerDrag, AClickOrADragBackToItsPlaceLeavesNoStep) {
  LayerEditor f;
  f.set_tracks({layer_lane("text", {layer_item("a", 1000, 1000)})});
  const std::string before = f.written();

  begin_layer_item_drag(f.editor(), f.item("a"), LayerDragMode::Move, 0);
  release(f);
  EXPECT_FALSE(f.editor().layer_drag);

  begin_layer_item_drag(f.editor(), f.item("a"), LayerDragMode::Move, 0);
  EXPECT_TRUE(frame(f, std::nullopt));  // held, no position: nothing yet
  EXPECT_TRUE(frame(f, 3000));
  EXPECT_NEAR(f.item("a").outputStartMs, 3000, 0.01);
  EXPECT_TRUE(f.editor().undo_history.empty());  // no step while dragging
  EXPECT_TRUE(frame(f, 1000));
  EXPECT_FALSE(frame(f, std::nullopt, false));
  EXPECT_EQ(f.written(), before);
  EXPECT_TRUE(f.editor().undo_history.empty());
}

TEST(LayerDrag, ManyFramesAreOneStepThatUndoesStartRangeAndPin) {
  LayerEditor f;
  project::Clip pinned = layer_item("p", 2000, 1000);
  pinned.link = project::Link{2000};
  f.set_tracks({layer_lane("text", {pinned})});
  const std::string before = f.written();

  begin_layer_item_drag(f.editor(), f.item("p"), LayerDragMode::TrimStart, 0);
  for (double t : {2100.0, 2300.0, 2500.0}) frame(f, t);
  release(f);
  const project::Clip trimmed = f.item("p");
  EXPECT_NEAR(trimmed.outputStartMs, 2500, 0.01);
  EXPECT_NEAR(trimmed.sourceEndMs, 500, 0.01);
  EXPECT_NEAR(trimmed.link->sourceMs, 2500, 0.01);  // pinned to the moment now under it
  EXPECT_TRUE(f.editor().dirty);
  ASSERT_EQ(f.editor().undo_history.size(), 1u);
  editor_undo(f.editor());
  EXPECT_EQ(f.written(), before);
}

TEST(LayerDrag, NeighboursBlockOverlapsOfMoreThanHalfAMillisecond) {
  LayerEditor f;
  project::Clip cut_away = layer_item("cut away", 3000, 500);
  cut_away.link = project::Link{7000};  // a moment the cut below removes
  f.set_tracks({layer_lane("text", {layer_item("a", 1000, 1000), layer_item("b", 3000, 1000)}),
                layer_lane("other", {layer_item("elsewhere", 1500, 4000)}),
                layer_lane("more", {layer_item("c", 0, 1000), cut_away})});
  begin_layer_item_drag(f.editor(), f.item("a"), LayerDragMode::Move, 0);
  frame(f, 2000.4);  // 0.4 ms into b
  EXPECT_NEAR(f.item("a").outputStartMs, 2000.4, 0.01);
  frame(f, 2000.6);  // refused: a stays where it was last accepted
  EXPECT_NEAR(f.item("a").outputStartMs, 2000.4, 0.01);
  frame(f, 4000);  // past b, touching it
  EXPECT_NEAR(f.item("a").outputStartMs, 4000, 0.01);
  release(f);

  // A pinned neighbour whose moment was cut does not block.
  f.scene().slices[0].sourceEndMs = 6000;
  f.settle();
  begin_layer_item_drag(f.editor(), f.item("c"), LayerDragMode::Move, 0);
  frame(f, 3200);
  EXPECT_NEAR(f.item("c").outputStartMs, 3200, 0.01);
  release(f);
}

TEST(LayerDrag, DroppedOnACardItLosesItsPinForGood) {
  LayerEditor f;
  add_title_card(f.editor(), 0);  // a card 0-3000, the recording from 3000 on
  project::Clip p = layer_item("p", 0, 1000, false);
  p.link = project::Link{2000};  // shown at 5000
  project::Clip q = p;
  q.id = "q";
  q.link = project::Link{6000};  // shown at 9000
  std::vector<project::Track> tracks = f.tracks();
  tracks.push_back(layer_lane("over", {p, q}, false));
  f.set_tracks(tracks);

  begin_layer_item_drag(f.editor(), f.item("p"), LayerDragMode::Move, 0);
  frame(f, 1000);
  EXPECT_FALSE(f.item("p").link);
  frame(f, 6000);  // off the card again, still unpinned
  release(f);
  EXPECT_FALSE(f.item("p").link);
  EXPECT_NEAR(f.item("p").outputStartMs, 6000, 0.01);

  begin_layer_item_drag(f.editor(), f.item("q"), LayerDragMode::Move, 0);
  frame(f, 8000);
  release(f);
  EXPECT_NEAR(f.item("q").link->sourceMs, 5000, 0.01);
  EXPECT_EQ(f.editor().undo_history.size(), 2u);
}

TEST(LayerDrag, UndoWhileDraggingTakesTheDragBack) {
  LayerEditor f;
  f.set_tracks({layer_lane("text", {layer_item("a", 1000, 1000)})});
  const std::string before = f.written();
  begin_layer_item_drag(f.editor(), f.item("a"), LayerDragMode::Move, 0);
  frame(f, 3000);
  editor_undo(f.editor());
  EXPECT_FALSE(f.editor().layer_drag);
  EXPECT_EQ(f.written(), before);
  EXPECT_EQ(f.editor().redo_history.size(), 1u);
  EXPECT_FALSE(frame(f, 4000));  // the drag is over
}

}  // namespace
}  // namespace kr::app
