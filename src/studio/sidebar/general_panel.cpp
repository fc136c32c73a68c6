#include "studio/sidebar/general_panel.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "core/number_text.hpp"
#include "session/assets.hpp"
#include "ui/image_tile.hpp"
#include "ui/widget_host.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/edit_rules.hpp"
#include "app/sidebar/general_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/sidebar/inspector_rows.hpp"
#include "studio/sidebar/photo_browser.hpp"
#include "studio/sidebar/tab_rows.hpp"

namespace kr::studio {

namespace {

using Clock = std::chrono::system_clock;

constexpr int kWallpaperColumns = 6;
constexpr float kGridSpacing = 8;
const ImVec2 kSwatchSize{64, 40};
constexpr int kSwatchCells = 8;
constexpr std::string_view kGradientPresets[] = {"Indigo", "Mint Peach"};

project::StylesConfig& styles_of(app::EditorState& editor) { return editor.session.package.project.config.styles; }
project::Background& background_of(app::EditorState& editor) { return styles_of(editor).background; }

bool plain_button(std::string_view label, ImVec2 size = {0, 0}) {
  const std::string text(label);
  return ImGui::Button(text.c_str(), size);
}

// A colour row whose changes are one gesture, as a slider's are: a drag in
// the colour picker, from press to release, is one undo step (the picker
// changes the colour on every frame of the drag).
template <class Write>
void colour_gesture_row(app::EditorState& editor, const std::string& label, std::string colour, Write&& write) {
  const app::SliderGesture gesture{ImGui::GetID(label.c_str()), color_row(label, colour), false,
                                   ImGui::IsMouseDown(ImGuiMouseButton_Left)};
  app::apply_slider_gesture(editor, gesture, app::LiveAudio::Skip, [&] { write(colour); });
}

void speed_section(app::EditorState& editor) {
  ui::field_label("Speed");
  std::vector<std::string> labels;
  for (const double preset : app::kRecordingSpeedPresets) labels.push_back(core::format_times(preset));
  const std::vector<std::string_view> views(labels.begin(), labels.end());
  ImGui::PushID("speed");
  const std::optional<std::size_t> picked = ui::chip_choice(app::recording_speed_choice(editor), views);
  ImGui::PopID();
  if (picked) app::choose_recording_speed(editor, app::kRecordingSpeedPresets[*picked]);
}

void background_kind_row(app::EditorState& editor, std::string_view type) {
  ui::field_label("Background");
  std::vector<std::string_view> labels;
  for (const app::BackgroundKind& kind : app::kBackgroundKinds) labels.push_back(kind.label);
  ImGui::PushID("background-kind");
  const std::optional<std::size_t> picked = ui::segmented_choice(app::background_kind_choice(type), labels, {}, "");
  ImGui::PopID();
  if (picked) {
    app::undoable_edit(editor, [&] { background_of(editor).type = std::string(app::kBackgroundKinds[*picked].type); });
  }
}

// The wallpaper category shown, kept in the toolkit's memory.
std::optional<std::size_t> wallpaper_category_row(std::span<const std::string> categories,
                                                  const std::optional<std::string>& system_name) {
  const ImGuiID key = ui::detail::id_of("wp-cat");
  std::size_t* stored = ui::find_memory<std::size_t>(key);
  std::optional<std::size_t> chosen =
      app::wallpaper_category_choice(categories, stored ? std::optional<std::size_t>(*stored) : std::nullopt, system_name);
  if (!chosen) return std::nullopt;
  const std::vector<std::string_view> views(categories.begin(), categories.end());
  ImGui::PushID("wallpaper-category");
  if (const std::optional<std::size_t> clicked = ui::chip_choice(chosen, views)) chosen = clicked;
  ImGui::PopID();
  ui::store_memory<std::size_t>(key, *chosen);
  return chosen;
}

void wallpaper_grid(app::EditorState& editor, std::span<const std::string_view> names) {
  const session::AssetRoots& roots = editor.session.asset_roots;
  const float side = std::max(std::floor((ImGui::GetContentRegionAvail().x - 40) / kWallpaperColumns), 1.0f);
  const std::optional<std::string>& current = background_of(editor).systemName;
  ImGui::PushID("wallpapers");
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {kGridSpacing, kGridSpacing});
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i % kWallpaperColumns != 0) ImGui::SameLine();
    ImGui::PushID(static_cast<int>(i));
    const bool selected = current && *current == names[i];
    if (ui::image_tile(session::background_image_path(roots, names[i]), names[i], side, selected).clicked) {
      app::undoable_edit(editor, [&] { background_of(editor).systemName = std::string(names[i]); });
    }
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
  ImGui::PopID();
}

void wallpaper_section(app::EditorState& editor) {
  ui::field_label("Wallpaper");
  const std::vector<std::string> names = session::list_backgrounds(editor.session.asset_roots);
  const std::vector<std::string> categories = app::wallpaper_categories(names);
  const std::optional<std::size_t> chosen = wallpaper_category_row(categories, background_of(editor).systemName);
  if (plain_button("Pick random wallpaper", {ImGui::GetContentRegionAvail().x, 40})) {
    if (const std::optional<std::size_t> index = app::random_wallpaper_index(names.size(), Clock::now())) {
      app::undoable_edit(editor, [&] { background_of(editor).systemName = names[*index]; });
    }
  }
  section_space(6);
  if (names.empty()) ui::hint_text("No wallpapers found next to the app; the gradient is used meanwhile.");
  if (chosen) wallpaper_grid(editor, app::wallpapers_in_category(names, categories[*chosen]));
}

// A gradient painted as a 9 x 9 grid of coloured vertices over `min`..`max`.
void paint_gradient_mesh(ImDrawList* painter, ImVec2 min, ImVec2 max, const project::Gradient& gradient) {
  constexpr int kSide = kSwatchCells + 1;
  painter->PrimReserve(kSwatchCells * kSwatchCells * 6, kSide * kSide);
  const ImDrawIdx first = static_cast<ImDrawIdx>(painter->_VtxCurrentIdx);
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  for (int row = 0; row < kSide; ++row) {
    for (int column = 0; column < kSide; ++column) {
      const double u = static_cast<double>(column) / kSwatchCells;
      const double v = static_cast<double>(row) / kSwatchCells;
      const app::Rgb8 c = app::gradient_colour_at(gradient, app::gradient_position(gradient, u, v));
      const ImVec2 at{min.x + static_cast<float>(u) * (max.x - min.x), min.y + static_cast<float>(v) * (max.y - min.y)};
      painter->PrimWriteVtx(at, uv, IM_COL32(c[0], c[1], c[2], 255));
    }
  }
  for (int row = 0; row < kSwatchCells; ++row) {
    for (int column = 0; column < kSwatchCells; ++column) {
      const auto corner = static_cast<ImDrawIdx>(first + row * kSide + column);
      const auto right = static_cast<ImDrawIdx>(corner + 1);
      const auto below = static_cast<ImDrawIdx>(corner + kSide);
      const auto across = static_cast<ImDrawIdx>(below + 1);
      for (const ImDrawIdx index : {corner, right, across, corner, across, below}) painter->PrimWriteIdx(index);
    }
  }
}

void gradient_preset_row(app::EditorState& editor) {
  const ui::WidgetColours colours = ui::widget_colours();
  ImGui::PushID("gradient-presets");
  for (std::size_t i = 0; i < std::size(kGradientPresets); ++i) {
    const std::optional<project::Gradient> preset = project::gradient_preset_stops(kGradientPresets[i]);
    if (!preset) continue;
    if (i > 0) {
      ImGui::SameLine();
      if (ImGui::GetContentRegionAvail().x < kSwatchSize.x) ImGui::NewLine();
    }
    ImGui::PushID(static_cast<int>(i));
    const bool clicked = ImGui::InvisibleButton("swatch", kSwatchSize);
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    paint_gradient_mesh(painter, min, max, *preset);
    if (app::same_gradient_stops(background_of(editor).gradient, *preset)) {
      painter->AddRect(min, max, colours.accent_lighter, 2, 0, 2);
    } else {
      painter->AddRect(min, max, hovered ? colours.muted_text : colours.surface4, 2, 0, 1);
    }
    if (hovered) ImGui::SetTooltip("%s", std::string(kGradientPresets[i]).c_str());
    if (clicked) app::undoable_edit(editor, [&] { background_of(editor).gradient = *preset; });
    ImGui::PopID();
  }
  ImGui::PopID();
}

void gradient_section(app::EditorState& editor) {
  ui::field_label("Gradient");
  gradient_preset_row(editor);
  const std::vector<project::GradientStop> stops = background_of(editor).gradient.stops;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    colour_gesture_row(editor, "Stop " + std::to_string(i + 1), stops[i].color, [&](const std::string& colour) {
      std::vector<project::GradientStop>& now = background_of(editor).gradient.stops;
      if (i < now.size()) now[i].color = colour;
    });
  }
  if (plain_button("Randomize gradient colors")) {
    std::string first = app::random_color_hex(Clock::now());
    std::string second = app::random_color_hex(Clock::now());
    app::randomize_gradient_colours(editor, std::move(first), std::move(second));
  }
}

void colour_section(app::EditorState& editor) {
  ui::field_label("Color");
  colour_gesture_row(editor, "Background color", background_of(editor).color,
                     [&](const std::string& colour) { background_of(editor).color = colour; });
  if (plain_button("Randomize background color")) {
    app::undoable_edit(editor, [&] { background_of(editor).color = app::random_color_hex(Clock::now()); });
  }
}

void image_section(app::EditorState& editor) {
  ui::field_label("Image");
  if (plain_button("Choose image\u2026")) app::choose_background_image(editor, platform::system_dialogs());
}

void inset_rows(app::EditorState& editor) {
  bool on = app::inset_on(styles_of(editor).screenInset);
  if (ui::toggle_row("Inset", "Add inset around the screen.", on)) app::set_inset_on(editor, on);
  if (!on) return;
  const project::ScreenInset inset = styles_of(editor).screenInset;
  live_slider(editor, "Inset size", inset.size, 0.125, 24, 8, "", [&](double v) { styles_of(editor).screenInset.size = v; });
  live_slider(editor, "Inset opacity", inset.alpha, 0, 1, 0.5, "",
               [&](double v) { styles_of(editor).screenInset.alpha = v; });
  colour_gesture_row(editor, "Inset color", inset.color,
                     [&](const std::string& colour) { styles_of(editor).screenInset.color = colour; });
}

void shadow_rows(app::EditorState& editor) {
  const project::Shadow shadow = styles_of(editor).shadow;
  live_slider(editor, "Shadow", shadow.intensity, 0, 0.6, 0.3, "",
               [&](double v) { styles_of(editor).shadow.intensity = v; });
  constexpr std::string_view kStyles[] = {"Classic", "Directional"};
  ImGui::PushID("shadow-style");
  const std::optional<std::size_t> style = ui::segmented_choice(shadow.isDirectional ? 1 : 0, kStyles, {}, "");
  ImGui::PopID();
  if (style) app::undoable_edit(editor, [&] { styles_of(editor).shadow.isDirectional = *style == 1; });
  if (!ImGui::CollapsingHeader("Advanced shadow settings")) return;
  live_slider(editor, "Shadow Distance", shadow.distance, 0, 100, 25, "",
               [&](double v) { styles_of(editor).shadow.distance = v; });
  live_slider(editor, "Shadow Angle", shadow.angle, 0, 180, 45, "\u00b0",
               [&](double v) { styles_of(editor).shadow.angle = v; });
  live_slider(editor, "Shadow Blur", shadow.blur, 0, 30, 20, "", [&](double v) { styles_of(editor).shadow.blur = v; });
}

void frame_style_rows(app::EditorState& editor) {
  const project::StylesConfig styles = styles_of(editor);
  live_slider(editor, "Background blur", styles.background.blur, 0, 100, 0, "",
               [&](double v) { background_of(editor).blur = v; });
  live_slider(editor, "Padding", app::padding_percent(editor.session.package.project.config.output.paddingRatio01), 0,
               40, 10, "%",
               [&](double v) { editor.session.package.project.config.output.paddingRatio01 = app::padding_ratio(v); });
  live_slider(editor, "Screen rounded corners", styles.screenBorderRadius, 0, 64, 16, "",
               [&](double v) { styles_of(editor).screenBorderRadius = v; });
  inset_rows(editor);
  shadow_rows(editor);
}

}  // namespace

bool color_row(std::string_view label, std::string& colour) {
  const std::string name(label);
  std::array<float, 3> rgb = app::colour_of_text(colour);
  ImGui::PushID(name.c_str());
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(name.c_str());
  ImGui::SameLine();
  const bool changed = ImGui::ColorEdit3("##swatch", rgb.data(),
                                         ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel |
                                             ImGuiColorEditFlags_NoAlpha);
  ImGui::PopID();
  if (changed) colour = app::colour_text(rgb[0], rgb[1], rgb[2]);
  return changed;
}

void general_panel(app::EditorState& editor) {
  ImGui::PushID("general-panel");
  speed_section(editor);
  section_space(6);
  const std::string type = background_of(editor).type;
  background_kind_row(editor, type);
  section_space(8);
  if (type == "system") wallpaper_section(editor);
  else if (type == "gradient") gradient_section(editor);
  else if (type == "color") colour_section(editor);
  else if (type == "image") image_section(editor);
  else if (type == "unsplash") photo_browser(editor);
  frame_style_rows(editor);
  ImGui::PopID();
}

}  // namespace kr::studio
