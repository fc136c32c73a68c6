// The animation drop-down driven in the headless toolkit: its face, the rows
// it offers, a pick and the ticked row; and the busy row's spinner.

#include "studio/layers/options.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>

#include "studio/timeline/menu_rows_test_support.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::studio {
namespace {

using testing::find_menu_rows;
using testing::open_menu_window;
using ui::testing::WidgetDriver;

TEST(AnimationChoice, OpensOnItsFaceAndHandsBackThePick) {
  WidgetDriver driver;
  std::optional<project::ClipAnim> current = project::ClipAnim{"blur", 300};
  std::optional<std::optional<project::ClipAnim>> picked;
  ImVec2 face;
  const auto body = [&] {
    face = ImGui::GetCursorScreenPos();
    if (auto change = animation_choice("title-out", current, true)) picked = change;
  };
  driver.frame(body);
  const ImVec2 on_face{face.x + 20, face.y + 8};
  driver.hover(on_face, body);
  driver.click(on_face, body);
  ASSERT_NE(open_menu_window(), nullptr);
  auto rows = find_menu_rows(open_menu_window(), {"None", "Fade", "Blur", "Words", "Slide down"},
                             [&](ImVec2 at) { driver.hover(at, body); });
  EXPECT_EQ(rows.size(), 4u) << "no Words on the way out";
  EXPECT_FALSE(rows.contains("Words"));

  driver.click(rows["Blur"], body);
  EXPECT_FALSE(picked) << "the ticked row changes nothing";
  driver.frame(body);
  EXPECT_EQ(open_menu_window(), nullptr);

  driver.click(on_face, body);
  rows = find_menu_rows(open_menu_window(), {"Fade"}, [&](ImVec2 at) { driver.hover(at, body); });
  driver.click(rows["Fade"], body);
  ASSERT_TRUE(picked && *picked);
  EXPECT_EQ((*picked)->kind, "fade");
  EXPECT_EQ((*picked)->durationMs, 300);
}

TEST(HintPanelBody, ASpinnerBeforeTheText) {
  WidgetDriver driver;
  driver.frame([] { hint_panel_body("Enhancing the voice"); });
  const ImU32 muted = ui::to_imgui_u32(ui::current_palette()[ui::kMutedText]);
  EXPECT_GT(driver.count_in({0, 0}, {40, 40}, muted), 0) << "the spinner at the row's start";
}

}  // namespace
}  // namespace kr::studio
