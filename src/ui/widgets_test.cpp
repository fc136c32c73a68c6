#include "ui/widgets.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <string>

#include "ui/testing/headless_imgui.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets_check.hpp"
#include "ui/widgets_form.hpp"

namespace kr::ui {
namespace {

using testing::centre_of;
using testing::WidgetDriver;

TEST(Buttons, SizesMatchTheirLayout) {
  WidgetDriver ui;
  Response icon;
  Response plain;
  Response with_chevron;
  Response entry;
  Response tool;
  Response pill;
  ui.frame([&] {
    icon = icon_button(IconKind::Folder, 13, "Projects", kWhite);
    plain = icon_label_button(IconKind::Text, "Text", false);
    ImGui::PushID(1);
    with_chevron = icon_label_button(IconKind::Text, "Text", true);
    ImGui::PopID();
    entry = icon_menu_entry(IconKind::Plus, "New");
    tool = tool_button(IconKind::Scissors, false, "Split");
    pill = pill_button("Ask");
  });
  // The copy button's confirmation is the same 25 by 21.
  EXPECT_EQ(icon.size().x, 25);
  EXPECT_EQ(icon.size().y, 21);
  EXPECT_EQ(plain.size().y, 32);
  EXPECT_EQ(with_chevron.size().x - plain.size().x, 18);
  EXPECT_EQ(entry.size().x, 32);
  EXPECT_EQ(entry.size().y, 32);
  EXPECT_EQ(tool.size().x, 40);
  EXPECT_EQ(tool.size().y, 40);
  EXPECT_EQ(pill.size().y, 22);
}

TEST(Buttons, ADisabledPrimaryButtonKeepsItsShapeWithTheSurfaceFill) {
  WidgetDriver ui;
  const WidgetColours c = widget_colours();
  Response enabled;
  Response disabled;
  ui.frame([&] { enabled = primary_button("Export"); });
  EXPECT_GT(ui.count_colour(c.accent), 0);
  EXPECT_GE(enabled.size().y, 32);
  ui.frame([&] {
    ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
    ImGui::BeginDisabled();
    disabled = primary_button("Export");
    ImGui::EndDisabled();
    ImGui::PopStyleVar();
  });
  EXPECT_EQ(ui.count_colour(c.accent), 0);
  EXPECT_GT(ui.count_colour(c.surface3), 0);
  EXPECT_EQ(disabled.size().x, enabled.size().x);
  EXPECT_EQ(disabled.size().y, enabled.size().y);
}

// Controls sized by their label are at least the least interactive size,
// however short the label; a long label makes them wider.
TEST(Buttons, ControlsSizedByTheirLabelHaveTheLeastInteractiveSize) {
  WidgetDriver ui;
  struct Case {
    const char* name;
    std::function<void()> draw;
  };
  const std::string_view one[] = {"i"};
  const Case cases[] = {
      {"primary", [] { primary_button("i"); }},
      {"secondary", [] { secondary_button("i"); }},
      {"segment", [&] { segmented_choice(1, one, {}, ""); }},
      {"menu row", [] { menu_row("i"); }},
  };
  for (const Case& c : cases) {
    ImVec2 size;
    ui.frame([&] {
      ImGui::BeginChild("narrow", {30, 200});
      c.draw();
      size = ImGui::GetItemRectSize();
      ImGui::EndChild();
    });
    EXPECT_GE(size.x, kMinInteractiveWidth) << c.name;
    EXPECT_GE(size.y, kMinInteractiveHeight) << c.name;
  }
  Response wide;
  ui.frame([&] { wide = secondary_button("Export the whole project"); });
  EXPECT_GT(wide.size().x, 150);
}

TEST(ScopedFontSize, NestedSizesComeBackExactly) {
  WidgetDriver ui;
  float outer = 0;
  float inner = 0;
  float after = 0;
  float outside = 0;
  ui.frame([&] {
    {
      const ScopedFontSize size(20);
      outer = ImGui::GetFontSize();
      {
        const ScopedFontSize small(11);
        inner = ImGui::GetFontSize();
      }
      after = ImGui::GetFontSize();
    }
    outside = ImGui::GetFontSize();
  });
  EXPECT_FLOAT_EQ(outer, 20);
  EXPECT_FLOAT_EQ(inner, 11);
  EXPECT_FLOAT_EQ(after, 20);
  EXPECT_FLOAT_EQ(outside, 13);  // the toolkit's own font
}

// The host's fonts by face and size: text takes the font of its face nearest
// to its size (at least as big where there is one), scaled to the size; a
// face without fonts is drawn with the proportional ones.
TEST(ScopedFontSize, TakesTheNearestFontOfItsFace) {
  WidgetDriver ui;
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  const auto add = [&](float pixels) {
    ImFontConfig config;
    config.SizePixels = pixels;
    return atlas->AddFontDefault(&config);
  };
  ImFont* small = add(11.5f);
  ImFont* body = add(14);
  ImFont* heading = add(18);
  ImFont* bold = add(14);
  ImFont* monospace = add(13);
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
  clear_widget_fonts();
  for (ImFont* font : {small, body, heading}) register_widget_font(font);
  register_widget_font(bold, TextFace::Bold);
  register_widget_font(monospace, TextFace::Monospace);
  struct Case {
    float points;
    TextFace face;
    ImFont* expected;
  };
  const Case cases[] = {
      {11, TextFace::Proportional, small},      {12.5f, TextFace::Proportional, body},
      {15, TextFace::Proportional, heading},    {24, TextFace::Proportional, heading},
      {11, TextFace::Bold, bold},               {18, TextFace::Bold, bold},
      {15, TextFace::Monospace, monospace},
  };
  for (const Case& c : cases) {
    ImFont* drawn = nullptr;
    float size = 0;
    ui.frame([&] {
      const ScopedFontSize scoped(c.points, c.face);
      drawn = ImGui::GetFont();
      size = ImGui::GetFontSize();
      ImGui::TextUnformatted("Aa");
    });
    EXPECT_EQ(drawn, c.expected) << c.points << " points, face " << static_cast<int>(c.face);
    EXPECT_FLOAT_EQ(size, c.points);
    EXPECT_EQ(font_at_size(c.points, c.face).font, c.expected);
  }
  clear_widget_fonts();
  register_widget_font(body);
  ui.frame([&] {
    const ScopedFontSize scoped(16, TextFace::Monospace);
    EXPECT_EQ(ImGui::GetFont(), body) << "no monospace font: the proportional one";
  });
  clear_widget_fonts();
}

TEST(Buttons, AnActiveHoveredToolButtonLooksActive) {
  WidgetDriver ui;
  const WidgetColours c = widget_colours();
  Response tool;
  auto draw = [&] { tool = tool_button(IconKind::Scissors, true, "Split at playhead (S)"); };
  ui.frame(draw);
  ui.hover(centre_of(tool.min, tool.max), draw);
  ui.hover(centre_of(tool.min, tool.max), draw);
  ASSERT_TRUE(tool.hovered);
  EXPECT_GT(ui.count_colour(c.surface3), 0);
  EXPECT_EQ(ui.count_colour(c.surface2), 0);
  EXPECT_GT(ui.count_colour(c.accent_lighter), 0);  // icon and dot
  EXPECT_EQ(ui.count_colour(c.text), 0);

  // Hovered but not active: surface 2 and the text colour.
  Response idle;
  auto idle_draw = [&] { idle = tool_button(IconKind::Scissors, false, "Split at playhead (S)"); };
  ui.hover(centre_of(tool.min, tool.max), idle_draw);
  ui.hover(centre_of(tool.min, tool.max), idle_draw);
  EXPECT_GT(ui.count_colour(c.surface2), 0);
  EXPECT_EQ(ui.count_colour(c.accent_lighter), 0);
}

TEST(CopyButton, ConfirmsForOneAndAHalfSecondsAndAClickRestartsIt) {
  WidgetDriver ui(0.25f);
  const WidgetColours c = widget_colours();
  Response first;
  Response second;
  auto draw = [&] {
    first = copy_button("https://kestrova.app/s/one", "Copy link");
    second = copy_button("https://kestrova.app/s/two", "Copy link");
  };
  ui.frame(draw);
  const ImVec2 at = centre_of(first.min, first.max);
  ui.click(at, draw);
  ASSERT_TRUE(first.clicked);
  EXPECT_STREQ(ImGui::GetClipboardText(), "https://kestrova.app/s/one");
  auto confirming = [&] { return ui.count_colour(c.accent) > 0; };

  ui.frame(draw);  // 0.25 s after the copy
  EXPECT_TRUE(confirming());
  EXPECT_EQ(first.size().x, 25);
  EXPECT_EQ(first.size().y, 21);
  // Only the button that copied confirms: the second still shows its copy icon.
  EXPECT_EQ(second.size().x, 25);
  ui.frame(draw);  // 0.5 s
  ui.click(at, draw);  // 0.75 s and 1 s: copies again
  ASSERT_TRUE(first.clicked);
  for (int i = 0; i < 5; ++i) ui.frame(draw);  // 2.25 s, 1.25 s after the second copy
  EXPECT_TRUE(confirming());
  ui.frame(draw);  // 2.5 s: 1.5 s after the second copy
  EXPECT_FALSE(confirming());
}

TEST(CopyButton, TwoTextsAreIndependent) {
  WidgetDriver ui(0.25f);
  const WidgetColours c = widget_colours();
  Response first;
  Response second;
  auto draw = [&] {
    first = copy_button("alpha", "Copy");
    second = copy_button("beta", "Copy");
  };
  ui.frame(draw);
  ui.click(centre_of(second.min, second.max), draw);
  ui.io().MousePos = {1000, 700};
  ui.frame(draw);
  // One tick only, in the second button's square.
  int ticks_in_first = 0;
  int ticks_in_second = 0;
  for (const ImDrawVert& v : ui.vertices()) {
    if (v.col != c.accent) continue;
    (v.pos.x < first.max.x && v.pos.y < first.max.y + 1 ? ticks_in_first : ticks_in_second)++;
  }
  EXPECT_EQ(ticks_in_first, 0);
  EXPECT_GT(ticks_in_second, 0);
}

TEST(TextField, ShowsTheFocusStrokeFromTheFrameAfterItGainsFocus) {
  WidgetDriver ui;
  const WidgetColours c = widget_colours();
  std::string text;
  Response field;
  auto draw = [&] { field = text_field(text, "Search photos"); };
  ui.frame(draw);
  EXPECT_EQ(field.size().y, 36);
  ui.io().MousePos = {field.min.x + 30, field.min.y + 18};
  ui.io().MouseDown[0] = true;
  ui.frame(draw);  // focus taken in this frame
  EXPECT_EQ(ui.count_colour(c.accent), 0);
  EXPECT_TRUE(field.activated) << "the frame the focus comes";
  ui.io().MouseDown[0] = false;
  ui.frame(draw);
  EXPECT_GT(ui.count_colour(c.accent), 0);
  EXPECT_TRUE(field.focused);
  EXPECT_FALSE(field.activated) << "only in the frame the focus came";
  // A click elsewhere takes the focus away.
  ui.click({1000, 700}, draw);
  EXPECT_FALSE(field.focused);
  EXPECT_FALSE(field.activated);
}

// The mean x of the vertices in `colour`, or −1 without any.
float mean_x(const WidgetDriver& ui, ImU32 colour) {
  float sum = 0;
  int n = 0;
  for (const ImDrawVert& v : ui.vertices()) {
    if (v.col != colour) continue;
    sum += v.pos.x;
    ++n;
  }
  return n > 0 ? sum / static_cast<float>(n) : -1.0f;
}

TEST(ToggleRow, KeepsItsLabelColumnInANarrowPanel) {
  WidgetDriver ui;
  bool value = false;
  ui.frame([&] {
    ImGui::BeginChild("panel", {100, 300});
    toggle_row("Show clicks", "", value);
    ImGui::EndChild();
  });
  // The borderless child's content starts at x = 8 and is 100 wide; the
  // switch follows an 80-point column (not 100 − 60), so its knob (off) is
  // centred 13 points into it.
  EXPECT_NEAR(mean_x(ui, kWhite), 8 + 80 + 13, 0.01);
}

TEST(ToggleRow, TheValueFlipsAtOnceAndTheKnobFollows) {
  WidgetDriver ui(0.025f);
  const WidgetColours c = widget_colours();
  bool value = false;
  bool changed = false;
  auto draw = [&] {
    ImGui::SetCursorScreenPos({0, 0});
    ImGui::BeginChild("panel", {300, 100}, false, ImGuiWindowFlags_NoScrollbar);
    changed = toggle_row("Show clicks", "Draw a ring where the mouse clicks", value);
    ImGui::EndChild();
  };
  ui.frame(draw);
  const float off_x = mean_x(ui, kWhite);
  EXPECT_GT(ui.count_colour(c.surface3), 0);
  // The switch is 44 wide and its knob sits 13 points in.
  ui.click({off_x + 10, 0}, draw);
  // Find the knob's height from its vertices.
  float knob_y = 0;
  int n = 0;
  for (const ImDrawVert& v : ui.vertices()) {
    if (v.col == kWhite) {
      knob_y += v.pos.y;
      ++n;
    }
  }
  ASSERT_GT(n, 0);
  knob_y /= static_cast<float>(n);
  ui.click({off_x + 10, knob_y}, draw);
  ASSERT_TRUE(changed);
  EXPECT_TRUE(value);
  const float moving_x = mean_x(ui, kWhite);
  EXPECT_GT(moving_x, off_x + 0.5f);
  EXPECT_LT(moving_x, off_x + 18 - 0.5f);
  // Mid-way the track is neither colour.
  EXPECT_EQ(ui.count_colour(c.accent), 0);
  for (int i = 0; i < 5; ++i) ui.frame(draw);
  EXPECT_NEAR(mean_x(ui, kWhite), off_x + 18, 0.01);
  EXPECT_GT(ui.count_colour(c.accent), 0);
  EXPECT_FALSE(changed);
}

TEST(LabeledSlider, ResetIsDisabledWithin1e9AndSetsTheValueOtherwise) {
  WidgetDriver ui;
  double value = 0.5 + 1e-10;
  SliderResult result;
  ImVec2 reset_at;
  auto draw = [&] {
    result = labeled_slider("Zoom", value, 0, 1, 0.5, " ×");
    ImGui::SameLine();
  };
  // Find "Reset": the row's last item, right of the slider.
  ui.frame([&] {
    result = labeled_slider("Zoom", value, 0, 1, 0.5, " ×");
  });
  const float row_y = result.response.min.y + result.response.size().y * 0.5f;
  reset_at = {result.response.max.x + 30, row_y};
  ui.click(reset_at, draw);
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(value, 0.5 + 1e-10);

  value = 0.8;
  ui.frame(draw);
  ui.click(reset_at, draw);
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(value, 0.5);

  // Without a reset value the slider takes the whole row.
  ui.frame([&] { result = labeled_slider("Zoom", value, 0, 1, std::nullopt, ""); });
  EXPECT_EQ(result.response.size().x, 1280 - 16);
}

TEST(LabeledSlider, TheValueShowsAboveTheSlidersEndAndNeverUnderItsThumb) {
  WidgetDriver ui;
  const WidgetColours c = widget_colours();
  SliderResult result;
  for (const double value : {0.0, 1.0, 2.0}) {
    double shown = value;
    ui.frame([&] { result = labeled_slider("Volume", shown, 0, 2, 1.0, "\xC3\x97"); });
    ui.frame([&] { result = labeled_slider("Volume", shown, 0, 2, 1.0, "\xC3\x97"); });
    const ImVec2 min = result.response.min;
    const ImVec2 max = result.response.max;
    EXPECT_EQ(ui.count_in(min, max, c.muted_text), 0) << value;
    // "1.00×" on the label's line, ending at the slider's right end.
    const float width = ImGui::CalcTextSize(slider_value_text(value, 2, "\xC3\x97").c_str()).x;
    EXPECT_GT(ui.count_in({max.x - width - 1, min.y - 30}, {max.x + 1, min.y}, c.muted_text), 4 * 4) << value;
    // The rail: 3 points high through the slider's middle, no frame around.
    const float middle = (min.y + max.y) / 2;
    EXPECT_GT(ui.count_in({min.x, middle - 1.6f}, {max.x, middle + 1.6f}, c.surface3), 0) << value;
    EXPECT_EQ(ui.count_in({min.x, min.y}, {max.x, middle - 2}, c.surface3), 0) << value;
    EXPECT_EQ(ui.count_in(min, max, c.surface2), 0) << value;
  }
  // Values show and are kept to the decimals of their range.
  struct Case {
    double value;
    int decimals;
    const char* suffix;
    const char* text;
  };
  for (const Case& k : {Case{1, 2, "\xC3\x97", "1.00\xC3\x97"}, Case{0.12345, 3, "", "0.123"},
                        Case{250.4, 0, " px", "250 px"}, Case{-0.5, 2, "%", "-0.50%"}}) {
    EXPECT_EQ(slider_value_text(k.value, k.decimals, k.suffix), k.text);
  }
  EXPECT_DOUBLE_EQ(round_to_decimals(0.12345, 3), 0.123);
  EXPECT_DOUBLE_EQ(round_to_decimals(433.6, 0), 434);
}

TEST(SegmentedChoice, IgnoresClicksOnUnavailableOptionsAndOnTheSelectedOne) {
  WidgetDriver ui;
  const std::string_view options[] = {"Auto", "Manual", "Later"};
  const std::size_t unavailable[] = {2};
  std::optional<std::size_t> chosen;
  std::vector<std::pair<ImVec2, ImVec2>> rects;
  auto draw = [&] {
    ImGui::SetCursorScreenPos({10, 10});
    chosen = segmented_choice(0, options, unavailable, "Not available yet · on the product roadmap");
  };
  ui.frame(draw);
  // Buttons follow each other 6 points apart from x = 10 on one line at y 10..40.
  ui.click({20, 25}, draw);
  EXPECT_FALSE(chosen.has_value());  // the selected option
  const float manual_x = 10 + ImGui::CalcTextSize("Auto").x + 24 + 6 + 10;
  ui.click({manual_x, 25}, draw);
  EXPECT_EQ(chosen, 1u);
  const float later_x = manual_x - 10 + ImGui::CalcTextSize("Manual").x + 24 + 6 + 10;
  ui.click({later_x, 25}, draw);
  EXPECT_FALSE(chosen.has_value());
}

TEST(ChipChoice, CutsLongLabelsWithAnEllipsis) {
  WidgetDriver ui;
  std::string cut;
  ui.frame([&] {
    cut = cut_to_width("A very long name of a music track that never ends", 13, 120);
    EXPECT_LE(ImGui::CalcTextSize(cut.c_str()).x, 120);
    EXPECT_EQ(cut_to_width("Short", 13, 120), "Short");
  });
  ASSERT_GE(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
  EXPECT_EQ(cut.rfind("A very", 0), 0u);
}

TEST(ChipChoice, WithoutASelectionEveryChipIsUnselected) {
  WidgetDriver ui;
  const WidgetColours c = widget_colours();
  const std::string_view options[] = {"Calm", "Upbeat", "Cinematic"};
  std::optional<std::size_t> chosen;
  auto draw = [&] {
    ImGui::SetCursorScreenPos({10, 10});
    chosen = chip_choice(std::nullopt, options);
  };
  ui.frame(draw);
  EXPECT_EQ(ui.count_colour(c.surface3), 0);
  EXPECT_EQ(ui.count_colour(c.accent_lighter), 0);
  ui.click({20, 25}, draw);
  EXPECT_EQ(chosen, 0u);
}

TEST(CheckMenuItem, KeepsTheIndentWhenUncheckedAndGoesFaintWhenDisabled) {
  WidgetDriver ui;
  const WidgetColours c = widget_colours();
  Response checked;
  Response unchecked;
  ui.frame([&] {
    ImGui::BeginChild("menu", {200, 100});
    checked = check_menu_item(true, "3 seconds");
    unchecked = check_menu_item_string(false, "5 seconds");
    ImGui::EndChild();
  });
  EXPECT_EQ(checked.size().y, 24);
  EXPECT_GE(unchecked.size().x, ImGui::CalcTextSize("5 seconds").x + 44);
  // Labels start 30 points in either way: the text's leftmost vertex.
  auto text_left = [&](ImU32 colour, float top, float bottom) {
    float left = 1e9f;
    for (const ImDrawVert& v : ui.vertices()) {
      if (v.col == colour && v.pos.y >= top && v.pos.y <= bottom) left = std::min(left, v.pos.x);
    }
    return left;
  };
  const float checked_left = text_left(c.text, checked.min.y, checked.max.y) - checked.min.x;
  const float unchecked_left = text_left(c.text, unchecked.min.y, unchecked.max.y) - unchecked.min.x;
  EXPECT_NEAR(checked_left, 30, 1.5);  // the glyph's own left bearing
  EXPECT_FLOAT_EQ(checked_left, unchecked_left);
  EXPECT_GT(ui.count_colour(c.accent), 0);  // one tick

  Response disabled;
  auto draw = [&] {
    ImGui::BeginDisabled();
    disabled = check_menu_item_ref(true, std::string("Disabled"));
    ImGui::EndDisabled();
  };
  ui.frame(draw);
  ui.hover(centre_of(disabled.min, disabled.max), draw);
  EXPECT_EQ(ui.count_colour(c.accent), 0);
  EXPECT_EQ(ui.count_colour(c.surface2), 0);
  EXPECT_GT(ui.count_colour(c.faint_text), 0);
}

TEST(MenuRow, TakesTheFirstClickBelowAnOpenSubmenuAndNeverClosesItsMenu) {
  WidgetDriver ui;
  bool open = true;
  Response sub;
  Response row;
  Response faint;
  int clicks = 0;
  auto draw = [&] {
    if (open) ImGui::OpenPopup("menu");
    open = false;
    if (!ImGui::BeginPopup("menu")) return;
    if (ImGui::BeginMenu("More")) {
      ImGui::TextUnformatted("inside");
      ImGui::EndMenu();
    }
    sub = detail::last_item_response();
    row = menu_row("Split here");
    faint = menu_row("Merge with next", false, "Nothing to merge with");
    clicks += row.clicked ? 1 : 0;
    clicks += faint.clicked ? 1 : 0;
    ImGui::EndPopup();
  };
  for (int i = 0; i < 3; ++i) ui.frame(draw);
  ui.hover(centre_of(sub.min, sub.max), draw);
  ui.frame(draw);
  ASSERT_EQ(GImGui->OpenPopupStack.Size, 2) << "the submenu opens on hover";
  ui.hover(centre_of(row.min, row.max), draw);
  ui.click(centre_of(row.min, row.max), draw);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(GImGui->OpenPopupStack.Size, 1) << "the row closes the submenu, not its own menu";
  ui.hover(centre_of(faint.min, faint.max), draw);
  ui.click(centre_of(faint.min, faint.max), draw);
  EXPECT_EQ(clicks, 1) << "a disabled row takes no click";
  EXPECT_TRUE(ui.tooltip_shown()) << "but shows its hover text";
}

TEST(RoundCheckbox, IsTwentyHighForAShortLabelAndFlipsOnClick) {
  WidgetDriver ui;
  bool value = false;
  Response box;
  auto draw = [&] { box = round_checkbox(value, "Keep"); };
  ui.frame(draw);
  EXPECT_EQ(box.size().y, 20);
  ui.click(centre_of(box.min, box.max), draw);
  EXPECT_TRUE(box.changed);
  EXPECT_TRUE(value);

  // A long wrapped label keeps the circle by its first line.
  bool other = true;
  ui.frame([&] {
    ImGui::BeginChild("narrow", {120, 400});
    std::string words;
    for (int i = 0; i < 30; ++i) words += "word ";
    box = round_checkbox(other, words);
    ImGui::EndChild();
  });
  EXPECT_GT(box.size().y, 40);
}

TEST(RepaintUntilFitted, AsksForFramesOnlyWhileAWindowFitsNewContents) {
  testing::HeadlessImGui gui;
  int repaints = 0;
  set_repaint_hook([&](double) { ++repaints; });
  const auto frame = [&](int lines) {
    repaints = 0;
    gui.begin_frame();
    ImGui::Begin("fits", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    for (int i = 0; i < lines; ++i) ImGui::TextUnformatted("a line of the dialog");
    repaint_until_fitted();
    ImGui::End();
    gui.end_frame();
    return repaints;
  };
  // A new window takes a few frames to fit; then it holds still and asks nothing.
  int settling = 0;
  while (frame(3) > 0) ASSERT_LT(++settling, 5) << "the window never settled";
  EXPECT_EQ(frame(3), 0);
  // The contents grow (an export finishing): the frame that drew them asks for one more.
  EXPECT_EQ(frame(8), 1);
  EXPECT_EQ(frame(8), 0);
  EXPECT_EQ(frame(2), 1) << "shrinking too";
  EXPECT_EQ(frame(2), 0);
  set_repaint_hook(nullptr);
}

}  // namespace
}  // namespace kr::ui
