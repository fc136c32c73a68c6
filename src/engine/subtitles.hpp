#pragma once
// Subtitle files: the caption lines as cues on the output timeline, written
// as SubRip (.srt) or WebVTT (.vtt) text. Nothing here reads or writes files
// or fails; the caller writes the returned UTF-8 text where the user chose.

#include <span>
#include <string>
#include <vector>

namespace kr::engine {

// One cue, in output time.
struct SubtitleCue {
  double start_ms = 0;
  double end_ms = 0;
  std::vector<std::string> words;  // the texts of the words it shows, in order
};

// The cue's words joined with one space, except that two words meet without
// one when the last character of the first and the first character of the
// second are both CJK (punctuation, kana, ideographs, compatibility
// ideographs, full-width forms).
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
