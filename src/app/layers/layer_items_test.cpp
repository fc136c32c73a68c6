#include "app/layers/layer_items.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/slice_edit.hpp"
#include "media/media_test_support.hpp"
#include "project/package/package_files.hpp"
#include "app/editor/editor_save.hpp"
#include "app/layers/layer_drag.hpp"
#include "app/testing/layer_test_support.hpp"
#include "app/layers/media_item_file.hpp"
#include "app/editor/timeline_commands.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using testing::layer_item;
using testing::layer_lane;
using testing::LayerEditor;

std::string notice_of(const EditorState& editor) { return editor.notice ? editor.notice->text : "(none)"; }

std::string media_ids(LayerEditor& f) {
  std::string ids;
  for (const project::MediaItem& media : project::read_scene_media(f.scene())) ids += media.id + " ";
  return ids;
}

project::MediaItem picture(std::string id) {
  project::MediaItem media;
  media.id = std::move(id);
  media.path = "media/" + media.id + ".png";
  return media;
}

TEST(LayerItemCommands, EachIsOneStepUndoneToTheProjectBefore) {
  struct Case {
    const char* name;
    std::function<void(EditorState&)> command;
    std::string lanes;
    std::string media;
    std::string notice;
    std::string selected;
  };
  project::Clip overlay = layer_item("new overlay", 2000, 500, false);
  overlay.media = "known";
  const std::vector<Case> cases = {
      {"a title where every text lane overlaps it goes on a new lane at the end",
       [](EditorState& e) { add_layer_item(e, layer_item("new", 1200, 1000), std::nullopt); },
       "t1 t2|o1|t3|new", "known ", "(none)", "new"},
      {"a title beside the items of the first text lane joins it",
       [](EditorState& e) { add_layer_item(e, layer_item("new", 3000, 1000), std::nullopt); },
       "t1 t2 new|o1|t3", "known ", "(none)", "new"},
      {"a known media entry is not added twice",
       [&](EditorState& e) { add_layer_item(e, overlay, picture("known")); },
       "t1 t2|o1 new overlay|t3", "known ", "(none)", "new overlay"},
      {"a new media entry is appended",
       [&](EditorState& e) { add_layer_item(e, overlay, picture("fresh")); },
       "t1 t2|o1 new overlay|t3", "known fresh ", "(none)", "new overlay"},
      {"the only item of an overlay lane takes the lane with it",
       [](EditorState& e) { remove_layer_item(e, "o1"); }, "t1 t2|t3", "known ", "Removed", "(none)"},
      {"the only item of a text lane takes the lane with it",
       [](EditorState& e) { remove_layer_item(e, "t3"); }, "t1 t2|o1", "known ", "Removed", "(none)"},
      {"an unknown id still takes a step", [](EditorState& e) { remove_layer_item(e, "nobody"); },
       "t1 t2|o1|t3", "known ", "Removed", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayerEditor f;
    project::write_scene_media(f.scene(), {picture("known")});
    f.set_tracks({layer_lane("text", {layer_item("t1", 0, 1500), layer_item("t2", 2000, 500)}),
                  layer_lane("over", {layer_item("o1", 1000, 500, false)}, false),
                  layer_lane("text2", {layer_item("t3", 1000, 1000)})});
    select_layer_item(f.editor(), "t1");
    const std::string before = f.written();

    c.command(f.editor());
    EXPECT_EQ(f.lanes(), c.lanes);
    EXPECT_EQ(media_ids(f), c.media);
    EXPECT_EQ(notice_of(f.editor()), c.notice);
    EXPECT_EQ(f.editor().selected_layer_item.value_or("(none)"), c.selected);
    EXPECT_TRUE(f.editor().dirty);
    ASSERT_EQ(f.editor().undo_history.size(), 1u);
    editor_undo(f.editor());
    EXPECT_EQ(f.written(), before);
  }
}

TEST(LayerItemCommands, OtherLanesStayWhenEmptied) {
  LayerEditor f;
  project::Track other = layer_lane("audio", {layer_item("a1", 0, 500, false)}, false);
  other.role.reset();
  f.set_tracks({other});
  remove_layer_item(f.editor(), "a1");
  ASSERT_EQ(f.tracks().size(), 1u);
  EXPECT_TRUE(f.tracks()[0].clips.empty());
}

TEST(TitleCardCommands, AddingPutsThePlayheadIntoTheCardAndSelectsItsTitle) {
  LayerEditor f;
  f.editor().selected_cut = 0;
  f.editor().playhead_ms = 500;
  add_title_card(f.editor(), 0);
  const engine::SegmentList& segments = f.editor().session.segments;
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_TRUE(segments[0].held);
  EXPECT_EQ(segments[0].length_ms(), 3000);
  EXPECT_EQ(f.editor().playhead_ms, 1200);
  const std::vector<project::Track> tracks = f.tracks();
  ASSERT_EQ(tracks.size(), 1u);
  ASSERT_EQ(tracks[0].clips.size(), 1u);
  const project::Clip& title = tracks[0].clips[0];
  EXPECT_EQ(title.text->content, "Your *title* here");
  EXPECT_EQ(f.editor().selected_layer_item, title.id);
  EXPECT_FALSE(f.editor().selected_cut);
  EXPECT_EQ(notice_of(f.editor()), "Added a title card: write its words in the sidebar");
  EXPECT_EQ(f.editor().undo_history.size(), 1u);

  // Past the end the card is appended and the playhead stays.
  f.editor().playhead_ms = 700;
  add_title_card(f.editor(), 9);
  ASSERT_EQ(f.editor().session.segments.size(), 3u);
  EXPECT_TRUE(f.editor().session.segments[2].held);
  EXPECT_EQ(f.editor().playhead_ms, 700);
}

TEST(TitleCardCommands, RemovingTakesTheItemsOnTheCardAndMovesLaterOnesEarlier) {
  LayerEditor f;
  add_title_card(f.editor(), 0);  // 0-3000, the recording after it
  std::vector<project::Track> tracks = f.tracks();
  project::Clip pinned = layer_item("pinned", 500, 1000);
  pinned.link = project::Link{0};
  tracks[0].clips.push_back(pinned);
  tracks.push_back(layer_lane("over", {layer_item("on card", 2000, 1000.3, false),
                                        layer_item("later", 5000, 1000, false)}, false));
  f.set_tracks(tracks);
  const std::string before = f.written();

  // A recording clip's index, or one past the list: nothing at all.
  for (std::size_t index : {1u, 2u}) {
    editor_remove_title_card(f.editor(), index);
    EXPECT_EQ(f.written(), before);
    EXPECT_TRUE(f.editor().undo_history.empty());
    EXPECT_FALSE(f.editor().notice) << index;
  }

  f.editor().selected_cut = 1;
  editor_remove_title_card(f.editor(), 0);
  EXPECT_EQ(f.editor().session.segments.size(), 1u);
  EXPECT_EQ(f.lanes(), "pinned|later");  // the card's own title went with it
  EXPECT_EQ(f.item("later").outputStartMs, 2000);
  EXPECT_FALSE(f.editor().selected_cut);
  EXPECT_EQ(notice_of(f.editor()), "Removed the title card");
  ASSERT_EQ(f.editor().undo_history.size(), 1u);
  editor_undo(f.editor());
  EXPECT_EQ(f.written(), before);
}

TEST(MediaItemFromFile, RefusesWhatIsNoPictureOrVideo) {
  LayerEditor f;
  const fs::path in = f.shell.folder / "in";
  fs::create_directories(in);
  media::testing_support::make_media({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=10:duration=1", "-c:v",
                                      "libx264", "-preset", "ultrafast", "-live", "1", (in / "live.mkv").string()});
  for (const char* name : {"song.mp3", "take.wav", "README", "broken.mp4"}) {
    std::ofstream(in / name) << "bytes";
  }
  const fs::path package = f.package;
  const auto shown = [&](const char* name) { return (in / name).string(); };
  EXPECT_EQ(media_item_from_file(package, in / "song.mp3").error(), shown("song.mp3") + " is not an image or a video");
  EXPECT_EQ(media_item_from_file(package, in / "take.wav").error(), shown("take.wav") + " is not an image or a video");
  EXPECT_EQ(media_item_from_file(package, in / "README").error(), shown("README") + " is not an image or a video");
  EXPECT_EQ(media_item_from_file(package, in / "broken.mp4").error().rfind("could not read " + shown("broken.mp4") + ": ", 0), 0u);
  // Pictures that would be blank layers (random bytes, a cut file, a format
  // the compositor does not draw) are refused in a sentence, the tools'
  // words in the log.
  { std::ofstream(in / "noise.png", std::ios::binary) << std::string(4096, '\x5a'); }
  media::testing_support::make_media(
      {"-f", "lavfi", "-i", "testsrc2=size=320x240", "-frames:v", "1", (in / "whole.png").string()});
  fs::copy_file(in / "whole.png", in / "cut.png");
  fs::resize_file(in / "cut.png", fs::file_size(in / "whole.png") / 2);
  media::testing_support::make_media(
      {"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", (in / "still.bmp").string()});
  for (const char* name : {"noise.png", "cut.png", "still.bmp"})
    EXPECT_EQ(media_item_from_file(package, in / name).error(),
              "could not read " + shown(name) + ": " + std::string(kNotAReadablePicture))
        << name;
  EXPECT_EQ(media_item_from_file(package, in / "broken.mp4").error(),
            "could not read " + shown("broken.mp4") + ": " + std::string(kNotAReadableVideo));
  EXPECT_FALSE(fs::exists(package / "media"));

  // A video that reports no length anywhere comes in without one.
  auto live = media_item_from_file(package, in / "live.mkv");
  ASSERT_TRUE(live) << live.error();
  EXPECT_EQ(live->kind, project::MediaKind::Video);
  EXPECT_FALSE(live->durationMs);
  EXPECT_TRUE(fs::exists(package / live->path));

  // A package folder deleted while open is not made again.
  fs::remove_all(package);
  std::ofstream(in / "logo.png") << "png";
  EXPECT_EQ(media_item_from_file(package, in / "logo.png").error(),
            "could not add " + shown("logo.png") + ": the project folder no longer exists");
  EXPECT_FALSE(fs::exists(package));
}

// A picture the compositor could not load is refused at once with the
// limit named, instead of lying on its lane and never drawn.
TEST(MediaItemFromFile, APictureLargerThanCanBeDrawnIsRefusedWithTheLimit) {
  LayerEditor f;
  const fs::path in = f.shell.folder / "in";
  fs::create_directories(in);
  struct Case {
    const char* name;
    const char* size;
    bool taken;
  };
  const Case cases[] = {{"wide.png", "20000x64", false}, {"tall.png", "64x16386", false}, {"edge.png", "16384x64", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    media::testing_support::make_media({"-f", "lavfi", "-i", std::string("color=c=black:s=") + c.size, "-frames:v",
                                        "1", "-pix_fmt", "monob", (in / c.name).string()});
    auto item = media_item_from_file(f.package, in / c.name);
    if (c.taken) {
      ASSERT_TRUE(item) << item.error();
      EXPECT_TRUE(fs::exists(f.package / item->path));
      continue;
    }
    ASSERT_FALSE(item);
    std::string size = c.size;
    size.replace(size.find('x'), 1, " \u00d7 ");
    EXPECT_EQ(item.error(), "could not add " + (in / c.name).string() + ": the picture is " + size +
                                " pixels, and a picture may be at most 16384 pixels wide and high");
  }
  // Nothing of the refused pictures was copied.
  std::size_t copied = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(f.package / "media")) ++copied;
  EXPECT_EQ(copied, 1u);
}

TEST(LayerEditing, ImportsACardAndADragAreSavedAndUndoneByteForByte) {
  LayerEditor f;
  f.scene().slices = engine::split_slices_at(f.scene().slices, 4000);
  f.settle();
  const fs::path in = f.shell.folder / "in";
  fs::create_directories(in);
  media::testing_support::make_media({"-f", "lavfi", "-i", "color=c=red:s=64x36", "-frames:v", "1",
                                      (in / "logo.png").string()});
  media::testing_support::make_media({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=10:duration=2", "-f", "lavfi",
                                      "-i", "sine=duration=2", "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
                                      "aac", "-shortest", (in / "clip.mp4").string()});
  const std::string before = f.written();

  auto logo = media_item_from_file(f.package, in / "logo.png");
  ASSERT_TRUE(logo) << logo.error();
  add_layer_item(f.editor(), project::new_media_clip(*logo, 500, 2000), *logo);
  auto clip = media_item_from_file(f.package, in / "clip.mp4");
  ASSERT_TRUE(clip) << clip.error();
  EXPECT_TRUE(clip->hasAudio);
  ASSERT_TRUE(clip->durationMs);
  EXPECT_NEAR(*clip->durationMs, 2000, 50);
  add_layer_item(f.editor(), project::new_media_clip(*clip, 2500, 4000), *clip);
  add_title_card(f.editor(), 1);  // 4000-7000
  const std::string title = *f.editor().selected_layer_item;

  begin_layer_item_drag(f.editor(), f.item(title), LayerDragMode::Move, 0);
  const TimelineScale scale{0, 1000, 0};
  const TimelineAxis axis = timeline_axis(f.editor().session.segments);
  for (double t : {4000.0, 4700.0, 5300.0, 6000.0}) {
    update_layer_item_drag(f.editor(), {true, timeline_time_to_x(scale, axis, t).first}, scale, axis);
  }
  update_layer_item_drag(f.editor(), {false, std::nullopt}, scale, axis);
  EXPECT_EQ(f.editor().undo_history.size(), 4u);

  editor_save_project(f.editor(), SaveForm::Quiet);
  auto saved = project::read_package_files(f.package);
  ASSERT_TRUE(saved) << saved.error().display();
  const project::Scene& scene = saved->project.scenes.front();
  const std::vector<project::MediaItem> media = project::read_scene_media(scene);
  ASSERT_EQ(media.size(), 2u);
  EXPECT_TRUE(fs::exists(f.package / media[0].path));
  EXPECT_TRUE(fs::exists(f.package / media[1].path));
  ASSERT_EQ(scene.slices.size(), 3u);
  EXPECT_TRUE(scene.slices[1].krCard);
  const std::vector<project::Track> tracks = project::read_scene_tracks(scene);
  const project::Clip* moved = project::find_track_clip(tracks, title);
  ASSERT_NE(moved, nullptr);
  EXPECT_NEAR(moved->outputStartMs, 6000, 0.01);
  std::size_t overlays = 0;
  for (const project::Track& track : tracks) {
    for (const project::Clip& item : track.clips) overlays += item.media ? 1 : 0;
  }
  EXPECT_EQ(overlays, 2u);

  for (int step = 0; step < 4; ++step) editor_undo(f.editor());
  EXPECT_EQ(f.written(), before);
}

}  // namespace
}  // namespace kr::app
