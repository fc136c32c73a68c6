#include "studio/editor/editor_canvas.hpp"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "app/editor/canvas_rules.hpp"
#include "app/editor/editor_playback.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/editor/canvas_tool_bar.hpp"
#include "studio/editor/crop_and_view_bar.hpp"
#include "studio/editor/crop_editor.hpp"
#include "studio/editor/preview_picture.hpp"
#include "studio/editor/voice_over_recorder.hpp"
#include "studio/layers/canvas_items.hpp"
#include "studio/layers/inline_title.hpp"
#include "studio/masks/mask_areas.hpp"
#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

constexpr float kRowHeight = 32;
constexpr float kBelowRow = 6;

ImU32 palette_colour(std::size_t entry) { return ui::to_imgui_u32(ui::current_palette()[entry]); }


void centred_text(ImDrawList* painter, const app::PointRect& area, const std::string& text, ImU32 colour) {
  const ui::FontAtSize font = ui::font_at_size(14);
  const ImVec2 size = font.font->CalcTextSizeA(font.size, area.width, area.width, text.c_str());
  painter->AddText(font.font, font.size,
                   {area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2}, colour, text.c_str(),
                   nullptr, area.width);
}

void zoom_indicator(ImDrawList* painter, const app::PointRect& picture, const app::ZoomIndicator& zoom) {
  const ImVec2 box{picture.x + 10, picture.y + 10};
  const ImVec2 box_max{box.x + 104, box.y + 36};
  painter->AddRectFilled(box, box_max, palette_colour(ui::kTranslucent2), 2);
  painter->AddRect({box.x + 0.5f, box.y + 0.5f}, {box_max.x - 0.5f, box_max.y - 0.5f},
                   palette_colour(ui::kTranslucent3), 2, 0, 1);
  const ImVec2 frame{box.x + 8, box.y + 7};
  const ImVec2 frame_size{36, 22};
  painter->AddRect({frame.x + 0.5f, frame.y + 0.5f}, {frame.x + frame_size.x - 0.5f, frame.y + frame_size.y - 0.5f},
                   palette_colour(ui::kFaintText), 1, 0, 1);
  const ImVec2 shown{frame.x + static_cast<float>(zoom.u0x) * frame_size.x,
                     frame.y + static_cast<float>(zoom.u0y) * frame_size.y};
  const ImVec2 shown_size{std::max(static_cast<float>(std::max(zoom.u1x - zoom.u0x, 0.0)) * frame_size.x, 2.0f),
                          std::max(static_cast<float>(std::max(zoom.u1y - zoom.u0y, 0.0)) * frame_size.y, 2.0f)};
  const ImVec2 shown_max{shown.x + shown_size.x, shown.y + shown_size.y};
  painter->AddRectFilled(shown, shown_max, ui::scaled_colour(palette_colour(ui::kAccent), 0.35f), 1);
  painter->AddRect({shown.x + 0.5f, shown.y + 0.5f}, {shown_max.x - 0.5f, shown_max.y - 0.5f},
                   palette_colour(ui::kAccentLight), 1, 0, 1);
  const ui::FontAtSize font = ui::font_at_size(13);
  const float text_height = font.font->CalcTextSizeA(font.size, 1e9f, 0, zoom.label.c_str()).y;
  painter->AddText(font.font, font.size, {frame.x + frame_size.x + 10, (box.y + box_max.y) / 2 - text_height / 2},
                   palette_colour(ui::kStrongText), zoom.label.c_str());
}

// The window grown to give the canvas its height, once, on the seventh frame.
void grow_window_once(app::EditorState& editor, float available_height) {
  if (!app::count_canvas_frame(editor.canvas)) return;
  // Only a window the user may resize grows (not a fixed test or gallery
  // window).
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE) == 0) return;
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &width, &height);
  SDL_Rect monitor{};
  const int display = SDL_GetWindowDisplayIndex(window);
  std::optional<float> monitor_height;
  if (display >= 0 && SDL_GetDisplayBounds(display, &monitor) == 0) monitor_height = static_cast<float>(monitor.h);
  const float per_point = std::max(static_cast<float>(width) / std::max(ImGui::GetIO().DisplaySize.x, 1.0f), 0.01f);
  const app::PointRect inner{x / per_point, y / per_point, width / per_point, height / per_point};
  if (monitor_height) *monitor_height /= per_point;
  const auto grown = app::canvas_window_growth(available_height, inner, monitor_height);
  if (!grown) return;
  SDL_SetWindowSize(window, static_cast<int>(std::lround(grown->inner_width * per_point)),
                    static_cast<int>(std::lround(grown->inner_height * per_point)));
  SDL_SetWindowPosition(window, static_cast<int>(std::lround(grown->left * per_point)),
                        static_cast<int>(std::lround(grown->top * per_point)));
}

// Editing on the picture: the crop while its dialog is open, otherwise the
// selected mask's boxes, then the layer items or the title rewritten in
// place.
void direct_edits(app::EditorState& editor, const app::CanvasMapping& mapping) {
  if (editor.crop_dialog) {
    crop_editor(editor, mapping.picture);
    return;
  }
  mask_areas(editor, mapping);
  // A click that starts rewriting a title opens its field in the same
  // frame, so that the field asks for the keyboard at once.
  if (!editor.inline_title) canvas_layer_items(editor, mapping);
  if (editor.inline_title) inline_title_editor(editor, mapping);
}

// The picture and what it answers to.
void picture(app::EditorState& editor, const app::PointRect& available) {
  ImDrawList* painter = ImGui::GetWindowDrawList();
  if (editor.canvas.texture.id() == 0) {
    const std::string text = editor.compositor ? "Rendering\u2026"
                                               : "Preview error: " + editor.compositor_error.value_or("no renderer");
    centred_text(painter, available, text, palette_colour(ui::kMutedText));
    return;
  }
  const std::pair<std::uint32_t, std::uint32_t> frame{editor.canvas.texture.width(), editor.canvas.texture.height()};
  const app::PointRect shown = app::canvas_picture_rect(available, frame, editor.preview_scale);
  painter->PushClipRect({available.x, available.y}, {available.x + available.width, available.y + available.height},
                        true);
  draw_preview_picture(painter, editor, shown);
  // The part of the picture inside the region senses clicks.
  const float left = std::max(shown.x, available.x);
  const float top = std::max(shown.y, available.y);
  const float right = std::min(shown.x + shown.width, available.x + available.width);
  const float bottom = std::min(shown.y + shown.height, available.y + available.height);
  if (right > left && bottom > top) {
    ImGui::SetCursorScreenPos({left, top});
    // The tools and the recorder drawn over the picture take their own
    // clicks: the picture lets them have the pointer.
    const bool clicked = ImGui::InvisibleButton("##preview-picture", {right - left, bottom - top},
                                                static_cast<int>(ImGuiButtonFlags_MouseButtonLeft) |
                                                    static_cast<int>(ImGuiButtonFlags_AllowItemOverlap));
    ImGui::SetItemAllowOverlap();
    if (clicked && !editor.crop_dialog) app::toggle_playback(editor);
  }
  direct_edits(editor, app::CanvasMapping{shown, static_cast<double>(frame.first), static_cast<double>(frame.second)});
  if (!editor.crop_dialog) {
    if (const auto zoom = app::canvas_zoom_indicator(editor.session.frame_state)) zoom_indicator(painter, shown, *zoom);
  }
  painter->PopClipRect();
}

}  // namespace

void editor_canvas(app::EditorState& editor, const app::PointRect& region, platform::Dialogs& dialogs) {
  ImGui::PushID("editor-canvas");
  ImGui::SetCursorScreenPos({region.x, region.y});
  crop_and_view_bar(editor);
  const float top = region.y + kRowHeight + kBelowRow;
  const app::PointRect available{region.x, top, region.width, std::max(region.y + region.height - top, 0.0f)};
  const app::PointRect laid_out =
      app::canvas_picture_rect(available, app::canvas_render_size(editor), editor.preview_scale);
  editor.canvas.shown_rows = laid_out.height * ImGui::GetIO().DisplayFramebufferScale.y;
  refresh_preview_picture(editor);
  app::decode_ahead_for_delete(editor);
  picture(editor, available);
  grow_window_once(editor, available.height);
  canvas_tool_bar(editor, available, dialogs);
  if (editor.voice_over_window_open || editor.voice_over_take) {
    voice_over_recorder_overlay(editor, available);
  } else {
    editor.voice_over_meter.reset();
    editor.meter_history.clear();
  }
  ImGui::PopID();
}

}  // namespace kr::studio
