#include "ui/picker_widgets.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <optional>
#include <string>

#include "ui/testing/widget_driver.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets_check.hpp"

namespace kr::ui {
namespace {

using testing::centre_of;
using testing::WidgetDriver;

ImU32 entry(std::size_t n) { return to_imgui_u32(palette_colour(n)); }
ImU32 white(std::uint8_t alpha) { return IM_COL32(255, 255, 255, alpha); }
ImU32 black(std::uint8_t alpha) { return IM_COL32(0, 0, 0, alpha); }

// The smallest rectangle around the last frame's vertices of `colour`;
// none when there are none.
std::optional<ImRect> bounds_of(const WidgetDriver& ui, ImU32 colour) {
  std::optional<ImRect> box;
  for (const ImDrawVert& v : ui.vertices()) {
    if (v.col != colour) continue;
    if (!box) box = ImRect(v.pos, v.pos);
    box->Add(v.pos);
  }
  return box;
}

// The process theme on its light palette for the test's lifetime.
class LightPalette {
 public:
  LightPalette() { use(ThemePreference::Light); }
  ~LightPalette() { use(ThemePreference::Dark); }
  LightPalette(const LightPalette&) = delete;
  LightPalette& operator=(const LightPalette&) = delete;

 private:
  static void use(ThemePreference preference) {
    process_theme().set_palettes(kestrova_dark_palette(), kestrova_light_palette(), preference);
    process_theme().apply_theme();
  }
};

TEST(SourceKindTile, FillsOverHoveredAndSelected) {
  struct Case {
    bool hovered;
    bool selected;
    std::optional<std::uint8_t> alpha;
  };
  const Case cases[] = {{true, true, 44}, {true, false, 24}, {false, true, 44}, {false, false, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "hovered " << c.hovered << ", selected " << c.selected);
    WidgetDriver ui;
    Response tile;
    const auto draw = [&] { tile = source_kind_tile(IconKind::Display, "Display", c.selected); };
    ui.frame(draw);
    EXPECT_EQ(tile.size().x, 66);
    EXPECT_EQ(tile.size().y, 46);
    ui.hover(c.hovered ? centre_of(tile.min, tile.max) : ImVec2{900, 700}, draw);
    EXPECT_EQ(tile.hovered, c.hovered);
    for (const std::uint8_t alpha : {kSelectedFillAlpha, kHoveredFillAlpha}) {
      EXPECT_EQ(ui.count_colour(white(alpha)) > 0, c.alpha == alpha) << "alpha " << int{alpha};
    }
    EXPECT_GT(ui.count_colour(entry(kStrongText)), 0) << "the icon";
    EXPECT_GT(ui.count_colour(entry(kMutedText)), 0) << "the label";
  }
}

TEST(SourceKindTile, TheIconAndLabelSitWhereTheTileSaysAndAClickReports) {
  WidgetDriver ui;
  Response tile;
  const auto draw = [&] {
    ImGui::SetCursorScreenPos({100, 100});
    tile = source_kind_tile(IconKind::AreaSelect, "Area", false);
  };
  ui.frame(draw);
  const auto icon = bounds_of(ui, entry(kStrongText));
  ASSERT_TRUE(icon.has_value());
  // The 22-point square centred across the tile, 16 below its top (strokes
  // may reach a point beyond it).
  EXPECT_TRUE(ImRect({133 - 12, 116 - 12}, {133 + 12, 116 + 12}).Contains(*icon));
  EXPECT_NEAR(icon->GetCenter().x, 133, 1.5);
  const auto label = bounds_of(ui, entry(kMutedText));
  ASSERT_TRUE(label.has_value());
  EXPECT_NEAR(label->GetCenter().x, 133, 1.5);
  EXPECT_GT(label->Max.y, 146 - 9);
  EXPECT_LT(label->Min.y, 146 - 9);
  ui.click(centre_of(tile.min, tile.max), draw);
  EXPECT_TRUE(tile.clicked);
}

TEST(ToolbarDivider, OnePointByFortyAtAlphaThirtyThatTurnsBlackOnALightPalette) {
  WidgetDriver ui;
  const auto draw = [] {
    ImGui::SetCursorScreenPos({20, 30});
    toolbar_divider();
    source_kind_tile(IconKind::Display, "Display", true);
  };
  ui.frame(draw);
  const auto line = bounds_of(ui, white(kDividerAlpha));
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->Min.x, 20);
  EXPECT_EQ(line->Min.y, 30);
  EXPECT_EQ(line->GetWidth(), 1);
  EXPECT_EQ(line->GetHeight(), 40);
  EXPECT_GT(ui.count_colour(white(kSelectedFillAlpha)), 0);

  const LightPalette light;
  ui.frame(draw);
  EXPECT_EQ(ui.count_colour(white(kDividerAlpha)), 0);
  EXPECT_EQ(ui.count_colour(white(kSelectedFillAlpha)), 0);
  EXPECT_GT(ui.count_colour(black(kDividerAlpha)), 0);
  EXPECT_GT(ui.count_colour(black(kSelectedFillAlpha)), 0);
}

TEST(HomeActionCard, ItsWidthFollowsItsTitleAndHoveringInvertsIt) {
  WidgetDriver ui;
  Response open;
  Response fresh;
  const auto draw = [&] {
    open = home_action_card(IconKind::Folder, "Open", "Open a project");
    fresh = home_action_card(IconKind::Plus, "New", "A new project");
  };
  ui.frame(draw);
  EXPECT_LT(fresh.size().x, open.size().x);
  EXPECT_EQ(open.size().x, text_width("Open", 13) + 44);
  EXPECT_EQ(open.size().y, 28);
  EXPECT_EQ(ui.count_colour(entry(kInvertedText)), 0) << "no inverted card at rest";
  EXPECT_GT(ui.count_colour(entry(kStrongText)), 0);

  ui.hover(centre_of(fresh.min, fresh.max), draw);
  ui.hover(centre_of(fresh.min, fresh.max), draw);
  EXPECT_TRUE(fresh.hovered);
  EXPECT_FALSE(open.hovered);
  // (Strong text and the inverted fill are one colour in the standard
  // palettes, so the resting card's ink counts too.)
  const auto fill = bounds_of(ui, entry(kInvertedFill));
  ASSERT_TRUE(fill.has_value());
  EXPECT_TRUE(fill->Contains(ImRect({fresh.min.x + 1, fresh.min.y + 1}, {fresh.max.x - 1, fresh.max.y - 1})))
      << "the hovered card is filled";
  const auto ink = bounds_of(ui, entry(kInvertedText));
  ASSERT_TRUE(ink.has_value());
  EXPECT_TRUE(ImRect(fresh.min, fresh.max).Contains(*ink));
  EXPECT_TRUE(ui.tooltip_shown());

  ui.click(centre_of(open.min, open.max), draw);
  EXPECT_TRUE(open.clicked);
  EXPECT_FALSE(fresh.clicked);
}

// Where each part of a menu drawn by `rows` begins.
struct MenuLayout {
  float left = 0;
  float right = 0;
  std::vector<float> tops;
};

TEST(MenuRows, ASeparatorAboveEverySectionButTheFirstWithSixPointInsets) {
  WidgetDriver ui;
  MenuLayout layout;
  const auto draw = [&](int sections) {
    return [&layout, sections] {
      layout.tops.clear();
      layout.left = ImGui::GetCursorScreenPos().x;
      layout.right = layout.left + ImGui::GetContentRegionAvail().x;
      for (int i = 0; i < sections; ++i) {
        layout.tops.push_back(ImGui::GetCursorScreenPos().y);
        menu_section_header("Section " + std::to_string(i), i == 0);
        menu_status_line("A status");
      }
    };
  };
  ui.frame(draw(1));
  EXPECT_EQ(ui.count_colour(white(kDividerAlpha)), 0) << "no line above the first section";
  EXPECT_GT(ui.count_colour(entry(kFaintText)), 0) << "its title";
  EXPECT_GT(ui.count_colour(entry(kMutedText)), 0) << "the status line";

  ui.frame(draw(2));
  const auto line = bounds_of(ui, white(kDividerAlpha));
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->Min.x, layout.left + 6);
  EXPECT_EQ(line->Max.x, layout.right - 6);
  EXPECT_EQ(line->GetHeight(), 1);
  EXPECT_EQ(line->Min.y, layout.tops[1] + 3) << "3 points of space above the line";
}

TEST(MenuRows, TheTitleAndStatusLineIndentsAndSizes) {
  WidgetDriver ui;
  ImVec2 start;
  const auto draw = [&] {
    start = ImGui::GetCursorScreenPos();
    menu_section_header("Recording countdown", true);
    menu_status_line("Checking\xE2\x80\xA6");
  };
  ui.frame(draw);
  const auto title = bounds_of(ui, entry(kFaintText));
  const auto status = bounds_of(ui, entry(kMutedText));
  ASSERT_TRUE(title.has_value());
  ASSERT_TRUE(status.has_value());
  EXPECT_NEAR(title->Min.x, start.x + 10, 1.5);
  EXPECT_GE(title->Min.y, start.y + 2);
  EXPECT_NEAR(status->Min.x, start.x + 30, 1.5);
  EXPECT_GT(status->Min.y, title->Max.y);
  EXPECT_GT(status->GetHeight(), title->GetHeight() * 0.95) << "12 points against 11";
}

TEST(MenuStyle, PushedForItsScopeAndGoneAfter) {
  WidgetDriver ui;
  ImGuiStyle inside;
  ImVec4 text_after;
  const ImVec4 text_before = ImGui::GetStyle().Colors[ImGuiCol_Text];
  const float spacing_before = ImGui::GetStyle().ItemSpacing.y;
  ui.frame([&] {
    {
      const MenuStyle style = apply_menu_style({IM_COL32(1, 2, 3, 255), IM_COL32(200, 100, 50, 255)});
      inside = ImGui::GetStyle();
    }
    text_after = ImGui::GetStyle().Colors[ImGuiCol_Text];
  });
  EXPECT_EQ(inside.ItemSpacing.y, 2);
  EXPECT_EQ(inside.FramePadding.x, 10);
  EXPECT_EQ(inside.FramePadding.y, 6);
  EXPECT_EQ(inside.FrameRounding, 2);
  EXPECT_EQ(inside.FrameBorderSize, 0);
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(inside.Colors[ImGuiCol_Text]), IM_COL32(200, 100, 50, 255));
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(inside.Colors[ImGuiCol_Header]), white(22));
  for (const ImGuiCol hovered : {ImGuiCol_HeaderHovered, ImGuiCol_ButtonHovered, ImGuiCol_FrameBgHovered}) {
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(inside.Colors[hovered]), white(36));
  }
  for (const ImGuiCol pressed : {ImGuiCol_HeaderActive, ImGuiCol_ButtonActive, ImGuiCol_FrameBgActive}) {
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(inside.Colors[pressed]), white(48));
  }
  EXPECT_EQ(text_after.x, text_before.x);
  EXPECT_EQ(ImGui::GetStyle().ItemSpacing.y, spacing_before);

  const LightPalette light;
  ui.frame([&] {
    const MenuStyle style = apply_menu_style(menu_colours());
    inside = ImGui::GetStyle();
  });
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(inside.Colors[ImGuiCol_ButtonHovered]), black(36));
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(inside.Colors[ImGuiCol_Text]), entry(kStrongText));
}

// Inside the menu look the row of the current choice has the selection fill
// and a 1-point outline in the light accent; the other rows and a ticked row
// outside a menu look have neither.
TEST(MenuStyle, TheCurrentRowIsOutlinedInTheLightAccent) {
  WidgetDriver ui;
  const ImU32 outline = IM_COL32(1, 2, 3, 255);
  Response ticked, other, outside;
  const auto body = [&] {
    {
      const MenuStyle style = apply_menu_style({outline, IM_COL32(200, 100, 50, 255)});
      ticked = check_menu_item(true, "Built-in microphone");
      other = check_menu_item(false, "USB microphone");
    }
    outside = check_menu_item(true, "Elsewhere");
  };
  ui.hover({900, 700}, body);
  EXPECT_GT(ui.count_in(ticked.min, ticked.max, outline), 0);
  EXPECT_GT(ui.count_in(ticked.min, ticked.max, white(22)), 0);
  EXPECT_EQ(ui.count_in(other.min, other.max, outline), 0);
  EXPECT_EQ(ui.count_in(other.min, other.max, white(22)), 0);
  EXPECT_EQ(ui.count_in(outside.min, outside.max, outline), 0);
  EXPECT_EQ(menu_selection_look(), nullptr);
}

// Draws `body` in a window of its own that fits its content, and gives the
// window's size.
ImVec2 auto_sized(WidgetDriver& ui, const std::function<void()>& body) {
  ImVec2 size;
  for (int i = 0; i < 3; ++i) {
    ui.frame([&] {
      ImGui::SetNextWindowPos({600, 100});
      ImGui::Begin("menu", nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
      body();
      size = ImGui::GetWindowSize();
      ImGui::End();
    });
  }
  return size;
}

TEST(MenuStyle, TheMinimumWidthWidensAnAutoSizedMenuWithoutHeight) {
  WidgetDriver ui;
  const ImVec2 plain = auto_sized(ui, [] { ImGui::TextUnformatted("Short"); });
  const ImVec2 wide = auto_sized(ui, [] {
    reserve_content_width(260);
    ImGui::TextUnformatted("Short");
  });
  const float padding = ImGui::GetStyle().WindowPadding.x;
  EXPECT_LT(plain.x, 200);
  EXPECT_EQ(wide.x, 260 + 2 * padding);
  EXPECT_EQ(wide.y, plain.y);
}

// The rectangles of the four countdown segments drawn from `start`.
std::vector<ImRect> segments_from(ImVec2 start) {
  std::vector<ImRect> rects;
  float x = start.x + 6;
  for (const CountdownChoice& choice : kCountdownChoices) {
    const float width = text_width(choice.label, 13) + 20;
    rects.emplace_back(ImVec2{x, start.y}, ImVec2{x + width, start.y + 24});
    x += width + 4;
  }
  return rects;
}

TEST(CountdownSelector, TheCurrentChoiceAndTheHoveredOneAndAClick) {
  WidgetDriver ui;
  std::uint64_t countdown = 0;
  ImVec2 start;
  bool clicked = false;
  const auto draw = [&] {
    start = ImGui::GetCursorScreenPos();
    clicked = countdown_selector(countdown);
  };
  ui.frame(draw);
  const auto segments = segments_from(start);
  const auto current = bounds_of(ui, white(kSelectedFillAlpha));
  ASSERT_TRUE(current.has_value());
  EXPECT_TRUE(segments[0].Contains(*current)) << "0 highlights \"Off\"";
  EXPECT_NEAR(current->GetWidth(), segments[0].GetWidth(), 1.5);
  EXPECT_NEAR(current->GetHeight(), 24, 1.5);
  const auto outline = bounds_of(ui, entry(kAccentLight));
  ASSERT_TRUE(outline.has_value());
  // A 1-point stroke on the inside of the edge; its antialiased vertices
  // reach half a point out.
  EXPECT_TRUE(ImRect({segments[0].Min.x - 1, segments[0].Min.y - 1}, {segments[0].Max.x + 1, segments[0].Max.y + 1})
                  .Contains(*outline));
  EXPECT_NEAR(outline->GetWidth(), segments[0].GetWidth(), 1.5) << "round the segment's edge";
  EXPECT_EQ(ui.count_colour(white(kHoveredFillAlpha)), 0);
  EXPECT_GT(ui.count_colour(entry(kStrongText)), 0) << "the labels";

  ui.hover(segments[0].GetCenter(), draw);
  EXPECT_TRUE(segments[0].Contains(*bounds_of(ui, white(kSelectedFillAlpha)))) << "hovering the current keeps 44";
  EXPECT_EQ(ui.count_colour(white(kHoveredFillAlpha)), 0);

  ui.hover(segments[2].GetCenter(), draw);
  const auto hovered = bounds_of(ui, white(kHoveredFillAlpha));
  ASSERT_TRUE(hovered.has_value());
  EXPECT_TRUE(segments[2].Contains(*hovered)) << "another hovered one gets 24";
  EXPECT_TRUE(segments[0].Contains(*bounds_of(ui, white(kSelectedFillAlpha))));
  EXPECT_FALSE(clicked);

  ui.click(segments[3].GetCenter(), draw);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(countdown, 10000u);
  ui.hover({900, 700}, draw);
  EXPECT_FALSE(clicked);
  EXPECT_TRUE(segments[3].Contains(*bounds_of(ui, white(kSelectedFillAlpha))));
  ui.click(segments[1].GetCenter(), draw);
  EXPECT_EQ(countdown, 3000u);
}

TEST(RecentProjectsRows, TheHeaderPlacesItsFirstCardAtTheRightEnd) {
  WidgetDriver ui;
  Response open;
  Response fresh;
  ImVec2 start;
  float right = 0;
  float after = 0;
  ui.frame([&] {
    start = ImGui::GetCursorScreenPos();
    right = start.x + ImGui::GetContentRegionAvail().x;
    recent_projects_header([&](RightToLeftRow& row) {
      row.place(home_action_card_size("Open"));
      open = home_action_card(IconKind::Folder, "Open", "");
      row.place(home_action_card_size("New"));
      fresh = home_action_card(IconKind::Plus, "New", "");
    });
    after = ImGui::GetCursorScreenPos().y;
  });
  EXPECT_EQ(open.max.x, right);
  EXPECT_EQ(fresh.max.x, open.min.x - ImGui::GetStyle().ItemSpacing.x);
  const float middle = start.y + ImGui::GetFrameHeight() * 0.5f;
  EXPECT_EQ((open.min.y + open.max.y) * 0.5f, middle);
  EXPECT_GE(after, std::max(open.max.y, start.y + ImGui::GetFrameHeight())) << "what follows goes below";
  const auto title = bounds_of(ui, entry(kMutedText));
  ASSERT_TRUE(title.has_value());
  EXPECT_NEAR(title->Min.x, start.x, 1.5);
  EXPECT_LT(title->Max.x, fresh.min.x);
}

TEST(RecentProjectsRows, TheStripIsAtLeastAFrameHighAndAsTallAsItsCards) {
  WidgetDriver ui;
  ImVec2 start;
  float width = 0;
  ImVec2 strip;
  const auto draw = [&](float card_height) {
    return [&, card_height] {
      start = ImGui::GetCursorScreenPos();
      width = ImGui::GetContentRegionAvail().x;
      recent_projects_strip([card_height] {
        ImGui::Dummy({176, card_height});
        ImGui::SameLine();
        ImGui::Dummy({176, card_height});
      });
      strip = ImGui::GetItemRectSize();
    };
  };
  ui.frame(draw(4));
  EXPECT_EQ(strip.x, width);
  EXPECT_EQ(strip.y, ImGui::GetFrameHeight());
  ui.frame(draw(150));
  EXPECT_EQ(strip.y, 150);
}

}  // namespace
}  // namespace kr::ui
