// The layer item inspector driven headless through the sidebar, as a user
// does: typing in a title's fields, the choices and sliders of a title and
// an image, and Delete. Each edit's undo steps are counted and undone.

#include "studio/sidebar/layer_inspector.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "core/json/json_writer.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/layers/options.hpp"
#include "studio/sidebar/layer_inspector_test_support.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio {
namespace {

using testing::IdPart;
using testing::inspector_item_id;
using testing::inspector_item_rect;
using ui::testing::WidgetDriver;

class LayerInspector : public ::testing::Test, public testing::SidebarFixture {
 protected:
  void SetUp() override {
    testing::write_inspector_lanes(scene());
    app::editor_after_edit(editor());
    editor().undo_history.clear();
  }

  void frame() { gui.frame([&] { draw(); }); }
  std::string written() {
    return core::write_json_compact(project::serialize_project(editor().session.package.project));
  }
  project::Clip item(std::string_view id) {
    const std::vector<project::Track> tracks = project::read_scene_tracks(scene());
    const project::Clip* clip = project::find_track_clip(tracks, id);
    return clip != nullptr ? *clip : project::Clip{};
  }
  // The rectangle of the item `id` of the inspector, scrolled into the
  // sidebar first; none when it is not drawn.
  std::optional<ImRect> visible(const std::function<ImGuiID()>& id) {
    frame();
    for (int turn = 0; turn < 40; ++turn) {
      const std::optional<ImRect> rect = inspector_item_rect(id(), [&] { frame(); });
      if (!rect) return std::nullopt;
      const float top = testing::kSidebarAt.y + 8;
      const float bottom = testing::kSidebarAt.y + testing::kSidebarSize.y - 8;
      if (rect->Min.y >= top && rect->Max.y <= bottom) return rect;
      gui.wheel({testing::kSidebarAt.x + 100, testing::kSidebarAt.y + 300}, rect->Min.y < top ? 2.0f : -2.0f,
                [&] { draw(); });
      frame();
    }
    return std::nullopt;
  }
  std::optional<ImRect> visible(std::initializer_list<IdPart> path) {
    const std::vector<IdPart> parts(path);
    return visible([parts] {
      ImGuiID id = testing::inspector_item_id({});
      for (const IdPart& part : parts) {
        id = part.text != nullptr ? ImHashStr(part.text, 0, id) : ImHashData(&part.number, sizeof part.number, id);
      }
      return id;
    });
  }
  std::optional<ImRect> slider(const char* item, const char* label, const char* part = "##slider") {
    return visible([=] { return testing::labeled_slider_id({"layer-item-inspector", item}, label, part); });
  }
  // The title field `kind` ("layer_item_words", "layer_item_subtitle").
  std::optional<ImRect> field(const char* item, const char* kind) {
    return visible([=]() -> ImGuiID {
      const TextWorkingCopy* copy = ui::find_memory<TextWorkingCopy>(ui::memory_id(kind, item));
      if (copy == nullptr) return 0;
      const void* address = &copy->text;
      const ImGuiID seed = inspector_item_id({"layer-item-inspector", item});
      return ImHashStr("##text", 0, ImHashData(&address, sizeof address, seed));
    });
  }
  void click(const ImRect& rect) { gui.click({rect.Min.x + 6, (rect.Min.y + rect.Max.y) * 0.5f}, [&] { draw(); }); }
  // A click at the right end of a text field: the caret after the text.
  void click_end(const ImRect& rect) {
    gui.click({rect.Max.x - 20, (rect.Min.y + rect.Max.y) * 0.5f}, [&] { draw(); });
  }
  // A click in the sidebar's margin below its last row.
  void click_elsewhere() { gui.click({testing::kSidebarAt.x + 300, 780}, [&] { draw(); }); }
  static float x_of(const ImRect& rect, double value, double min, double max) {
    const float left = rect.Min.x + 8;
    const float right = rect.Max.x - 8;
    return left + static_cast<float>((value - min) / (max - min)) * (right - left);
  }

  WidgetDriver gui;
};

TEST_F(LayerInspector, TypingIsOneStepEndedByFocusOrSelection) {
  const std::string opened = written();
  app::select_layer_item(editor(), "title");
  std::optional<ImRect> words = field("title", "layer_item_words");
  ASSERT_TRUE(words);
  click_end(*words);
  for (const char ch : std::string("0123456789")) gui.type(std::string(1, ch), [&] { draw(); });
  EXPECT_EQ(item("title").text->content, "Hello0123456789");
  EXPECT_TRUE(editor().undo_history.empty());
  click_elsewhere();
  frame();
  EXPECT_FALSE(editor().pending_text_snapshot);
  ASSERT_EQ(editor().undo_history.size(), 1u);

  // The title, then the subtitle: moving the focus commits the first.
  words = field("title", "layer_item_words");
  click_end(*words);
  gui.type("!", [&] { draw(); });
  const std::optional<ImRect> subtitle = field("title", "layer_item_subtitle");
  ASSERT_TRUE(subtitle);
  click_end(*subtitle);
  EXPECT_EQ(editor().undo_history.size(), 2u);
  gui.type("Below", [&] { draw(); });
  EXPECT_EQ(item("title").text->subtitle, "Below");

  // Another item selected while typing: the typing is one step, committed
  // in the frame that no longer draws its fields.
  app::select_layer_item(editor(), "other");
  frame();
  EXPECT_FALSE(editor().pending_text_snapshot);
  EXPECT_EQ(editor().undo_history.size(), 3u);
  for (int i = 0; i < 3; ++i) app::editor_undo(editor());
  EXPECT_EQ(written(), opened);
}

TEST_F(LayerInspector, TitleChoicesAndPosition) {
  app::select_layer_item(editor(), "title");
  app::edit_layer_item_by_id(editor(), "title", app::set_text_vertical_position(0.3));
  const std::optional<ImRect> middle = visible({"layer-item-inspector", "title", "Position", 1, "Middle"});
  ASSERT_TRUE(middle);
  click(*middle);
  EXPECT_EQ(item("title").text->position01.y, 0.5);
  const std::optional<ImRect> right = visible({"layer-item-inspector", "title", "Align", 2, "Right"});
  ASSERT_TRUE(right);
  click(*right);
  EXPECT_EQ(item("title").text->align, "right");
  EXPECT_EQ(item("title").text->position01.x, 0.94);
  const std::optional<ImRect> left = visible({"layer-item-inspector", "title", "Align", 0, "Left"});
  click(*left);
  EXPECT_EQ(item("title").text->position01.x, 0.06);
  EXPECT_EQ(editor().undo_history.size(), 4u);
  // A title shows no media rows; Animation length shows (it has both).
  EXPECT_FALSE(slider("title", "Rounded corners"));
  EXPECT_TRUE(slider("title", "Animation length"));
}

TEST_F(LayerInspector, SizeDraggedThenResetIsTwoSteps) {
  app::select_layer_item(editor(), "title");
  const std::optional<ImRect> size = slider("title", "Size");
  ASSERT_TRUE(size);
  const float y = (size->Min.y + size->Max.y) * 0.5f;
  gui.press_at({x_of(*size, 6, 2, 20), y}, [&] { draw(); });
  for (const double v : {8.0, 10.0, 12.0}) gui.move_to({x_of(*size, v, 2, 20), y}, [&] { draw(); });
  EXPECT_EQ(editor().undo_history.size(), 1u) << "one step while the drag runs";
  gui.release_at({x_of(*size, 12, 2, 20), y}, [&] { draw(); });
  frame();
  const double dragged = item("title").text->sizeRatio;
  EXPECT_NEAR(dragged, 0.12, 0.005);
  EXPECT_EQ(editor().undo_history.size(), 1u);
  const std::optional<ImRect> reset = slider("title", "Size", "Reset");
  ASSERT_TRUE(reset);
  click(*reset);
  frame();
  EXPECT_DOUBLE_EQ(item("title").text->sizeRatio, 0.06);
  EXPECT_EQ(editor().undo_history.size(), 2u);
  app::editor_undo(editor());
  EXPECT_DOUBLE_EQ(item("title").text->sizeRatio, dragged);
  app::editor_undo(editor());
  EXPECT_DOUBLE_EQ(item("title").text->sizeRatio, 0.06);
}

TEST_F(LayerInspector, MediaRowsFollowThePlacement) {
  app::select_layer_item(editor(), "img");
  // A corner: Corner lit, Top left below it, the look rows shown.
  EXPECT_TRUE(visible({"layer-item-inspector", "img", "Corner", 0, "Top left"}));
  EXPECT_TRUE(slider("img", "Rounded corners"));
  EXPECT_TRUE(slider("img", "Shows for"));
  EXPECT_FALSE(slider("img", "Animation length"));
  const std::optional<ImRect> right = visible({"layer-item-inspector", "img", "Corner", 3, "Bottom right"});
  ASSERT_TRUE(right);
  click(*right);
  EXPECT_EQ(item("img").placement, "pip-br");

  // Free stores the rectangle last laid out, as fractions of the preview.
  editor().preview_width = 1920;
  editor().preview_height = 1080;
  editor().session.tracks.item_rects["img"] = {480, 270, 960, 540};
  const std::optional<ImRect> free = visible({"layer-item-inspector", "img", "Placement", 3, "Free"});
  ASSERT_TRUE(free);
  click(*free);
  EXPECT_EQ(item("img").rect01, (core::Rect{0.25, 0.25, 0.5, 0.5}));
  EXPECT_FALSE(visible({"layer-item-inspector", "img", "Corner", 0, "Top left"}));

  // Full hides the corner rounding and the shadow.
  const std::optional<ImRect> full = visible({"layer-item-inspector", "img", "Placement", 0, "Full"});
  ASSERT_TRUE(full);
  click(*full);
  EXPECT_EQ(item("img").placement, "full");
  EXPECT_FALSE(slider("img", "Rounded corners"));
  EXPECT_FALSE(slider("img", "Shadow"));
  EXPECT_TRUE(slider("img", "Blur the recording"));
  EXPECT_EQ(editor().undo_history.size(), 3u);
}

TEST_F(LayerInspector, DeleteLeavesNoSelection) {
  app::select_layer_item(editor(), "img");
  const std::optional<ImRect> remove = visible({"layer-item-inspector", "img", "Delete"});
  ASSERT_TRUE(remove);
  click(*remove);
  EXPECT_FALSE(editor().selected_layer_item);
  EXPECT_EQ(item("img").id, "");
  EXPECT_FALSE(visible({"layer-item-inspector", "img", "Delete"}));
  EXPECT_EQ(editor().undo_history.size(), 1u);
}

}  // namespace
}  // namespace kr::studio
