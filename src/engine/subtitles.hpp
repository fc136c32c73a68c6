#pragma once
// Subtitle files: the caption lines as cues on the output timeline, written
// as SubRip (.srt) or WebVTT (.vtt) text. Nothing here reads or writes files
// or fails; the caller writes the returned UTF-8 text where the user chose.

#include <span>
#include <string>
#include <vector>

#include "engine/captions.hpp"
#include "engine/timeline.hpp"

namespace kr::engine {

// One cue, in output time.
struct SubtitleCue {
  double start_ms = 0;
  double end_ms = 0;
  std::vector<std::string> words;  // the texts of the words it shows, in order
};

// The caption lines (in source time) as cues on the output timeline of
// `segments`, sorted by start with a stable sort (slices may show parts of the
// recording out of order or twice, and WebVTT wants cues in order).
//
// A cue never spans two lines: each run of a line's words whose starts are
// shown in one segment becomes a cue, so a line that straddles a cut gives one
// cue per kept run, and words whose start was cut are dropped. A cue lasts from
// its first word's start to the latest end of its words (each clipped to the
// line's end); the last cue of a line lasts until the line's held end where
// that is shown later. A cue of no length is made 1 ms long.
std::vector<SubtitleCue> subtitle_cues(std::span<const CaptionLine> lines, const SegmentList& segments);

// The SubRip and WebVTT texts of the cues of `lines`.
std::string subtitles_srt(std::span<const CaptionLine> lines, const SegmentList& segments);
std::string subtitles_vtt(std::span<const CaptionLine> lines, const SegmentList& segments);

// The cue's words joined with one space, except that two words meet without
// one when the last character of the first and the first character of the
// second are both CJK (punctuation, kana, ideographs, compatibility
// ideographs, full-width forms). The text never holds an empty line, which
// would end the cue in a subtitle file: each run of line breaks (with only
// white space between them) becomes one line feed.
std::string cue_text(const SubtitleCue& cue);

// `ms` as a subtitle time "HH:MM:SS<separator>mmm", rounded to whole
// milliseconds (halves away from zero); negative times and times that are
// not a number are 0. Hours take as many digits as they need.
std::string subtitle_time_text(double ms, char separator);

// The SubRip text of `cues`, in the order given: numbered blocks
// "N\nstart --> end\ntext\n\n" with "," before the milliseconds; empty
// without cues.
std::string srt_text(std::span<const SubtitleCue> cues);

// The WebVTT text of `cues`, in the order given: "WEBVTT\n\n", then a block
// "start --> end\ntext\n\n" per cue with "." before the milliseconds.
std::string vtt_text(std::span<const SubtitleCue> cues);

}  // namespace kr::engine
