#include "studio/layers/inline_title.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/layers/canvas_item_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/shell_paint.hpp"
#include "ui/progress.hpp"
#include "ui/text_edit.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

constexpr float kFieldInset = 6;
constexpr float kBoxFill = 0.92f;

ImU32 palette_colour(std::size_t entry) { return ui::to_imgui_u32(ui::current_palette()[entry]); }

bool ctrl_enter_pressed() { return enter_pressed() && ImGui::GetIO().KeyCtrl; }

// The lines of the text being edited, each as it is drawn: its bytes and
// how far right of the field's text start the title's alignment puts it.
struct AlignedLine {
  std::string_view text;
  std::size_t begin = 0;  // byte offset in the whole text
  float offset = 0;
};

// The toolkit's field lays every line out from its left edge; the field
// below draws the lines itself instead, each where the title's alignment
// puts it within `room` (left, centred or right), in the current font.
std::vector<AlignedLine> align_lines(std::string_view text, const std::string& align, float room) {
  const float share = align == "center" ? 0.5f : align == "right" ? 1.0f : 0.0f;
  std::vector<AlignedLine> lines;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    const std::string_view line = text.substr(begin, end - begin);
    const float width = ImGui::CalcTextSize(line.data(), line.data() + line.size()).x;
    lines.push_back({line, begin, std::max(room - width, 0.0f) * share});
    if (end == text.size()) break;
    begin = end + 1;
  }
  return lines;
}

// The byte offset of the `wide`-th character of UTF-8 `text` (the toolkit's
// field counts its cursor in characters).
std::size_t byte_of_character(std::string_view text, int wide) {
  std::size_t at = 0;
  for (int n = 0; n < wide && at < text.size(); ++n) {
    const auto lead = static_cast<unsigned char>(text[at]);
    at += lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  }
  return std::min(at, text.size());
}

// The line holding byte `at`.
std::size_t line_of(const std::vector<AlignedLine>& lines, std::size_t at) {
  std::size_t i = 0;
  while (i + 1 < lines.size() && lines[i + 1].begin <= at) ++i;
  return i;
}

// Draws the lines, the selection and the caret of the field `id` whose text
// starts at `origin`, in `colour`.
void paint_aligned_field(ImGuiID id, const std::vector<AlignedLine>& lines, ImVec2 origin, ImU32 colour,
                         const std::string& text) {
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const float line_height = ImGui::GetTextLineHeight();
  const auto x_at = [&](std::size_t byte) {
    const AlignedLine& line = lines[line_of(lines, byte)];
    const std::string_view before = std::string_view(text).substr(line.begin, byte - line.begin);
    return origin.x + line.offset + ImGui::CalcTextSize(before.data(), before.data() + before.size()).x;
  };
  const ImGuiInputTextState* state = ImGui::GetInputTextState(id);
  if (state != nullptr && state->HasSelection()) {
    const std::size_t from = byte_of_character(text, std::min(state->Stb.select_start, state->Stb.select_end));
    const std::size_t to = byte_of_character(text, std::max(state->Stb.select_start, state->Stb.select_end));
    for (std::size_t i = line_of(lines, from); i <= line_of(lines, to); ++i) {
      const std::size_t line_end = lines[i].begin + lines[i].text.size();
      const float y = origin.y + line_height * static_cast<float>(i);
      painter->AddRectFilled({x_at(std::max(from, lines[i].begin)), y}, {x_at(std::min(to, line_end)), y + line_height},
                             ImGui::GetColorU32(ImGuiCol_TextSelectedBg));
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const AlignedLine& line = lines[i];
    painter->AddText({origin.x + line.offset, origin.y + line_height * static_cast<float>(i)}, colour,
                     line.text.data(), line.text.data() + line.text.size());
  }
  if (state != nullptr && ImGui::GetActiveID() == id) {
    const std::size_t caret = byte_of_character(text, state->Stb.cursor);
    const float x = x_at(caret);
    const float y = origin.y + line_height * static_cast<float>(line_of(lines, caret));
    painter->AddLine({x, y}, {x, y + line_height}, colour, 1);
  }
}

}  // namespace

void inline_title_editor(app::EditorState& editor, const app::CanvasMapping& mapping) {
  if (!editor.inline_title) return;
  const std::optional<project::Clip> clip = app::inline_title_clip(editor);
  if (!clip) {
    app::end_inline_title(editor);
    return;
  }
  const auto& drawn_pixels = editor.session.tracks.item_rects.at(editor.inline_title->item_id);
  const app::PointRect drawn = mapping.pixels_to_points({drawn_pixels.x, drawn_pixels.y, drawn_pixels.w, drawn_pixels.h});
  const app::PointRect box = app::inline_title_box(drawn, mapping.picture);
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const ImVec2 min{box.x, box.y};
  const ImVec2 max{box.x + box.width, box.y + box.height};
  painter->AddRectFilled(min, max, ui::scaled_colour(palette_colour(ui::kWindowBackground), kBoxFill), 2);
  painter->AddRect({min.x - 0.75f, min.y - 0.75f}, {max.x + 0.75f, max.y + 0.75f}, palette_colour(ui::kAccent), 2, 0,
                   1.5f);

  // Escape ends the editing before the field sees it: the toolkit's field
  // would take back the typing since it got the focus.
  if (escape_pressed() || ctrl_enter_pressed()) {
    app::end_inline_title(editor);
    return;
  }
  app::InlineTitleEdit& edit = *editor.inline_title;
  const bool focus_was_requested = edit.focus_requested;
  const ImVec2 inner_min{min.x + kFieldInset, min.y + kFieldInset};
  const ImVec2 inner_size{std::max(box.width - 2 * kFieldInset, 1.0f), std::max(box.height - 2 * kFieldInset, 1.0f)};
  ImGui::SetCursorScreenPos(inner_min);
  ImGui::PushID("title-inline");
  ImGui::PushID(edit.item_id.c_str());
  ImGui::BeginChild("##box", inner_size, false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  const float points = app::inline_title_font_size(mapping.scale(), mapping.frame_height, clip->text->sizeRatio);
  bool changed = false;
  bool deactivated = false;
  {
    const ui::ScopedFontSize type(points);
    ImGui::PushStyleColor(ImGuiCol_Text, palette_colour(ui::kText));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    // The field takes the keyboard in the frame it opens; losing it later
    // (a click elsewhere) ends the editing.
    const ImGuiID field = ImGui::GetID("##text");
    if (!focus_was_requested) {
      take_keyboard_now(field);
      edit.focus_requested = true;
    }
    // The field takes the keys and the pointer with its own text hidden; the
    // pointer is moved by its line's offset for the field, so that a click
    // lands on the character drawn under it.
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const ImVec2 text_origin{ImGui::GetCursorScreenPos().x + padding.x, ImGui::GetCursorScreenPos().y + padding.y};
    const float room = box.width - 12 - 2 * padding.x;
    std::vector<AlignedLine> lines = align_lines(edit.text, clip->text->align, room);
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 pointer = io.MousePos;
    const float pointer_line = std::floor((pointer.y - text_origin.y) / ImGui::GetTextLineHeight());
    if (pointer_line >= 0 && pointer_line < static_cast<float>(lines.size())) {
      io.MousePos.x -= lines[static_cast<std::size_t>(pointer_line)].offset;
    }
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, IM_COL32(0, 0, 0, 0));
    changed = ui::input_text_multiline("##text", edit.text, {box.width - 12, inner_size.y});
    deactivated = ImGui::IsItemDeactivated();
    ImGui::PopStyleColor(2);
    io.MousePos = pointer;
    if (changed) lines = align_lines(edit.text, clip->text->align, room);
    paint_aligned_field(field, lines, text_origin, palette_colour(ui::kText), edit.text);
    ImGui::PopStyleColor(2);
  }
  ImGui::EndChild();
  ImGui::PopID();
  ImGui::PopID();

  if (changed) app::write_inline_title_text(editor, edit.text);
  if (focus_was_requested && deactivated) app::end_inline_title(editor);
}

}  // namespace kr::studio
