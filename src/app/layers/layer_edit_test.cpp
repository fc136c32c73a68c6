// Track edits with one undo step and the layer clip menu's actions on a real
// package: a refused split still counts as an edit, a split in the middle,
// pinning through cuts and unpinning a moment cut away, and text style edits
// aimed by id.

#include "app/layers/layer_edit.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_test_support.hpp"
#include "app/testing/layer_test_support.hpp"
#include "app/layers/options.hpp"

namespace kr::app {
namespace {

using engine::testing::video_slice;
using testing::layer_item;
using testing::layer_lane;
using testing::LayerEditor;

void set_slices(LayerEditor& f, std::vector<project::Slice> slices) {
  f.scene().slices = std::move(slices);
  f.settle();
}

TEST(LayerClipMenu, ARefusedSplitIsStillOneEdit) {
  LayerEditor f;
  f.set_tracks({layer_lane("t", {layer_item("a", 1000, 4000)})});
  const std::string before = f.written();
  split_layer_clip(f.editor(), "a", 1150);
  EXPECT_EQ(f.lanes(), "a");
  EXPECT_TRUE(f.editor().dirty);
  ASSERT_EQ(f.editor().undo_history.size(), 1u);
  editor_undo(f.editor());
  EXPECT_EQ(f.written(), before);
}

TEST(LayerClipMenu, ASplitInTheMiddleHandsTheAnimationsToTheEnds) {
  LayerEditor f;
  project::Clip title = layer_item("a", 1000, 4000);
  title.animIn = project::ClipAnim{"fade", 300};
  title.animOut = project::ClipAnim{"rise", 300};
  f.set_tracks({layer_lane("t", {title})});
  split_layer_clip(f.editor(), "a", 3000);
  const std::vector<project::Track> tracks = f.tracks();
  ASSERT_EQ(tracks[0].clips.size(), 2u);
  const project::Clip& left = tracks[0].clips[0];
  const project::Clip& right = tracks[0].clips[1];
  EXPECT_EQ(right.outputStartMs, 3000);
  EXPECT_TRUE(left.animIn && !left.animOut);
  EXPECT_TRUE(!right.animIn && right.animOut);
}

TEST(LayerClipMenu, PinsFollowTheirMomentAndUnpinKeepsThePlace) {
  LayerEditor f;
  f.set_tracks({layer_lane("t", {layer_item("a", 1000, 1000), layer_item("b", 1200, 500)})});
  // The first 5 s of the recording cut away: output 1,000 shows source 6,000.
  set_slices(f, {video_slice("s", 5000, 8000)});
  toggle_layer_clip_pin(f.editor(), "a");
  ASSERT_TRUE(f.item("a").link);
  EXPECT_DOUBLE_EQ(f.item("a").link->sourceMs, 6000);
  EXPECT_EQ(f.editor().undo_history.size(), 1u);
  // Cutting 500 ms more before the moment moves the clip 500 ms earlier.
  set_slices(f, {video_slice("s", 5000, 5500), video_slice("u", 6000, 8000)});
  EXPECT_DOUBLE_EQ(shown_layer_clip(f.editor(), "a")->outputStartMs, 500);
  // Unpinning keeps it where it shows.
  toggle_layer_clip_pin(f.editor(), "a");
  EXPECT_FALSE(f.item("a").link);
  EXPECT_DOUBLE_EQ(f.item("a").outputStartMs, 500);

  // A moment cut away: the stored start stands, the link goes.
  project::Clip gone = f.item("b");
  gone.link = project::Link{2000};
  f.set_tracks({layer_lane("t", {f.item("a"), gone})});
  toggle_layer_clip_pin(f.editor(), "b");
  EXPECT_FALSE(f.item("b").link);
  EXPECT_DOUBLE_EQ(f.item("b").outputStartMs, 1200);

  // Pin then unpin: back to the same place without a link, two steps.
  f.settle();
  toggle_layer_clip_pin(f.editor(), "b");
  toggle_layer_clip_pin(f.editor(), "b");
  EXPECT_FALSE(f.item("b").link);
  EXPECT_DOUBLE_EQ(f.item("b").outputStartMs, 1200);
  EXPECT_EQ(f.editor().undo_history.size(), 2u);

  toggle_layer_clip_pin(f.editor(), "nobody");
  EXPECT_EQ(f.editor().undo_history.size(), 2u);
}

TEST(LayerClipMenu, APinOnATitleCardTakesTheCardsHeldMoment) {
  LayerEditor f;
  f.set_tracks({layer_lane("t", {layer_item("a", 2500, 500)})});
  // 0-2,000 of the recording, a 1,000 ms card held at 2,000, then the rest.
  set_slices(f, {video_slice("s", 0, 2000), engine::testing::card_slice("c", 2000, 1000),
                 video_slice("u", 2000, 8000)});
  toggle_layer_clip_pin(f.editor(), "a");
  ASSERT_TRUE(f.item("a").link);
  EXPECT_DOUBLE_EQ(f.item("a").link->sourceMs, 2000);
  EXPECT_DOUBLE_EQ(shown_layer_clip(f.editor(), "a")->outputStartMs, 3000) << "placed where the moment plays, after the card";
}

TEST(LayerClipMenu, WithoutSegmentsAPinStoresNoLink) {
  LayerEditor f;
  f.set_tracks({layer_lane("t", {layer_item("a", 1000, 1000)})});
  set_slices(f, {});
  toggle_layer_clip_pin(f.editor(), "a");
  EXPECT_FALSE(f.item("a").link);
  EXPECT_EQ(f.editor().undo_history.size(), 1u);
}

TEST(TextStyleEdits, ApplyByIdToTitlesOnly) {
  LayerEditor f;
  f.set_tracks({layer_lane("t", {layer_item("a", 0, 1000)}),
                layer_lane("o", {layer_item("picture", 0, 1000, false)}, false)});
  const project::TextStyle start = *f.item("a").text;
  struct Case {
    TextStyleChange change;
    std::string align;
    double x, y;
    std::string font;
    bool shadow;
  };
  const std::vector<Case> cases{
      {set_text_align("right", 0.94), "right", 0.94, start.position01.y, start.font, false},
      {set_text_vertical_position(0.82), "right", 0.94, 0.82, start.font, false},
      {set_text_font("mono"), "right", 0.94, 0.82, "mono", false},
      {set_text_shadow(true), "right", 0.94, 0.82, "mono", true},
  };
  for (const Case& c : cases) {
    edit_layer_item_by_id(f.editor(), "a", c.change);
    const project::TextStyle style = *f.item("a").text;
    EXPECT_EQ(style.align, c.align);
    EXPECT_DOUBLE_EQ(style.position01.x, c.x);
    EXPECT_DOUBLE_EQ(style.position01.y, c.y);
    EXPECT_EQ(style.font, c.font);
    EXPECT_EQ(style.shadow, c.shadow);
  }
  edit_layer_item_by_id(f.editor(), "a", set_text_color("#0f0f14"));
  edit_layer_item_by_id(f.editor(), "a", set_accent_color("#32d74b"));
  EXPECT_EQ(f.item("a").text->color, "#0f0f14");
  EXPECT_EQ(f.item("a").text->accentColor, "#32d74b");

  const std::string before = f.written();
  const std::size_t steps = f.editor().undo_history.size();
  edit_layer_item_by_id(f.editor(), "picture", set_text_font("serif"));
  edit_layer_item_by_id(f.editor(), "nobody", set_text_font("serif"));
  EXPECT_EQ(f.written(), before) << "no text part: unchanged";
  EXPECT_EQ(f.editor().undo_history.size(), steps + 2);
}

}  // namespace
}  // namespace kr::app
