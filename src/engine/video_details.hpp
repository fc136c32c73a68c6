#pragma once
// The title, description and tags offered for publishing an exported video,
// and the text of the details side file written beside it.
//
// The agent service normally writes the details; when it is not used or
// fails, `local_video_details` makes them without a model from the project's
// name, the spoken text of the exported range and its chapters.
//
// Pure functions; nothing fails. Character counts and limits count Unicode
// scalar values; texts are UTF-8.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kr::engine {

// What the export gathers about the exported range.
struct DetailsSource {
  std::string name;                         // the project's name
  std::string transcript;                   // the spoken text of the range
  std::vector<std::string> chapter_titles;  // the trimmed titles of its chapters
  std::string chapters_text;                // its chapter lines
};

struct VideoDetails {
  std::string title;
  std::string description;
  std::vector<std::string> tags;  // at most 12
  bool from_model = false;        // written by the agent service
};

inline constexpr std::size_t kMaxVideoTags = 12;
// The description is made of whole sentences up to this many characters.
inline constexpr std::size_t kDescriptionChars = 280;
// A returned title longer than this is cut at a word.
inline constexpr std::size_t kMaxTitleChars = 100;

// The lower-case words never used as tags, sorted by bytes.
std::span<const std::string_view> stop_words();

// The keyword candidates of `text` in text order: runs of Unicode
// alphanumeric characters and "'", "-", "+", "#", stripped of "-" and "'" at
// both ends and lower-cased (full mapping); kept when they have at least 3
// characters, are no stop word and are not all ASCII digits.
std::vector<std::string> keyword_words(std::string_view text);

// Details made without a model:
// - title: the trimmed name, or "Untitled";
// - description: the spoken text with its white space collapsed, whole when
//   it has at most 280 characters, else its first sentence and as many
//   following sentences as fit in 280 characters (a first sentence of more
//   than 320 characters is cut at a word within 280 and ends with "…"),
//   followed by the chapter block (`append_chapters_block`);
// - tags: the keyword candidates of the name, then of each chapter title,
//   then the transcript's words of at least 4 characters said at least 3
//   times, most frequent first (ties: first said first); no repeats, at most
//   12.
VideoDetails local_video_details(const DetailsSource& source);

// A title returned by the agent service, tidied: white space collapsed,
// straight and curly double quotes stripped from both ends, trimmed; a title
// of more than 100 characters is cut to 99 at the last space in them and
// ends with "…".
std::string tidy_video_title(std::string_view title);

// The side file: "Title\n<title>\n\nDescription\n<description>\n", both
// trimmed, then "\nTags\n<tags joined by ", ">\n" when there are tags.
std::string format_video_details(const VideoDetails& details);

}  // namespace kr::engine
