#include "studio/new_project_screen.hpp"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "core/utf8.hpp"
#include "recording/loom_lookup.hpp"
#include "studio/shell_paint.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {
namespace {

constexpr float kImportWidth = 96;
constexpr float kRowHeight = 36;

ImGuiID link_memory_id() { return ImHashStr("kestrova-new-project-link"); }

}  // namespace

NewProjectLayout new_project_layout(ImVec2 origin, ImVec2 size) {
  NewProjectLayout l;
  const float cx = origin.x + size.x * 0.5f;
  const float cy = origin.y + size.y * 0.5f;
  const float frame_width = std::min(size.x - 120, 640.0f);
  const float frame_height = std::min(size.y - 120, 440.0f);
  l.frame_min = {cx - frame_width * 0.5f, cy - frame_height * 0.5f};
  l.frame_max = {cx + frame_width * 0.5f, cy + frame_height * 0.5f};
  l.y0 = cy - 141;
  l.row_width = std::min(frame_width - 48, 400.0f);
  l.row_x = cx - l.row_width * 0.5f;
  l.button_width = (l.row_width - 8) * 0.5f;
  l.choose_at = {l.row_x, l.y0 + 124};
  l.back_at = {l.row_x + l.button_width + 8, l.y0 + 124};
  l.separator_y = l.y0 + 190 + 7;
  l.field_at = {l.row_x, l.y0 + 220};
  l.field_width = l.row_width - 104;
  l.import_at = {l.row_x + l.row_width - kImportWidth, l.y0 + 220};
  l.hint_top = l.y0 + 266;
  return l;
}

std::vector<std::pair<ImVec2, ImVec2>> dash_segments(ImVec2 from, ImVec2 to, float dash, float gap) {
  std::vector<std::pair<ImVec2, ImVec2>> dashes;
  const float dx = to.x - from.x;
  const float dy = to.y - from.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0) || !(dash > 0) || gap < 0) return dashes;
  const ImVec2 unit{dx / length, dy / length};
  for (float at = 0; at < length; at += dash + gap) {
    const float end = std::min(at + dash, length);
    dashes.emplace_back(ImVec2{from.x + unit.x * at, from.y + unit.y * at},
                        ImVec2{from.x + unit.x * end, from.y + unit.y * end});
  }
  return dashes;
}

void paint_dashed_rect(ImDrawList* painter, ImVec2 min, ImVec2 max, ImU32 colour, float width, float dash, float gap) {
  const ImVec2 corners[] = {min, {max.x, min.y}, max, {min.x, max.y}, min};
  for (int edge = 0; edge < 4; ++edge) {
    for (const auto& [a, b] : dash_segments(corners[edge], corners[edge + 1], dash, gap)) {
      painter->PathLineTo(a);
      painter->PathLineTo(b);
      painter->PathStroke(colour, 0, width);
    }
  }
}

bool loom_link_parses(std::string_view link) { return recording::parse_loom_share_link(link).has_value(); }

LinkHint loom_link_hint(std::string_view link) {
  if (!core::trim_unicode_white_space(link).empty() && !loom_link_parses(link)) {
    return {"That is not a Loom video link. Copy it from Share in Loom.", true};
  }
  return {"Public Loom videos only. Their camera bubble stays in the picture.", false};
}

void place_in_rect(float x, float y, float width, float height, const std::function<void(ImVec2 size)>& draw) {
  ImGui::SetCursorScreenPos({x, y});
  ImGui::PushID(static_cast<int>(std::lround(x * 7 + y * 131)));
  ImGui::BeginChild("##placed", {width, height}, false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
  draw({width, height});
  ImGui::EndChild();
  ImGui::PopID();
}

void choose_video_button(app::NewProjectAnswer& answer, ImVec2 size) {
  if (ui::primary_button("Choose a video…", size).clicked) answer = app::new_project_answer::Choose{};
}

void back_to_projects_button(app::NewProjectAnswer& answer, ImVec2 size) {
  if (ui::secondary_button("Back to projects", size).clicked) answer = app::new_project_answer::Back{};
}

void loom_link_field(float width, std::string& link, bool& submit) {
  ImGui::BeginChild("##link-field", {width, kRowHeight}, false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
  const ui::Response field = ui::text_field(link, "loom.com/share/…");
  ImGui::EndChild();
  if (field.lost_focus && enter_pressed()) submit = true;
}

ui::Response import_button(bool enabled, ImVec2 size) {
  ImGui::BeginDisabled(!enabled);
  const ui::Response response = ui::secondary_button("Import", size);
  ImGui::EndDisabled();
  return response;
}

void loom_import_button(bool enabled, bool& submit, ImVec2 size) {
  const ui::Response response = import_button(enabled, size);
  ui::detail::attach_hover_text(response, "Download the Loom video and make a project of it");
  if (response.clicked) submit = true;
}

app::NewProjectAnswer draw_new_project_screen(app::App& app, app::Frame& frame) {
  (void)app;
  (void)frame;
  app::NewProjectAnswer answer = app::new_project_answer::None{};
  const ImGuiViewport* screen = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(screen->Pos);
  ImGui::SetNextWindowSize(screen->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  ImGui::Begin("##new-project", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground);
  ImGui::PopStyleVar(3);
  const NewProjectLayout l = new_project_layout(screen->Pos, screen->Size);
  const float cx = screen->Pos.x + screen->Size.x * 0.5f;
  ImDrawList* painter = ImGui::GetWindowDrawList();
  painter->AddRectFilled(screen->Pos, {screen->Pos.x + screen->Size.x, screen->Pos.y + screen->Size.y},
                         palette_u32(ui::kWindowBackground));
  paint_dashed_rect(painter, l.frame_min, l.frame_max, palette_u32(ui::kSurface4), 1.5f, 8, 6);

  ImVec2 icon_min;
  ImVec2 icon_max;
  ui::icon_square({cx, l.y0 + 17}, 34, icon_min, icon_max);
  ui::paint_icon(painter, icon_min, icon_max, ui::IconKind::Plus, palette_u32(ui::kMutedText));
  paint_text_centred(painter, "Drop a screencast or video here", 18, palette_u32(ui::kText), {cx, l.y0 + 63});
  paint_text_centred(painter, "A .mov, .mp4 or .m4v becomes a new project you can edit", 13,
                     palette_u32(ui::kMutedText), {cx, l.y0 + 92});

  place_in_rect(l.choose_at.x, l.choose_at.y, l.button_width, kRowHeight,
                [&](ImVec2 size) { choose_video_button(answer, size); });
  place_in_rect(l.back_at.x, l.back_at.y, l.button_width, kRowHeight,
                [&](ImVec2 size) { back_to_projects_button(answer, size); });

  const char* const separator = "or import from Loom";
  const float separator_half = ui::text_width(separator, 12.5f) * 0.5f + 10;
  paint_text_centred(painter, separator, 12.5f, palette_u32(ui::kMutedText), {cx, l.separator_y});
  const float line_y = std::round(l.separator_y) + 0.5f;
  painter->AddLine({l.row_x, line_y}, {cx - separator_half, line_y}, palette_u32(ui::kSurface4), 1);
  painter->AddLine({cx + separator_half, line_y}, {l.row_x + l.row_width, line_y}, palette_u32(ui::kSurface4), 1);

  // The link row: the field and "Import", enabled by the text as the frame
  // found it.
  // The field edits the stored text in place: the toolkit knows the field by
  // the text's address, which has to stay the same from frame to frame.
  std::string* stored = ui::find_memory<std::string>(link_memory_id());
  if (stored == nullptr) stored = &ui::store_memory(link_memory_id(), std::string());
  std::string& link = *stored;
  const bool enabled = loom_link_parses(link);
  bool submit = false;
  place_in_rect(l.field_at.x, l.field_at.y, l.field_width, kRowHeight,
                [&](ImVec2 size) { loom_link_field(size.x, link, submit); });
  place_in_rect(l.import_at.x, l.import_at.y, kImportWidth, kRowHeight,
                [&](ImVec2 size) { loom_import_button(enabled, submit, size); });

  const LinkHint hint = loom_link_hint(link);
  const float hint_height = ui::text_size(hint.text, 12).y;
  paint_text_centred(painter, hint.text, 12, palette_u32(hint.error ? ui::kError : ui::kFaintText),
                     {cx, l.hint_top + hint_height * 0.5f});

  if (submit && loom_link_parses(link)) {
    answer = app::new_project_answer::Import{std::string(core::trim_unicode_white_space(link))};
    link.clear();
  }
  ImGui::End();
  return answer;
}

}  // namespace kr::studio
