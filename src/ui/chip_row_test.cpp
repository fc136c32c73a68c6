#include "ui/chip_row.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/testing/widget_driver.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets_form.hpp"

namespace kr::ui {
namespace {

using testing::WidgetDriver;

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// The width of chip `i` of `labels` as the row draws it (inside a frame).
float chip_width(std::string_view label, float limit) {
  return std::max(text_width(chip_label(label, limit), 13) + 24, 44.0f);
}

TEST(ChipRow, CutsLabelsToTheLimit) {
  WidgetDriver ui;
  struct Case {
    std::string label;
    float limit;
  };
  const std::vector<Case> cases = {{"Narrator", 200}, {"My long voice name here", 120}, {"Wide words   gap", 0}, {"W", 1}};
  ui.frame([&] {
    for (const Case& c : cases) {
      const std::string shown = chip_label(c.label, c.limit);
      if (text_width(c.label, 13) <= c.limit) {
        EXPECT_EQ(shown, c.label);
        continue;
      }
      ASSERT_GE(shown.size(), kEllipsis.size()) << c.label;
      EXPECT_EQ(shown.substr(shown.size() - kEllipsis.size()), kEllipsis) << c.label;
      const std::string prefix = shown.substr(0, shown.size() - kEllipsis.size());
      EXPECT_EQ(c.label.rfind(prefix, 0), 0u) << c.label;
      EXPECT_TRUE(prefix.empty() || prefix.back() != ' ') << shown;
      // No room for one character: the ellipsis alone.
      if (text_width(std::string(c.label.substr(0, 1)) + std::string(kEllipsis), 13) > c.limit) {
        EXPECT_EQ(shown, kEllipsis);
      } else {
        EXPECT_LE(text_width(shown, 13), c.limit);
        // The next longer prefix would not fit.
        std::string longer = c.label.substr(0, prefix.size() + 1);
        while (!longer.empty() && longer.back() == ' ') longer.pop_back();
        if (longer.size() > prefix.size()) {
          EXPECT_GT(text_width(longer + std::string(kEllipsis), 13), c.limit);
        }
      }
    }
  });
  EXPECT_EQ(chip_label("My long voice name here", 120).find(" " + std::string(kEllipsis)), std::string::npos);
}

// A row at (10, 10) of three chips, the second selected.
struct Row {
  std::vector<std::string_view> labels = {"Anna", "Ben", "A voice with a very long name indeed"};
  ChipRowInput input;
  ChipRowResult result;
  bool blocked = false;
  bool with_add = false;
  float limit = 120;
  std::vector<float> widths;

  Row() {
    input.labels = labels;
    input.selected = 1;
    input.width_limit = limit;
  }
  void draw() {
    ImGui::SetCursorScreenPos({10, 10});
    widths.clear();
    for (std::string_view l : input.labels) widths.push_back(chip_width(l, limit));
    result = with_add ? chip_row_with_add(input, blocked) : chip_row(input);
  }
  // The centre of chip `i` (all on the first line).
  ImVec2 centre(std::size_t i) const {
    float x = 10;
    for (std::size_t k = 0; k < i; ++k) x += widths[k] + 6;
    return {x + widths[i] / 2, 25};
  }
  ImVec2 cross(std::size_t i) const { return {centre(i).x + widths[i] / 2 - 2, 12}; }
  std::function<void()> body() {
    return [this] { draw(); };
  }
};

TEST(ChipRow, ClicksGiveOtherChipsOnly) {
  WidgetDriver ui;
  Row row;
  ui.frame(row.body());
  ui.click(row.centre(0), row.body());
  EXPECT_EQ(row.result.clicked, 0u);
  EXPECT_FALSE(row.result.deleted);
  ui.click(row.centre(1), row.body());  // the selected chip
  EXPECT_FALSE(row.result.clicked);
  // A cut chip shows its full label on hover; a chip that fits shows none.
  ui.hover(row.centre(2), row.body());
  ui.hover(row.centre(2), row.body());
  EXPECT_TRUE(ui.tooltip_shown());
  ui.hover(row.centre(0), row.body());
  ui.hover(row.centre(0), row.body());
  EXPECT_FALSE(ui.tooltip_shown());
}

TEST(ChipRow, TheCrossShowsOnHoverAndDeletesWithoutAClick) {
  const ImU32 danger = [] {
    const Rgba8 c = palette_colour(kError);
    return IM_COL32(c.r, c.g, c.b, c.a);
  }();
  for (const bool deletable : {false, true}) {
    SCOPED_TRACE(deletable);
    WidgetDriver ui;
    Row row;
    row.input.deletable = deletable;
    ui.hover({600, 600}, row.body());
    EXPECT_EQ(ui.count_colour(danger), 0);
    ui.hover(row.cross(0), row.body());
    ui.hover(row.cross(0), row.body());
    EXPECT_EQ(ui.count_colour(danger) > 0, deletable);
    ui.click(row.cross(0), row.body());
    if (deletable) {
      EXPECT_EQ(row.result.deleted, 0u);
      EXPECT_FALSE(row.result.clicked);
    } else {
      EXPECT_FALSE(row.result.deleted);
      EXPECT_EQ(row.result.clicked, 0u);
    }
  }
  // No cross in a disabled row.
  WidgetDriver ui;
  Row row;
  row.input.deletable = true;
  auto disabled = [&] {
    ImGui::BeginDisabled();
    row.draw();
    ImGui::EndDisabled();
  };
  ui.frame(disabled);
  ui.hover(row.cross(0), disabled);
  ui.click(row.cross(0), disabled);
  EXPECT_FALSE(row.result.deleted);
}

TEST(ChipRow, AnIndexPastTheEndSelectsNone) {
  WidgetDriver ui;
  const WidgetColours c = widget_colours();
  Row row;
  ui.frame(row.body());
  EXPECT_GT(ui.count_colour(c.accent_lighter), 0);
  row.input.selected = 7;
  ui.frame(row.body());
  EXPECT_EQ(ui.count_colour(c.accent_lighter), 0);
  ui.click(row.centre(1), row.body());
  EXPECT_EQ(row.result.clicked, 1u);
}

TEST(ChipRow, AddAVoiceShowsWithoutChipsAndWaitsWhileBlocked) {
  const WidgetColours c = widget_colours();
  for (const bool blocked : {false, true}) {
    SCOPED_TRACE(blocked);
    WidgetDriver ui;
    Row row;
    row.labels.clear();
    row.input.labels = row.labels;
    row.with_add = true;
    row.blocked = blocked;
    const ImVec2 add{30, 25};
    ui.hover(add, row.body());
    ui.hover(add, row.body());
    EXPECT_TRUE(ui.tooltip_shown());  // "Record your voice", also while blocked
    EXPECT_EQ(ui.count_colour(c.faint_text) > 0, blocked);
    EXPECT_EQ(ui.count_colour(c.surface2) > 0, !blocked);  // the hover fill
    ui.click(add, row.body());
    EXPECT_EQ(row.result.add, !blocked);
  }
}

}  // namespace
}  // namespace kr::ui
