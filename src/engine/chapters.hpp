#pragma once
// Chapters on the output timeline and the chapter list of a video
// description.
//
// A scene stores its chapters (`krChapters`) anchored in the recording: a
// source time, and the id of the title card slice when a chapter was set on
// one. Their places on the output timeline follow every cut, trim and speed
// change, so they are worked out here from the slices each time. The export
// restricts them to the exported range; the chapter text is what video sites
// read from a description, with the warnings the user sees before publishing.
//
// Pure functions; nothing fails. Times are milliseconds.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/captions.hpp"
#include "engine/timeline.hpp"
#include "project/document/scene.hpp"
#include "project/timeline/chapter.hpp"

namespace kr::engine {

// A chapter on the output timeline.
struct ChapterMark {
  std::string id;
  std::string title;  // as stored, untrimmed
  double output_ms = 0;
};

// The chapter lines of a description and the warnings about them, in the
// order they were found.
struct ChapterList {
  std::string text;
  std::vector<std::string> warnings;
};

// Video sites list chapters only when there are at least this many.
inline constexpr std::size_t kMinChapterCount = 3;
// ... and each lasts at least this long, in ms.
inline constexpr double kMinChapterMs = 10000;

// Where `chapter` sits on the output timeline: at the start of the first
// card slice whose id equals its `card` (dropped when that slice has no
// segment); without a card, or when no card slice has that id (a video slice
// of that id does not count), at the output time of its `sourceMs`, dropped
// when that time was cut. `segments` must be built from the scene's slices.
std::optional<ChapterMark> chapter_mark_of(const project::Scene& scene, const SegmentList& segments,
                                           const project::Chapter& chapter);

// The scene's placed chapters, sorted by output time (stable: equal times
// keep their stored order).
std::vector<ChapterMark> chapters_on_timeline(const project::Scene& scene,
                                              const SegmentList& segments);

// The marks (sorted) of the range [start_ms, end_ms), with times relative to
// its start. Marks at or after the end are left out; of the marks at or
// before the start only the last one stays, at 0; and the first mark kept is
// always moved to 0, so the range begins with a chapter whenever any mark
// lies before its end.
std::vector<ChapterMark> chapters_in_range(std::span<const ChapterMark> marks, double start_ms,
                                           double end_ms);

// The time of a chapter line: whole seconds of max(t, 0) (0 for NaN) as
// "MM:SS", or as "H:MM:SS" when the video lasts an hour or more.
std::string chapter_time_text(double t_ms, double video_length_ms);

// The chapter lines of marks (sorted, relative to the video's start) for a
// video of `video_length_ms`: one line per mark, its time (the first always
// at 0) and its trimmed title ("Untitled" when empty), joined with line
// feeds. Warns when there are no marks, when the first mark lies at 1 s or
// later, when there are fewer than 3 marks, and for each chapter shorter than
// 10 s.
ChapterList youtube_chapters(std::span<const ChapterMark> marks, double video_length_ms);

// The description followed by an empty line, "Chapters" and the chapter
// text, both trimmed; only the trimmed description when the chapter text is
// empty, and no empty line when the description is.
std::string append_chapters_block(std::string_view description, std::string_view chapters_text);

// The words (in source time) shown within [start_ms, end_ms) of the output
// timeline, in output order (stable), their trimmed texts joined with single
// spaces. Words whose start was cut or whose text is empty are skipped.
std::string range_transcript_text(std::span<const CaptionWord> words, const SegmentList& segments,
                                  double start_ms, double end_ms);

}  // namespace kr::engine
