#pragma once
// The editor's chapter commands: adding a chapter at a point of the edited
// video, titled from what is said there, and removing one by its id.
//
// Chapters live in the first scene's chapter list, anchored in source time
// (and on a title card by the card's id) so that they stay with the
// recording when clips are cut, trimmed or sped up. Both commands run on the
// GUI thread, record one undo step and end with the after-edit refresh; they
// show no notice.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/captions.hpp"

namespace kr::app {

struct EditorState;

// How far around a chapter's source time its title's words are looked for:
// words starting from 200 ms before it up to (not including) 8 s after it.
inline constexpr double kChapterWordsBeforeMs = 200;
inline constexpr double kChapterWordsAfterMs = 8000;
// The most words a title takes.
inline constexpr std::size_t kChapterTitleWords = 5;

// The title of chapter number `number` at source time `source_ms`: the first
// five of `words` (walked in order) that start within the window around it,
// each trimmed of white space, joined by single spaces, every trailing
// , . ! : ; ? (and the spaces between such words) stripped and an ASCII
// first letter made upper-case; words of punctuation alone leave an empty
// title. "Chapter <number>" when no word is in the window or
// there is no source time.
std::string chapter_title(std::span<const engine::CaptionWord> words, std::optional<double> source_ms,
                          std::size_t number);

// Adds a chapter at output time `output_ms`, first brought into
// [0, max(timeline end - 1, 0)] (0 without segments; a time that is no
// number counts as 0). Its `sourceMs` and `card` are the time's anchor
// (`engine::card_at_time`), its title `chapter_title` over the session's
// caption words with the number of chapters plus one. One undo step, the
// chapter appended to the first scene's list (not sorted), the after-edit
// refresh; then it is the selected chapter, every other selection cleared,
// and the sidebar shows its Chapters section. Never refused, also where a chapter already is.
void add_chapter_at_time(EditorState& editor, double output_ms);

}  // namespace kr::app
