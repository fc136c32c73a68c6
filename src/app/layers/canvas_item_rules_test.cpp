#include "app/layers/canvas_item_rules.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/editor/editor_edit.hpp"
#include "app/testing/layer_test_support.hpp"
#include "project/editing/track_clips.hpp"

namespace kr::app {
namespace {

using testing::layer_item;
using testing::layer_lane;

// A title "t" reading "Title" (anchored at 0.5, 0.5) over an image "img" on an overlay lane,
// both drawn in a 1920 x 1080 frame shown at half size from (0, 0).
class CanvasItems : public testing::LayerEditor {
 public:
  CanvasItems() {
    project::Clip title = layer_item("t", 0, 4000);
    title.text->position01 = {0.5, 0.5};
    title.text->content = "Title";
    set_tracks({layer_lane("text", {title}), layer_lane("over", {layer_item("img", 0, 4000, false)}, false)});
    drawn();
  }
  // Where the last frame drew the items (a refresh forgets it).
  void drawn() {
    editor().session.tracks.item_rects = {{"t", {860, 500, 200, 80}}, {"img", {480, 270, 960, 540}}};
  }
  const project::Clip& item(const std::string& id) { return *project::find_track_clip(tracks_ = tracks(), id); }

  const CanvasMapping mapping{{0, 0, 960, 540}, 1920, 1080};

 private:
  std::vector<project::Track> tracks_;
};

TEST(CanvasItems, TheSmallTitleLiesAboveTheLargeImage) {
  CanvasItems c;
  const auto entries = canvas_item_entries(c.editor());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, "img");  // made first: below
  EXPECT_FALSE(entries[0].title);
  EXPECT_EQ(entries[1].id, "t");
  EXPECT_TRUE(entries[1].title);
}

TEST(CanvasItems, ClicksSelectOrEditTitles) {
  struct Case {
    bool title, selected, clicked, double_clicked;
    CanvasItemClick result;
  };
  const Case cases[] = {
      {true, false, true, false, CanvasItemClick::Select},      // first click of a double-click
      {true, true, false, true, CanvasItemClick::EditTitle},    // its second press
      {true, false, false, true, CanvasItemClick::EditTitle},
      {true, true, true, false, CanvasItemClick::EditTitle},    // a selected title clicked
      {false, true, true, false, CanvasItemClick::Select},      // a selected image stays selected
      {false, false, false, true, CanvasItemClick::Nothing},
      {false, false, false, false, CanvasItemClick::Nothing},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(canvas_item_click(k.title, k.selected, k.clicked, k.double_clicked), k.result)
        << k.title << k.selected << k.clicked << k.double_clicked;
  }
}

TEST(CanvasItems, ATitleDragMovesItsAnchorWithinTheFrameInOneStep) {
  CanvasItems c;
  const std::string opened = c.written();
  begin_canvas_item_drag(c.editor(), {"t", {860, 500, 200, 80}, true}, {480, 270});
  EXPECT_EQ(c.editor().selected_layer_item, "t");
  ASSERT_TRUE(c.editor().canvas_item_drag);
  EXPECT_TRUE(update_canvas_item_drag(c.editor(), c.mapping, true, CanvasPoint{576, 216}));  // +0.1, -0.1
  EXPECT_NEAR(c.item("t").text->position01.x, 0.6, 1e-9);
  EXPECT_NEAR(c.item("t").text->position01.y, 0.4, 1e-9);
  EXPECT_TRUE(c.editor().undo_history.empty());
  // Far past the frame's corner: the anchor stops at its edges.
  update_canvas_item_drag(c.editor(), c.mapping, true, CanvasPoint{5000, -5000});
  EXPECT_EQ(c.item("t").text->position01.x, 1);
  EXPECT_EQ(c.item("t").text->position01.y, 0);
  // Without a position nothing moves.
  EXPECT_TRUE(update_canvas_item_drag(c.editor(), c.mapping, true, std::nullopt));
  EXPECT_FALSE(update_canvas_item_drag(c.editor(), c.mapping, false, std::nullopt));
  EXPECT_FALSE(c.editor().canvas_item_drag);
  ASSERT_EQ(c.editor().undo_history.size(), 1u);
  editor_undo(c.editor());
  EXPECT_EQ(c.written(), opened);
}

TEST(CanvasItems, TheFirstImageDragMakesItCustomFromWhereItWasDrawn) {
  CanvasItems c;
  begin_canvas_item_drag(c.editor(), {"img", {480, 270, 960, 540}, false}, {100, 100});
  update_canvas_item_drag(c.editor(), c.mapping, true, CanvasPoint{100 - 480, 100});  // -0.5 of the width
  const project::Clip& moved = c.item("img");
  EXPECT_EQ(moved.placement, "custom");
  ASSERT_TRUE(moved.rect01);
  EXPECT_NEAR(moved.rect01->x, -0.25, 1e-9);  // not clamped
  EXPECT_NEAR(moved.rect01->y, 0.25, 1e-9);
  EXPECT_NEAR(moved.rect01->width, 0.5, 1e-9);
  update_canvas_item_drag(c.editor(), c.mapping, false, std::nullopt);
  // A second drag starts from the stored custom rectangle.
  c.drawn();
  begin_canvas_item_drag(c.editor(), {"img", {0, 0, 1, 1}, false}, {0, 0});
  update_canvas_item_drag(c.editor(), c.mapping, true, CanvasPoint{96, 54});
  EXPECT_NEAR(c.item("img").rect01->x, -0.15, 1e-9);
  EXPECT_NEAR(c.item("img").rect01->y, 0.35, 1e-9);
  update_canvas_item_drag(c.editor(), c.mapping, false, std::nullopt);
  EXPECT_EQ(c.editor().undo_history.size(), 2u);
}

TEST(CanvasItems, NoMovementNoStepAndAnUnknownIdStartsNothing) {
  CanvasItems c;
  begin_canvas_item_drag(c.editor(), {"t", {860, 500, 200, 80}, true}, {480, 270});
  update_canvas_item_drag(c.editor(), c.mapping, true, CanvasPoint{480, 270});
  update_canvas_item_drag(c.editor(), c.mapping, false, std::nullopt);
  EXPECT_TRUE(c.editor().undo_history.empty());
  begin_canvas_item_drag(c.editor(), {"gone", {0, 0, 10, 10}, true}, {0, 0});
  EXPECT_EQ(c.editor().selected_layer_item, "gone");
  EXPECT_FALSE(c.editor().canvas_item_drag);
}

TEST(CanvasItems, UndoMidDragLeavesOneStepForTheDrag) {
  CanvasItems c;
  const std::string opened = c.written();
  begin_canvas_item_drag(c.editor(), {"t", {860, 500, 200, 80}, true}, {480, 270});
  update_canvas_item_drag(c.editor(), c.mapping, true, CanvasPoint{500, 270});
  editor_undo(c.editor());
  EXPECT_FALSE(c.editor().canvas_item_drag);
  EXPECT_EQ(c.written(), opened);
  EXPECT_EQ(c.editor().redo_history.size(), 1u);
  // The button still held in the next frame moves nothing.
  EXPECT_FALSE(update_canvas_item_drag(c.editor(), c.mapping, true, CanvasPoint{600, 270}));
  EXPECT_EQ(c.written(), opened);
}

TEST(InlineTitle, TypingIsOneStepAndEscapeAloneNone) {
  CanvasItems c;
  const std::string opened = c.written();
  start_inline_title(c.editor(), "t");
  ASSERT_TRUE(c.editor().inline_title);
  EXPECT_EQ(c.editor().inline_title->text, "Title");
  EXPECT_TRUE(inline_title_clip(c.editor()));
  end_inline_title(c.editor());
  EXPECT_TRUE(c.editor().undo_history.empty());

  start_inline_title(c.editor(), "t");
  int changes = 0;
  for (const char* text : {"H", "He", "Hel", "Hell", "Hello"}) {
    write_inline_title_text(c.editor(), text);
    ++changes;
    EXPECT_EQ(c.item("t").text->content, text);
  }
  EXPECT_EQ(changes, 5);
  EXPECT_TRUE(c.editor().undo_history.empty());
  end_inline_title(c.editor());
  ASSERT_EQ(c.editor().undo_history.size(), 1u);
  editor_undo(c.editor());
  EXPECT_EQ(c.written(), opened);
}

TEST(InlineTitle, EndsWhenTheTitleIsNoLongerDrawnAndOnUndo) {
  CanvasItems c;
  start_inline_title(c.editor(), "t");
  write_inline_title_text(c.editor(), "Bye");
  c.editor().session.tracks.item_rects.clear();  // the playhead moved past it
  EXPECT_FALSE(inline_title_clip(c.editor()));
  c.drawn();
  const std::string opened_typed = c.written();
  editor_undo(c.editor());  // the typing becomes its step first, then goes
  EXPECT_FALSE(c.editor().inline_title);
  EXPECT_EQ(c.item("t").text->content, "Title");
  editor_redo(c.editor());
  EXPECT_EQ(c.written(), opened_typed);
}

TEST(InlineTitle, TypeSizeAndBox) {
  // 0.05 of a 1080-row frame shown 540 points high: 27 points.
  EXPECT_FLOAT_EQ(inline_title_font_size(0.5, 1080, 0.05), 27);
  EXPECT_FLOAT_EQ(inline_title_font_size(0.5, 1080, 0.01), 12);
  EXPECT_FLOAT_EQ(inline_title_font_size(0.5, 1080, 0.5), 40);
  const PointRect picture{100, 100, 400, 300};
  EXPECT_EQ(inline_title_box({200, 200, 100, 40}, picture), (PointRect{192, 192, 116, 56}));
  // Near the corner: at most 40 beyond the picture.
  EXPECT_EQ(inline_title_box({40, 50, 600, 400}, picture), (PointRect{60, 60, 480, 380}));
}

}  // namespace
}  // namespace kr::app
