// The sidebar's shared rows and tiles in a headless GUI: what they draw,
// where, and what they do with a click or typed text.

#include "core/testing/watched.hpp"
#include "ui/widgets_sidebar.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "core/files.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/fake/shell_open.hpp"
#include "render/image.hpp"
#include "ui/image_loader.hpp"
#include "ui/image_tile.hpp"
#include "ui/progress.hpp"
#include "ui/testing/counting_textures.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::ui {
namespace {

using namespace std::chrono_literals;
using testing::centre_of;
using testing::WidgetDriver;

TEST(ImageTile, TheCropCoversTheAreaCentred) {
  struct Case {
    float area_w, area_h, texture_w, texture_h;
    TextureCrop expected;
  };
  const Case cases[] = {
      {1, 1, 200, 100, {0.25f, 0, 0.75f, 1}},   // wide: the middle half across
      {1, 1, 100, 200, {0, 0.25f, 1, 0.75f}},   // tall: the middle half down
      {1, 1, 1, 1, {0, 0, 1, 1}},
      {176, 110, 352, 220, {0, 0, 1, 1}},       // the area's own shape
      {176, 110, 500, 500, {0, (1 - 110.0f / 176) / 2, 1, (1 + 110.0f / 176) / 2}},
      {1, 1, 0, 10, {0, 0, 1, 1}},              // no size: the whole texture
  };
  for (const Case& c : cases) {
    const TextureCrop crop = centred_crop(c.area_w, c.area_h, c.texture_w, c.texture_h);
    SCOPED_TRACE(::testing::Message() << c.texture_w << " x " << c.texture_h);
    EXPECT_NEAR(crop.u0, c.expected.u0, 1e-6);
    EXPECT_NEAR(crop.v0, c.expected.v0, 1e-6);
    EXPECT_NEAR(crop.u1, c.expected.u1, 1e-6);
    EXPECT_NEAR(crop.v1, c.expected.v1, 1e-6);
  }
}

TEST(ImageTile, CaptionAndHoverTextFromTheLabel) {
  struct Case {
    std::string_view label, caption, hover;
  };
  const Case cases[] = {
      {"neon/deep-blue.jpg", "deep-blue.jpg", "deep blue"},
      {"x.png.jpg", "x.png.jpg", "x"},
      {"x.jpg.png", "x.jpg.png", "x.jpg"},
      {"plain", "plain", "plain"},
      {"a/b/", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tile_caption(c.label), c.caption) << c.label;
    EXPECT_EQ(tile_hover_text(c.label), c.hover) << c.label;
  }
}

// The tile through its states: placeholder while loading, the picture once
// loaded, the outline when selected or hovered, its hover text.
TEST(ImageTile, PlaceholderThenPictureWithSelectionAndHover) {
  test::TempFolder temp;
  testing::CountingTextures textures;
  set_texture_store(&textures);
  clear_image_cache();
  const auto file = temp.path() / "deep-blue.png";
  std::vector<std::uint8_t> rgba(40 * 20 * 4, 255);
  auto png = render::encode_png_rgba(rgba, 40, 20);
  ASSERT_TRUE(core::atomic_write(file, {reinterpret_cast<const char*>(png->data()), png->size()}));

  WidgetDriver ui;
  const WidgetColours c = widget_colours();
  bool selected = false;
  Response tile;
  auto draw = [&] { tile = image_tile(file, "neon/deep-blue.png", 100, selected); };
  ui.frame(draw);
  EXPECT_EQ(tile.size().x, 100);
  EXPECT_EQ(tile.size().y, 100);
  EXPECT_GT(ui.count_colour(c.surface1), 0) << "the placeholder while it loads";
  EXPECT_GT(ui.count_colour(c.muted_text), 0) << "its name";
  ASSERT_TRUE(wait_for_image_loads(test::kEventWaitLimit));
  ui.frame(draw);
  EXPECT_EQ(ui.count_colour(c.surface1), 0);
  EXPECT_GT(ui.count_colour(kWhite), 0) << "the picture, untinted";
  EXPECT_EQ(ui.count_colour(c.accent), 0);

  selected = true;
  ui.frame(draw);
  EXPECT_GT(ui.count_colour(c.accent), 0);
  selected = false;
  ui.hover(centre_of(tile.min, tile.max), draw);
  ui.frame(draw);
  EXPECT_GT(ui.count_colour(c.muted_text), 0) << "the hover outline";
  EXPECT_TRUE(ui.tooltip_shown());
  ui.click(centre_of(tile.min, tile.max), draw);
  EXPECT_TRUE(tile.clicked);

  // Without a path the tile is its placeholder.
  ui.frame([&] { tile = image_tile(std::nullopt, "Sunset", 60, false); });
  EXPECT_GT(ui.count_colour(c.surface1), 0);
  clear_image_cache();
  set_texture_store(nullptr);
}

TEST(ProgressRing, ShapeOfTheArcAndItsLabel) {
  struct Case {
    ImVec2 size;
    std::optional<float> fraction;
    float radius;
    std::size_t points;
    std::optional<std::string> label;
  };
  const Case cases[] = {
      {{40, 40}, 0.5f, 10, 25, "50%"},      // 7.2 raised to the least radius
      {{200, 120}, 0.0f, 21.6f, 3, "0%"},   // 0.02 of a turn still shows, in 2 segments
      {{300, 300}, 1.0f, 22, 49, "100%"},   // the whole circle in 48
      {{100, 100}, 0.42f, 18, 22, "42%"},
      {{100, 100}, std::nullopt, 18, 13, std::nullopt},  // the spinner's quarter turn
  };
  for (const Case& c : cases) {
    const ProgressRingShape shape = progress_ring_shape({10, 20}, {10 + c.size.x, 20 + c.size.y}, c.fraction, 0);
    SCOPED_TRACE(::testing::Message() << c.size.x << " x " << c.size.y);
    EXPECT_NEAR(shape.radius, c.radius, 1e-4);
    EXPECT_EQ(shape.arc.size(), c.points);
    EXPECT_EQ(shape.label, c.label);
    if (c.fraction) {
      // From the top of the circle, and the label 12 below the ring.
      EXPECT_NEAR(shape.arc.front().x, shape.centre.x, 1e-3);
      EXPECT_NEAR(shape.arc.front().y, shape.centre.y - shape.radius, 1e-3);
      EXPECT_NEAR(shape.label_centre.y, shape.centre.y + shape.radius + 12, 1e-4);
    }
  }
  // The spinner moves at 5 radians a second.
  const ProgressRingShape later = progress_ring_shape({0, 0}, {100, 100}, std::nullopt, 0.1);
  const float angle = std::atan2(later.arc.front().y - later.centre.y, later.arc.front().x - later.centre.x);
  EXPECT_NEAR(angle, 0.5f, 1e-4);
}

TEST(ProgressRing, PaintsAVeilAt60PercentAndAsksForTheNextFrame) {
  // A colour at N % keeps its colour and fades: only its alpha is scaled,
  // rounded to the nearest step and held within 0..255.
  EXPECT_EQ(scaled_colour(IM_COL32(100, 200, 255, 255), 0.6f), IM_COL32(100, 200, 255, 153));
  EXPECT_EQ(scaled_colour(IM_COL32(100, 200, 255, 101), 0.5f), IM_COL32(100, 200, 255, 51));
  EXPECT_EQ(scaled_colour(IM_COL32(1, 2, 3, 200), 2.0f), IM_COL32(1, 2, 3, 255));
  EXPECT_EQ(scaled_colour(IM_COL32(1, 2, 3, 200), 0.0f), IM_COL32(1, 2, 3, 0));
  WidgetDriver ui;
  int repaints = 0;
  set_repaint_hook([&](double) { ++repaints; });
  const WidgetColours c = widget_colours();
  ui.frame([&] { paint_progress_ring(ImGui::GetWindowDrawList(), {0, 0}, {100, 100}, 0.42f); });
  EXPECT_GT(ui.count_colour(scaled_colour(c.window_background, 0.6f)), 0);
  EXPECT_GT(ui.count_colour(scaled_colour(c.faint_text, 0.6f)), 0);
  EXPECT_GT(ui.count_colour(c.accent), 0);
  EXPECT_GT(ui.count_colour(c.text), 0) << "the label";
  ui.frame([&] { paint_progress_ring(ImGui::GetWindowDrawList(), {0, 0}, {100, 100}, std::nullopt); });
  EXPECT_EQ(ui.count_colour(c.text), 0) << "the spinner has no label";
  EXPECT_EQ(repaints, 2);
  set_repaint_hook(nullptr);
}

TEST(ProgressBar, FillsItsFractionOfTheWidth) {
  WidgetDriver ui;
  const WidgetColours c = widget_colours();
  for (const float fraction : {0.0f, 0.25f, 1.0f, 3.0f}) {
    Response bar;
    ui.frame([&] { bar = progress_bar_row(fraction, c.faint_text, 200); });
    EXPECT_EQ(bar.size().x, 200);
    EXPECT_EQ(bar.size().y, 6);
    float right = bar.min.x;
    for (const ImDrawVert& v : ui.vertices()) {
      if (v.col == c.faint_text) right = std::max(right, v.pos.x);
    }
    // The anti-aliased edge lies half a point inside.
    EXPECT_NEAR(right - bar.min.x, 200 * std::min(fraction, 1.0f), 1.0f) << fraction;
  }
}

TEST(CopyValueRow, ShowsTheFirstLineOfTheValue) {
  struct Case {
    std::string_view value, shown;
  };
  const Case cases[] = {
      {"a\r\nb", "a \xE2\x80\xA6"}, {"a\n", "a"}, {"", ""}, {"one line", "one line"}, {"a\n\n", "a \xE2\x80\xA6"},
  };
  for (const Case& c : cases) EXPECT_EQ(copy_row_text(c.value), c.shown) << c.value;
}

TEST(CopyValueRow, FramesTheFieldAndCopiesTheWholeValue) {
  WidgetDriver ui;
  const WidgetColours c = widget_colours();
  const std::string value = "Title line\r\nThe description that follows";
  Response field;
  float available = 0;
  auto draw = [&] {
    available = ImGui::GetContentRegionAvail().x;
    field = copy_value_row(value, "Copy the description");
  };
  ui.frame(draw);
  EXPECT_EQ(field.size().y, 30);
  EXPECT_NEAR(field.size().x, available - 16 - 27, 0.5f) << "10 and 6 of margin, 27 for the button";
  EXPECT_GT(ui.count_colour(c.window_background), 0) << "the frame's fill";
  EXPECT_GT(ui.count_colour(c.surface4), 0) << "its outline";
  ui.hover(centre_of(field.min, field.max), draw);
  ui.frame(draw);
  EXPECT_TRUE(ui.tooltip_shown()) << "the whole value as hover text";
  // The copy button sits right of the field, in the middle of the row.
  ui.click({field.max.x + 14, (field.min.y + field.max.y) * 0.5f}, draw);
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), value);

  ui.frame([&] {
    ImGui::BeginChild("narrow", {50, 60});
    field = copy_value_row(value, "Copy the title");
    ImGui::EndChild();
  });
  EXPECT_EQ(field.size().x, 40) << "the field keeps 40 points in a narrow panel";
}

TEST(LinkLabel, OpensOnlyWebAddresses) {
  struct Case {
    std::string_view address;
    bool web;
  };
  const Case cases[] = {
      {"https://unsplash.com/@someone?utm_source=kestrova", true},
      {"HTTP://example.com", true},
      {"https://", false},
      {"file:///etc", false},
      {"-x", false},
      {"/usr/bin/xterm", false},
      {"javascript:alert(1)", false},
      {"https://a b", false},
      {"https://a\nb", false},
  };
  const WidgetColours c = widget_colours();
  for (const Case& k : cases) {
    EXPECT_EQ(is_web_address(k.address), k.web) << k.address;
    platform::FakeShellOpener opener;
    WidgetDriver ui;
    Response link;
    auto draw = [&] { link = link_label("Unsplash", k.address, opener); };
    ui.frame(draw);
    EXPECT_EQ(ui.count_colour(c.accent) > 0, k.web) << "drawn as a link: " << k.address;
    ui.click(centre_of(link.min, link.max), draw);
    ASSERT_EQ(opener.opened.size(), k.web ? 1u : 0u) << k.address;
    if (k.web) {
      EXPECT_EQ(opener.opened.front(), k.address);
    }
  }
}

TEST(OwnVoiceInfoLine, TextsAndOneCutRow) {
  struct Case {
    bool deleting;
    double seconds;
    std::string_view text;
  };
  const Case cases[] = {
      {false, 12.4, "12 s of voice \xC2\xB7 on this computer"},
      {false, 12.6, "13 s of voice \xC2\xB7 on this computer"},
      {false, 0, "0 s of voice \xC2\xB7 on this computer"},
      {true, 12.4, "Delete Ann?"},
  };
  for (const Case& c : cases) EXPECT_EQ(own_voice_info_text(c.deleting, "Ann", c.seconds), c.text);

  WidgetDriver ui;
  Response wide;
  Response narrow;
  ui.frame([&] {
    wide = own_voice_info_line(false, "Ann", 20, kWhite);
    ImGui::BeginChild("narrow", {60, 40});
    narrow = own_voice_info_line(false, "Ann", 20, kWhite);
    ImGui::EndChild();
  });
  EXPECT_NEAR(wide.size().y, 12.5f, 0.5f);
  EXPECT_LE(narrow.size().x, 60);
  EXPECT_NEAR(narrow.size().y, wide.size().y, 0.01f) << "still one row";
  EXPECT_LT(narrow.size().x, wide.size().x);
}

TEST(NumberedStepBadge, TheSquareStays20WithTheNumberCentred) {
  const ImU32 badge = IM_COL32(1, 2, 3, 255);
  const ImU32 text = IM_COL32(250, 251, 252, 255);
  for (const std::uint32_t number : {0u, 7u, 12u, 4294967295u}) {
    WidgetDriver ui;
    Response row;
    ui.frame([&] {
      ImGui::SetCursorScreenPos({200, 100});  // room for a number wider than the square
      row = numbered_step_badge(badge, text, number, "");
    });
    EXPECT_EQ(row.size().x, 20) << "an empty title leaves the badge alone";
    EXPECT_EQ(row.size().y, 20);
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const ImDrawVert& v : ui.vertices()) {
      if (v.col != text) continue;
      left = std::min(left, v.pos.x);
      right = std::max(right, v.pos.x);
      top = std::min(top, v.pos.y);
      bottom = std::max(bottom, v.pos.y);
    }
    EXPECT_NEAR((left + right) * 0.5f, (row.min.x + row.max.x) * 0.5f, 1.0f) << number;
    EXPECT_NEAR((top + bottom) * 0.5f, (row.min.y + row.max.y) * 0.5f, 2.0f) << number;
  }
  WidgetDriver ui;
  Response row;
  ui.frame([&] { row = numbered_step_row(2, "Choose recordings"); });
  EXPECT_GT(row.size().x, 100);
  EXPECT_GT(ui.count_colour(widget_colours().surface3), 0);
}

TEST(ScriptBox, ShowsItsPlaceholderFaintUntilTextIsTyped) {
  WidgetDriver ui;
  const WidgetColours c = widget_colours();
  std::string script;
  Response box;
  bool changed = false;
  auto draw = [&] {
    box = script_box(script, "Type what the voice should say\xE2\x80\xA6");
    changed |= box.changed;
  };
  ui.frame(draw);
  EXPECT_GT(ui.count_colour(c.faint_text), 0);
  EXPECT_EQ(ui.count_colour(c.accent), 0) << "no focus outline";
  const float five_rows = box.size().y;
  EXPECT_GE(five_rows, 5 * 14 + 16);
  ui.click(centre_of(box.min, box.max), draw);
  ui.type("Hello there", draw);
  ui.frame(draw);
  EXPECT_EQ(script, "Hello there");
  EXPECT_TRUE(changed);
  EXPECT_EQ(ui.count_colour(c.faint_text), 0) << "the placeholder went";
  script = "1\n2\n3\n4\n5\n6\n7";
  ui.frame(draw);
  EXPECT_GT(box.size().y, five_rows) << "a longer script makes the box taller";
}

TEST(StyleMetrics, TheSameInDarkAndLight) {
  testing::HeadlessImGui gui;
  ThemeState state;
  state.set_palettes(kestrova_dark_palette(), kestrova_light_palette(), ThemePreference::Dark);
  std::vector<ImGuiStyle> styles;
  for (const ThemePreference preference : {ThemePreference::Dark, ThemePreference::Light}) {
    state.set_palettes(kestrova_dark_palette(), kestrova_light_palette(), preference);
    state.apply_theme();
    styles.push_back(ImGui::GetStyle());
  }
  for (const ImGuiStyle& style : styles) {
    EXPECT_EQ(style.ItemSpacing.x, 8);
    EXPECT_EQ(style.ItemSpacing.y, 8);
    EXPECT_EQ(style.FramePadding.x, 12);
    EXPECT_EQ(style.FramePadding.y, 6);
    EXPECT_EQ(style.ScrollbarSize, 6);
    EXPECT_EQ(style.GrabMinSize, 24);
    EXPECT_EQ(style.Colors[ImGuiCol_ScrollbarBg].w, 0);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_ScrollbarGrab].w, 0.15f);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_ScrollbarGrabHovered].w, 0.5f);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_ScrollbarGrabActive].w, 0.35f);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_ScrollbarGrab].x, style.Colors[ImGuiCol_Text].x);
  }
  EXPECT_NE(styles[0].Colors[ImGuiCol_Text].x, styles[1].Colors[ImGuiCol_Text].x) << "the palettes differ";
}

TEST(Buttons, DisabledButtonsReportHoverButNoClick) {
  WidgetDriver ui;
  Response primary;
  Response secondary;
  auto draw = [&] {
    ImGui::BeginDisabled();
    primary = primary_button("Make my voice");
    secondary = secondary_button("Reset grade");
    ImGui::EndDisabled();
  };
  ui.frame(draw);
  ui.hover(centre_of(primary.min, primary.max), draw);
  EXPECT_TRUE(primary.hovered);
  ui.click(centre_of(secondary.min, secondary.max), draw);
  EXPECT_TRUE(secondary.hovered);
  EXPECT_FALSE(secondary.clicked);
}

}  // namespace
}  // namespace kr::ui
