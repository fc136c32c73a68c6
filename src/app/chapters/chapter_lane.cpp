#include "app/chapters/chapter_lane.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"
#include "engine/timeline.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::app {

std::string_view chapter_pill_label(std::string_view title) {
  const bool blank = std::all_of(title.begin(), title.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  });
  return blank ? std::string_view("Untitled") : title;
}

float chapter_pill_width(float label_width, float x, float next_x) {
  constexpr float kLabelRoom = 24;
  constexpr float kWidest = 180;
  constexpr float kNarrowest = 20;
  constexpr float kGap = 2;
  return std::min(std::min(label_width + kLabelRoom, kWidest), std::max(next_x - x - kGap, kNarrowest));
}

void begin_chapter_drag(TimelineState& state, const EditorState& editor) {
  state.chapter_drag_snapshot = editor.session.package.project;
}

double drag_chapter_to(EditorState& editor, std::string_view id, double output_ms) {
  const engine::SegmentList& segments = editor.session.segments;
  const double end = segments.output_length_ms();
  project::Project& project = editor.session.package.project;
  if (!project.scenes.empty()) {
    project::Scene& scene = project.scenes.front();
    const engine::TimeAnchor anchor =
        engine::card_at_time(scene, segments, std::clamp(output_ms, 0.0, std::max(end - 1, 0.0)));
    std::vector<project::Chapter> chapters = project::read_scene_chapters(scene);
    const auto chapter = std::find_if(chapters.begin(), chapters.end(), [&](const auto& c) { return c.id == id; });
    if (chapter != chapters.end()) {
      chapter->sourceMs = anchor.source_ms;
      chapter->card = anchor.card;
      project::write_scene_chapters(scene, std::move(chapters));
      note_in_place_edit(editor);
    }
  }
  return std::clamp(output_ms, 0.0, end);
}

void end_chapter_drag(TimelineState& state, EditorState& editor) {
  commit_drag(editor, state.chapter_drag_snapshot);
}

}  // namespace kr::app
