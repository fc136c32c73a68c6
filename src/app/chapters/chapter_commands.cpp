#include "app/chapters/chapter_commands.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/id.hpp"
#include "core/utf8.hpp"
#include "engine/timeline.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {

// Stripped from a title's end. The space (the joins' only white space) goes
// too, so that words of punctuation alone leave no title behind.
constexpr std::string_view kTrailingPunctuation = ",.!:;? ";


// `output_ms` within [0, max(end - 1, 0)]; 0 when it is no number.
double clamp_to_timeline(double output_ms, double end_ms) {
  const double limit = std::max(end_ms - 1, 0.0);
  if (!(output_ms > 0)) return 0;
  return std::min(output_ms, limit);
}

std::string numbered_title(std::size_t number) { return "Chapter " + std::to_string(number); }

}  // namespace

std::string chapter_title(std::span<const engine::CaptionWord> words, std::optional<double> source_ms,
                          std::size_t number) {
  if (!source_ms) return numbered_title(number);
  const double from = *source_ms - kChapterWordsBeforeMs;
  const double to = *source_ms + kChapterWordsAfterMs;
  std::string title;
  std::size_t kept = 0;
  for (const engine::CaptionWord& word : words) {
    if (!(word.start_ms >= from && word.start_ms < to)) continue;
    if (kept > 0) title += ' ';
    title += core::trim_unicode_white_space(word.text);
    if (++kept == kChapterTitleWords) break;
  }
  if (kept == 0) return numbered_title(number);
  while (!title.empty() && kTrailingPunctuation.find(title.back()) != std::string_view::npos) title.pop_back();
  const unsigned char first = title.empty() ? 0 : static_cast<unsigned char>(title.front());
  if (first >= 'a' && first <= 'z') title.front() = static_cast<char>(first - 'a' + 'A');
  return title;
}

void add_chapter_at_time(EditorState& editor, double output_ms) {
  const engine::SegmentList& segments = editor.session.segments;
  const double t = clamp_to_timeline(output_ms, segments.output_length_ms());
  engine::TimeAnchor anchor = engine::card_at_time(*first_scene(editor), segments, t);
  std::vector<project::Chapter> chapters = project::read_scene_chapters(*first_scene(editor));
  project::Chapter chapter;
  chapter.id = core::new_id();
  chapter.title = chapter_title(editor.session.captions.words, engine::timeline_source_time(segments, t),
                                chapters.size() + 1);
  chapter.sourceMs = anchor.source_ms;
  chapter.card = std::move(anchor.card);
  const std::string id = chapter.id;
  chapters.push_back(std::move(chapter));
  undoable_edit(editor, [&] { project::write_scene_chapters(*first_scene(editor), std::move(chapters)); });
  // The new chapter is the one selection, whichever route added it: the
  // timeline keeps a chapter selected only alone.
  clear_item_selection(editor);
  editor.selected_chapter = id;
  editor.sidebar_open = true;
  editor.sidebar_section = SidebarSection::Chapters;
}

}  // namespace kr::app
