// The layer item inspector's rules: the choices lit, the derived rows, Free's
// rectangle, and the undo steps of its edits on a real package.

#include "app/layers/item_inspector_rules.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/layer_test_support.hpp"

namespace kr::app {
namespace {

using testing::layer_item;
using testing::layer_lane;

TEST(ItemInspectorRules, ChoicesLitForStoredValues) {
  // The Position row: within 0.02 of a place, else nothing lit.
  EXPECT_EQ(position_segment(0.3), std::nullopt);
  EXPECT_EQ(position_segment(0.5), 1u);
  EXPECT_EQ(position_segment(0.15 + 0.019), 0u);
  EXPECT_EQ(position_segment(0.82 - 0.021), std::nullopt);
  EXPECT_EQ(position_segment(std::nan("")), std::nullopt);
  // Align moves the horizontal place.
  EXPECT_EQ(align_position_x("right"), 0.94);
  EXPECT_EQ(align_position_x("left"), 0.06);
  EXPECT_EQ(align_position_x("center"), 0.5);
  EXPECT_EQ(align_position_x("justify"), 0.06);
  // An unknown font lights Sans; a known one itself.
  EXPECT_EQ(key_choice_index(kFontEntries, "comic"), 0u);
  EXPECT_EQ(key_choice_index(kFontEntries, "mono"), 3u);
  // A corner placement lights Corner, and its own corner below.
  struct Case {
    std::optional<std::string> placement;
    std::string_view shown;
    bool corner;
  };
  for (const Case& c : std::vector<Case>{{std::nullopt, "center", false},
                                         {"pip-tl", "pip-br", true},
                                         {"pip-", "pip-br", true},
                                         {"full", "full", false},
                                         {"custom", "custom", false},
                                         {"PIP-TL", "PIP-TL", false}}) {
    EXPECT_EQ(placement_choice_key(c.placement), c.shown) << c.placement.value_or("(none)");
    EXPECT_EQ(is_corner_placement(c.placement), c.corner) << c.placement.value_or("(none)");
  }
  EXPECT_EQ(kCornerEntries[key_choice_index(kCornerEntries, "pip-tl")].label, "Top left");
  EXPECT_EQ(kPlacementEntries[key_choice_index(kPlacementEntries, "pip-br")].label, "Corner");
}

TEST(ItemInspectorRules, ShowsForAndAnimationLength) {
  project::Clip item = layer_item("t", 0, 3000);
  item.sourceStartMs = 1000;
  item.sourceEndMs = 4000;
  item.speed = 2;
  EXPECT_DOUBLE_EQ(shows_for_seconds(item), 1.5);
  set_shows_for(item, 3);
  EXPECT_EQ(item.sourceEndMs, 1000 + 6000);
  EXPECT_EQ(item.sourceStartMs, 1000);
  // Never under 200 ms of source, and a speed of 0 counts as 0.01.
  set_shows_for(item, 0.05);
  EXPECT_EQ(item.sourceEndMs, 1000 + 400);
  item.speed = 0;
  set_shows_for(item, 3);
  EXPECT_DOUBLE_EQ(item.sourceEndMs, 1000 + 30);
  item.sourceEndMs = 0;  // before its start: shows for 0
  EXPECT_EQ(shows_for_seconds(item), 0);

  project::Clip plain = layer_item("p", 0, 3000);
  plain.animIn.reset();
  plain.animOut.reset();
  EXPECT_FALSE(has_animation(plain));
  EXPECT_EQ(animation_length_seconds(plain), 0.45);
  plain.animOut = project::ClipAnim{"blur", 900};
  EXPECT_TRUE(has_animation(plain));
  EXPECT_DOUBLE_EQ(animation_length_seconds(plain), 0.9);
  set_animation_length(plain, 1.2);
  EXPECT_FALSE(plain.animIn);
  EXPECT_DOUBLE_EQ(plain.animOut->durationMs, 1200);
  plain.animIn = project::ClipAnim{"fade", 300};
  EXPECT_DOUBLE_EQ(animation_length_seconds(plain), 0.3);
}

TEST(ItemInspectorRules, ShowsForOfferedForTitlesAndImages) {
  const auto entry = [](std::string id, project::MediaKind kind) {
    project::MediaItem item;
    item.id = std::move(id);
    item.kind = kind;
    return item;
  };
  const std::vector<project::MediaItem> media{entry("img", project::MediaKind::Image),
                                              entry("vid", project::MediaKind::Video),
                                              entry("snd", project::MediaKind::Audio)};
  const auto with_media = [](std::optional<std::string> id) {
    project::Clip clip = layer_item("m", 0, 3000, false);
    clip.media = std::move(id);
    return clip;
  };
  EXPECT_TRUE(offers_shows_for(layer_item("t", 0, 3000), media));
  EXPECT_TRUE(offers_shows_for(with_media(std::nullopt), media));
  EXPECT_TRUE(offers_shows_for(with_media("img"), media));
  EXPECT_FALSE(offers_shows_for(with_media("vid"), media));
  EXPECT_FALSE(offers_shows_for(with_media("snd"), media));
  EXPECT_FALSE(offers_shows_for(with_media("gone"), media));
}

TEST(ItemInspectorRules, LaidOutRectangleOverThePreviewSize) {
  const std::unordered_map<std::string, render::Rect> rects{{"img", {192, 108, 960, 540}}};
  EXPECT_EQ(laid_out_rect01(rects, "img", 1920, 1080), (core::Rect{0.1, 0.1, 0.5, 0.5}));
  EXPECT_EQ(laid_out_rect01(rects, "img", 0, 0), (core::Rect{192, 108, 960, 540}));
  EXPECT_EQ(laid_out_rect01(rects, "other", 1920, 1080), std::nullopt);
  EXPECT_EQ(laid_out_rect01({}, "img", 1920, 1080), std::nullopt);
}

class ItemInspectorEdits : public ::testing::Test, public testing::LayerEditor {
 protected:
  void SetUp() override {
    set_tracks({layer_lane("text", {layer_item("title", 0, 3000), layer_item("other", 4000, 2000)}),
                layer_lane("over", {layer_item("img", 1000, 3000, false)}, false)});
  }
};

TEST_F(ItemInspectorEdits, FreeStoresTheLaidOutRectangleOnce) {
  const std::string opened = written();
  editor().preview_width = 1920;
  editor().preview_height = 1080;
  editor().session.tracks.item_rects["img"] = {192, 108, 960, 540};
  choose_placement(editor(), "img", "custom");
  EXPECT_EQ(item("img").placement, "custom");
  EXPECT_EQ(item("img").rect01, (core::Rect{0.1, 0.1, 0.5, 0.5}));
  // Elsewhere and back to Free: the first rectangle stays.
  choose_placement(editor(), "img", "center");
  editor().session.tracks.item_rects["img"] = {0, 0, 1920, 1080};
  choose_placement(editor(), "img", "custom");
  EXPECT_EQ(item("img").rect01, (core::Rect{0.1, 0.1, 0.5, 0.5}));
  EXPECT_EQ(editor().undo_history.size(), 3u);
  for (int i = 0; i < 3; ++i) editor_undo(editor());
  EXPECT_EQ(written(), opened);
}

TEST_F(ItemInspectorEdits, TypingIsOneStepCommittedWhenItsFieldsGo) {
  const std::string opened = written();
  std::string typed;
  for (const char ch : std::string("Ten chars!")) {
    typed += ch;
    edit_layer_item_text(editor(), "title", typed, "");
    commit_layer_text_edit_unless(editor(), "title");  // its fields still drawn
  }
  EXPECT_TRUE(editor().undo_history.empty());
  EXPECT_EQ(item("title").text->content, "Ten chars!");
  // Another item's fields drawn: the typing ends as one step, at once.
  commit_layer_text_edit_unless(editor(), "other");
  EXPECT_FALSE(editor().pending_text_snapshot);
  ASSERT_EQ(editor().undo_history.size(), 1u);
  const std::string typed_text = written();

  // A subtitle typed, then undo (which ends the typing first): the typed
  // subtitle is the step taken back, and the title's step stays below it.
  edit_layer_item_text(editor(), "title", "Ten chars!", "Below");
  editor_undo(editor());
  EXPECT_EQ(written(), typed_text);
  EXPECT_EQ(editor().undo_history.size(), 1u);
  editor_undo(editor());
  EXPECT_EQ(written(), opened);

  // Typing into one item and then another: two steps, the first committed
  // before the second begins.
  edit_layer_item_text(editor(), "title", "A", "");
  edit_layer_item_text(editor(), "other", "B", "");
  EXPECT_EQ(editor().undo_history.size(), 1u);
  commit_layer_text_edit(editor());
  EXPECT_EQ(editor().undo_history.size(), 2u);
  // No change at all makes no step.
  edit_layer_item_text(editor(), "title", "A", "");
  end_continuous_edits(editor());
  EXPECT_EQ(editor().undo_history.size(), 2u);
}

TEST_F(ItemInspectorEdits, EditsOfAGoneItemChangeNothingButTheStep) {
  const std::string opened = written();
  EXPECT_FALSE(change_layer_item(editor(), "gone", [](project::Clip& c) { c.shadow = 1; }));
  set_layer_item_animation(editor(), "gone", true, std::nullopt);
  EXPECT_EQ(editor().undo_history.size(), 1u);
  edit_layer_item_text(editor(), "img", "text on an image", "");
  EXPECT_FALSE(item("img").text);
  editor().selected_layer_item = "gone";
  EXPECT_FALSE(selected_layer_item_entry(editor()));
  EXPECT_FALSE(editor().selected_layer_item);
  end_continuous_edits(editor());
  editor_undo(editor());
  EXPECT_EQ(written(), opened);
}

}  // namespace
}  // namespace kr::app
