#include "app/timeline/zoom_mask_menu_actions.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/document/zoom.hpp"
#include "app/testing/editing_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/timeline/lane_menu_test_support.hpp"

namespace kr::app {
namespace {

using testing::EditingEditor;
using testing::lane_menu_text;
using testing::written;

project::Zoom zoom_of(const char* id, double start, double end) {
  project::Zoom z = project::new_manual_zoom(start, end, 2, 0.5, 0.5);
  z.id = id;
  return z;
}

// The fixture's recording shows source 2,000 at output 0 up to its first
// cut, so output t shows source t + 2,000 there; it is 13 s long.
TEST(ZoomMaskMenu, DuplicateFillsTheRoomAfterTheZoomOrRefuses) {
  struct Case {
    const char* what;
    std::vector<project::Zoom> zooms;
    double expected_end;  // 0: refused
  };
  const std::vector<Case> cases = {
      {"as long as the zoom", {zoom_of("z", 2000, 3000)}, 4000},
      {"into the 500 ms before the next zoom", {zoom_of("z", 2000, 4000), zoom_of("n", 4500, 6000)}, 4500},
      {"next zoom within 100 ms", {zoom_of("z", 2000, 4000), zoom_of("n", 4050, 6000)}, 0},
      {"a next zoom 0.5 ms before the end counts", {zoom_of("z", 2000, 4000), zoom_of("n", 3999.5, 6000)}, 0},
      {"the recording ends within 100 ms", {zoom_of("z", 12000, 12950)}, 0},
  };
  for (const Case& c : cases) {
    EditingEditor f;
    EditorState& e = f.editor();
    f.first_scene().zooms = c.zooms;
    e.selected_mask = "k";
    e.selected_audio_clip = "c0";
    run_zoom_mask_menu_action(e, false, "z", LaneMenuAction::Duplicate);
    const auto& zooms = f.first_scene().zooms;
    if (c.expected_end == 0) {
      EXPECT_EQ(f.notice(), "No room after this zoom to duplicate it") << c.what;
      EXPECT_TRUE(e.undo_history.empty()) << c.what;
      EXPECT_EQ(zooms.size(), c.zooms.size()) << c.what;
      continue;
    }
    ASSERT_EQ(zooms.size(), c.zooms.size() + 1) << c.what;
    EXPECT_EQ(zooms[1].sourceStartMs, c.zooms[0].sourceEndMs) << c.what;
    EXPECT_EQ(zooms[1].sourceEndMs, c.expected_end) << c.what;
    EXPECT_NE(zooms[1].id, "z");
    EXPECT_EQ(e.selected_zoom, zooms[1].id) << "the duplicate is selected";
    EXPECT_FALSE(e.selected_mask);
    EXPECT_EQ(e.selected_audio_clip, "c0") << "an audio clip stays selected";
    EXPECT_EQ(e.undo_history.size(), 1u);
  }
}

TEST(ZoomMaskMenu, SplitAtThePlayheadNeedsMoreThan100MsEachSide) {
  struct Case {
    double playhead;
    std::optional<double> split;
  };
  // The zoom runs from source 2,500 to 4,000: output 500 to 2,000.
  for (const Case c : {Case{600, std::nullopt}, {600.4, 2600}, {1900, std::nullopt}, {1899.6, 3900}}) {
    EditingEditor f;
    EditorState& e = f.editor();
    f.first_scene().zooms = {zoom_of("z", 2500, 4000)};
    e.playhead_ms = c.playhead;
    const auto rows = lane_menu_text(zoom_mask_menu_rows(e, false, "z"));
    EXPECT_EQ(rows, std::string("Remove | Disable | Duplicate | [Zoom level (2.00×)] | ") +
                        (c.split ? "" : "~") + "Split zoom at playhead")
        << c.playhead;
    run_zoom_mask_menu_action(e, false, "z", LaneMenuAction::SplitAtPlayhead);
    if (!c.split) {
      EXPECT_TRUE(e.undo_history.empty()) << c.playhead;
      continue;
    }
    const auto& zooms = f.first_scene().zooms;
    ASSERT_EQ(zooms.size(), 2u);
    EXPECT_EQ(zooms[0].sourceEndMs, *c.split) << c.playhead;
    EXPECT_EQ(zooms[1].sourceStartMs, *c.split);
    EXPECT_EQ(zooms[1].sourceEndMs, 4000);
    EXPECT_EQ(f.notice(), "Split zoom");
  }
}

TEST(ZoomMaskMenu, MaskRowsKindsAndRemoval) {
  EditingEditor f;
  EditorState& e = f.editor();
  project::Mask mask;
  mask.id = "k";
  mask.sourceStartMs = 3000;
  mask.sourceEndMs = 4000;
  mask.type = "highlight";
  f.first_scene().masks = {mask};
  const std::string before = written(e);
  EXPECT_EQ(lane_menu_text(zoom_mask_menu_rows(e, true, "k")), "Blur | *Highlight | - | Disable | Remove");
  run_zoom_mask_menu_action(e, true, "k", LaneMenuAction::SetBlur);
  EXPECT_EQ(f.first_scene().masks[0].type, "sensitive-data");
  run_zoom_mask_menu_action(e, true, "k", LaneMenuAction::SetBlur);
  EXPECT_EQ(e.undo_history.size(), 2u) << "the kind it has is still a step";
  run_zoom_mask_menu_action(e, true, "k", LaneMenuAction::ToggleEnabled);
  EXPECT_EQ(lane_menu_text(zoom_mask_menu_rows(e, true, "k")), "*Blur | Highlight | - | Enable | Remove");
  e.selected_mask = "other";
  e.selected_layer_item = "t";
  run_zoom_mask_menu_action(e, true, "k", LaneMenuAction::Delete);
  EXPECT_TRUE(f.first_scene().masks.empty());
  EXPECT_FALSE(e.selected_mask);
  EXPECT_FALSE(e.selected_layer_item);
  EXPECT_EQ(f.notice(), "Removed mask");
  EXPECT_TRUE(zoom_mask_menu_rows(e, true, "k").empty()) << "a removed mask leaves an empty menu";
  while (!e.undo_history.empty()) editor_undo(e);
  EXPECT_EQ(written(e), before);
}

TEST(ZoomMaskMenu, TheTickedLevelTakesNoStep) {
  EditingEditor f;
  EditorState& e = f.editor();
  set_zoom_level(e, 0, 2);
  EXPECT_TRUE(e.undo_history.empty());
  set_zoom_level(e, 0, 2.5);
  EXPECT_EQ(f.first_scene().zooms[0].zoom, 2.5);
  EXPECT_EQ(e.undo_history.size(), 1u);
  run_zoom_mask_menu_action(e, false, "z", LaneMenuAction::Delete);
  EXPECT_TRUE(f.first_scene().zooms.empty());
  EXPECT_EQ(f.notice(), "Removed zoom");
}

}  // namespace
}  // namespace kr::app
