// The General tab driven headless as a user does: the section of each
// background kind, a frame style slider dragged and reset.

#include "studio/sidebar/general_panel.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "ui/testing/widget_driver.hpp"
#include "ui/widget_memory.hpp"
#include "app/editor/editor_edit.hpp"
#include "studio/sidebar/photo_grid.hpp"
#include "studio/testing/sidebar_test_support.hpp"

namespace kr::studio {
namespace {

using testing::inspector_item_id;
using testing::inspector_item_rect;
using testing::inspector_window;
using ui::testing::WidgetDriver;

class GeneralPanel : public ::testing::Test, public testing::SidebarFixture {
 protected:
  void frame() { gui.frame([&] { draw(); }); }
  project::StylesConfig& styles() { return editor().session.package.project.config.styles; }
  std::optional<ImRect> rect_of(ImGuiID id) {
    frame();
    return inspector_item_rect(id, [&] { frame(); });
  }
  // A labelled slider's toolkit ids take the address of its value, which the
  // panel keeps in the toolkit's memory under the label.
  ImGuiID slider_part(std::string_view label, const char* part) {
    ImGuiWindow* window = inspector_window();
    if (window == nullptr) return 0;
    const ImGuiID panel = ImHashStr("general-panel", 0, window->ID);
    const double* value = ui::find_memory<double>(ImHashStr(std::string(label).c_str(), 0, panel));
    if (value == nullptr) return 0;
    return ImHashStr(part, 0, ImHashData(&value, sizeof value, panel));
  }
  void click(const ImRect& rect) { gui.click({rect.Min.x + 4, (rect.Min.y + rect.Max.y) * 0.5f}, [&] { draw(); }); }

  WidgetDriver gui;
};

TEST_F(GeneralPanel, EachBackgroundKindShowsItsSection) {
  struct Case {
    const char* type;
    const char* button;  // a button only the kind's section has
  };
  const char* buttons[] = {"Pick random wallpaper", "Randomize gradient colors", "Randomize background color",
                           "Choose image\u2026"};
  for (const Case& c : {Case{"", nullptr}, Case{"wallpaper", nullptr}, Case{"system", buttons[0]},
                        Case{"gradient", buttons[1]}, Case{"color", buttons[2]}, Case{"image", buttons[3]}}) {
    styles().background.type = c.type;
    for (const char* button : buttons) {
      const bool shown = rect_of(inspector_item_id({"general-panel", button})).has_value();
      EXPECT_EQ(shown, c.button == button) << "type '" << c.type << "', " << button;
    }
  }
  EXPECT_TRUE(editor().undo_history.empty());
}

TEST_F(GeneralPanel, WithoutWallpapersOnlyTheHintShows) {
  styles().background.type = "system";
  const std::optional<std::string> wallpaper = styles().background.systemName;
  frame();
  EXPECT_TRUE(rect_of(inspector_item_id({"general-panel", "wallpaper-category", 0, "chip"}))) << "the repository's";
  editor().session.asset_roots = {};
  EXPECT_FALSE(rect_of(inspector_item_id({"general-panel", "wallpaper-category", 0, "chip"})));
  const std::optional<ImRect> random = rect_of(inspector_item_id({"general-panel", "Pick random wallpaper"}));
  ASSERT_TRUE(random);
  click(*random);
  frame();
  EXPECT_EQ(styles().background.systemName, wallpaper);
  EXPECT_TRUE(editor().undo_history.empty());
  // The photo browser's tiles in a sidebar 316 points wide.
  EXPECT_EQ(photo_tile_side(316), 100);
}

TEST_F(GeneralPanel, ACornerDragIsOneStepAndResetsStoreTheirValues) {
  styles().background.type = "color";
  styles().screenBorderRadius = 16;
  editor().session.package.project.config.output.paddingRatio01 = 0.25;
  frame();
  const std::optional<ImRect> slider = rect_of(slider_part("Screen rounded corners", "##slider"));
  ASSERT_TRUE(slider);
  // The grab is 12 points wide inside 2 points of padding.
  const auto x_of = [&](double value) {
    return slider->Min.x + 8 + static_cast<float>(value / 64) * (slider->GetWidth() - 16);
  };
  const float y = slider->GetCenter().y;
  gui.io().MousePos = {x_of(16), y};
  gui.io().MouseDown[0] = true;
  frame();
  for (int i = 1; i <= 4; ++i) {
    gui.io().MousePos = {x_of(16 + 6.0 * i), y};
    frame();
  }
  gui.io().MouseDown[0] = false;
  frame();
  frame();
  EXPECT_NEAR(styles().screenBorderRadius, 40, 1);
  EXPECT_EQ(editor().undo_history.size(), 1u);
  app::editor_undo(editor());
  EXPECT_EQ(styles().screenBorderRadius, 16);

  const std::optional<ImRect> reset = rect_of(slider_part("Padding", "Reset"));
  ASSERT_TRUE(reset);
  click(*reset);
  frame();
  EXPECT_DOUBLE_EQ(editor().session.package.project.config.output.paddingRatio01, 0.1);
  EXPECT_EQ(editor().undo_history.size(), 1u);
}

TEST_F(GeneralPanel, ADragInTheColourPickerIsOneStep) {
  styles().background.type = "color";
  styles().background.color = "#abc";
  frame();
  // The swatch is on the row above "Randomize background color": the first
  // place there that the pointer finds an item.
  const std::optional<ImRect> below = rect_of(inspector_item_id({"general-panel", "Randomize background color"}));
  ASSERT_TRUE(below);
  std::optional<ImVec2> swatch;
  for (float x = below->Min.x; x < below->Min.x + 300 && !swatch; x += 4) {
    const ImVec2 at{x, below->Min.y - 16};
    gui.hover(at, [&] { draw(); });
    if (ImGui::GetCurrentContext()->HoveredId != 0) swatch = at;
  }
  ASSERT_TRUE(swatch) << "no swatch";
  gui.click(*swatch, [&] { draw(); });
  frame();
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ASSERT_FALSE(g.OpenPopupStack.empty()) << "no picker";
  const ImVec2 at = g.OpenPopupStack.back().Window->Pos;
  // Down in the picker's square, across it over a few frames, up.
  gui.io().MousePos = {at.x + 30, at.y + 40};
  gui.io().MouseDown[0] = true;
  frame();
  for (int i = 1; i <= 4; ++i) {
    gui.io().MousePos = {at.x + 30 + 12.0f * static_cast<float>(i), at.y + 40 + 10.0f * static_cast<float>(i)};
    frame();
  }
  gui.io().MouseDown[0] = false;
  frame();
  frame();
  const std::string colour = styles().background.color;
  EXPECT_NE(colour, "#abc");
  EXPECT_EQ(colour.size(), 7u) << colour;
  EXPECT_EQ(editor().undo_history.size(), 1u);
  app::editor_undo(editor());
  EXPECT_EQ(styles().background.color, "#abc");
}

}  // namespace
}  // namespace kr::studio
