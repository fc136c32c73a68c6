#include "app/sidebar/chapter_rules.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "audio/audio_player.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

void edit_chapter_title(EditorState& editor, std::string_view id, std::string title) {
  project::Project& project = editor.session.package.project;
  if (project.scenes.empty()) return;
  project::Scene& scene = project.scenes.front();
  std::vector<project::Chapter> chapters = project::read_scene_chapters(scene);
  const auto found = std::find_if(chapters.begin(), chapters.end(),
                                  [&](const project::Chapter& chapter) { return chapter.id == id; });
  if (found == chapters.end()) return;
  if (!editor.chapter_title_snapshot) editor.chapter_title_snapshot = project;
  found->title = std::move(title);
  project::write_scene_chapters(scene, std::move(chapters));
  note_in_place_edit(editor);
}

void commit_chapter_title_edit(EditorState& editor) {
  if (!editor.chapter_title_snapshot) return;
  project::Project before = std::move(*editor.chapter_title_snapshot);
  editor.chapter_title_snapshot.reset();
  commit_project_edit(editor, std::move(before));
}

void jump_to_chapter(EditorState& editor, std::string_view id, double output_ms) {
  editor.selected_chapter = std::string(id);
  editor.playing = false;
  editor.playback_tick_at.reset();
  const double end = editor.timeline_end_ms();
  editor.playhead_ms = std::isnan(output_ms) ? 0 : std::clamp(output_ms, 0.0, end);
  audio::player_seek(editor.audio, editor.playhead_ms, false);
}

std::string hidden_chapters_line(std::size_t hidden) {
  if (hidden == 0) return {};
  return fmt::format("{} more {} inside a cut and left out until that part is restored.", hidden,
                     hidden == 1 ? "chapter is" : "chapters are");
}

std::size_t chapter_text_rows(std::size_t chapters) { return std::min(chapters, kChapterTextMaxRows); }

}  // namespace kr::app
