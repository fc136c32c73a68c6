#include "studio/timeline/chapters_lane.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "app/chapters/chapter_lane.hpp"
#include "app/timeline/lane_menu_actions.hpp"
#include "app/timeline/panel_frame.hpp"
#include "app/editor/editor_state.hpp"
#include "engine/chapters.hpp"
#include "ui/hit_area.hpp"
#include "ui/icons.hpp"
#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

constexpr float kPillHeight = 20;
constexpr float kTickBottom = 30;
constexpr float kTitlePoints = 12;

struct ChapterColours {
  ImU32 raised, border, text, muted, faint, accent, selected_fill;
};

ChapterColours chapter_colours() {
  const ui::Palette palette = ui::current_palette();
  const auto colour = [&](std::size_t entry) { return ui::to_imgui_u32(palette.colours[entry]); };
  const ImU32 accent = colour(ui::kAccent);
  return {colour(ui::kSurface3), colour(ui::kSurface4), colour(ui::kText),         colour(ui::kMutedText),
          colour(ui::kFaintText), accent,               ui::scaled_colour(accent, 0.35f)};
}

// The empty row's clicks.
void row_input(app::TimelineState& state, app::EditorState& editor, const LaneFrame& frame, const ui::HitResponse& row) {
  if (row.hovered) ImGui::SetTooltip("Double-click to add a chapter");
  if (!ImGui::IsMousePosValid()) return;
  const double time = frame.time_at(row.pointer.x);
  if (row.double_clicked) app::add_chapter_here(editor, time);
  // The toolkit reports a double click on its press; the release after it is
  // the pair's second click and does not seek.
  const bool second_of_pair = ImGui::GetIO().MouseClickedLastCount[ImGuiMouseButton_Left] >= 2;
  if ((row.clicked && !second_of_pair) || row.drag_started || row.dragging) frame.seek = time;
  if (row.secondary_clicked) {
    app::open_timeline_menu(state, {std::string(app::kChapterLaneMenu), "", std::nullopt}, time);
  }
}

void paint_pill(ImDrawList* painter, const LaneFrame& frame, float x, float w, float top, bool selected,
                std::string_view label, const ChapterColours& colours) {
  const ImVec2 min{x, top};
  const ImVec2 max{x + w, top + kPillHeight};
  painter->AddRectFilled(min, max, selected ? colours.selected_fill : colours.raised, 2);
  painter->AddRect({min.x + 0.5f, min.y + 0.5f}, {max.x - 0.5f, max.y - 0.5f}, selected ? colours.accent : colours.border,
                   2, ImDrawFlags_None, 1);
  painter->AddLine({x + 0.5f, top + kPillHeight}, {x + 0.5f, top + kTickBottom}, selected ? colours.accent : colours.faint, 1);
  ui::paint_icon(painter, {x + 5, top + 4}, {x + 17, top + 16}, ui::IconKind::ChapterFlag,
                 selected ? colours.accent : colours.muted);
  if (label.empty()) return;
  const ImVec4 clip{std::max(x + 1, frame.area.left), top + 1, std::min(x + w - 1, frame.area.right),
                    top + kPillHeight - 1};
  const ui::FontAtSize font = ui::font_at_size(kTitlePoints);
  painter->AddText(font.font, font.size, {x + 20, top + kPillHeight / 2 - font.size / 2}, colours.text, label.data(),
                   label.data() + label.size(), 0, &clip);
}

// One pill's input: select, seek, drag and menu.
void pill_input(app::TimelineState& state, app::EditorState& editor, const LaneFrame& frame,
                const engine::ChapterMark& chapter, float x, std::string_view label, double total_ms,
                const ui::HitResponse& pill) {
  ui::request_grab_cursor_for(pill);
  if (pill.hovered) {
    ImGui::SetTooltip("%s  %s\nDrag to move it", std::string(label).c_str(),
                      engine::chapter_time_text(chapter.output_ms, total_ms).c_str());
  }
  if (!ImGui::IsMousePosValid()) return;
  if (pill.clicked || pill.drag_started) app::rename_chapter_in_sidebar(editor, chapter.id);
  if (pill.clicked) frame.seek = chapter.output_ms;
  if (pill.drag_started) app::begin_chapter_drag(state, editor);
  // Moves only while the button is held: the frame that lets go has already
  // committed the drag.
  if (pill.dragging && state.chapter_drag_snapshot && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    const float to_x = x + ImGui::GetIO().MouseDelta.x;
    const double t = app::output_ms_from_axis(frame.axis, app::axis_ms_at_x(frame.scale, to_x));
    frame.seek = app::drag_chapter_to(editor, chapter.id, t);
  }
  if (pill.drag_stopped) app::end_chapter_drag(state, editor);
  if (pill.secondary_clicked) {
    app::open_timeline_menu(state, {std::string(app::kChapterMarkerMenu), chapter.id, std::nullopt},
                            frame.time_at(pill.pointer.x));
  }
}

}  // namespace

void chapters_lane_ui(app::TimelineState& state, app::EditorState& editor, const LaneFrame& frame, float top) {
  // A pill dragged past the view's edge is no longer drawn and never sees
  // its drag stop: the lane ends the drag as soon as the button is up.
  if (state.chapter_drag_snapshot && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) app::end_chapter_drag(state, editor);
  const ui::HitResponse row = ui::hit_area(ImGui::GetID("chapters-lane"), {frame.area.left, top},
                                           {frame.area.right, top + kChaptersLaneHeight});
  row_input(state, editor, frame, row);
  const project::Project& project = editor.session.package.project;
  if (project.scenes.empty()) return;
  const ChapterColours colours = chapter_colours();
  const std::vector<engine::ChapterMark> chapters =
      engine::chapters_on_timeline(project.scenes.front(), editor.session.segments);
  const double total_ms = editor.timeline_end_ms();
  const std::optional<std::string> selected = editor.selected_chapter;
  frame.painter->PushClipRect({frame.area.left, frame.area.top}, {frame.area.right, frame.area.bottom}, true);
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    const engine::ChapterMark& chapter = chapters[i];
    const auto x_of = [&](double t) { return app::timeline_time_to_x(frame.scale, frame.axis, t).first; };
    const float x = x_of(chapter.output_ms);
    const float next_x =
        i + 1 < chapters.size() ? x_of(chapters[i + 1].output_ms) : std::numeric_limits<float>::infinity();
    const std::string_view label = app::chapter_pill_label(chapter.title);
    const float w = app::chapter_pill_width(ui::text_width(label, kTitlePoints), x, next_x);
    if (x > frame.area.right || x + w < frame.area.left) continue;
    paint_pill(frame.painter, frame, x, w, top, selected == chapter.id, label, colours);
    ImGui::PushID("chapter");
    const ImGuiID id = ImGui::GetID(chapter.id.data(), chapter.id.data() + chapter.id.size());
    ImGui::PopID();
    const ui::HitResponse pill = ui::hit_area(id, {x, top}, {x + w, top + kPillHeight});
    pill_input(state, editor, frame, chapter, x, label, total_ms, pill);
  }
  frame.painter->PopClipRect();
}

}  // namespace kr::studio
