#include "engine/subtitles.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "core/float_order.hpp"
#include "core/utf8.hpp"
#include "engine/caption_chars.hpp"

namespace kr::engine {

namespace {

// Characters between which CJK text puts no space.
bool is_cjk_spacing(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60);
}

// `value` in decimal with at least `width` digits.
void append_padded(std::string& out, std::uint64_t value, std::size_t width) {
  const std::string digits = std::to_string(value);
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
}

// `text` with every run of line breaks (LF, CR LF or CR, with only white
// space between them) made one line feed, and none at either end. In both
// file forms an empty line ends a cue, so what came after it would be read
// as a block of its own.
std::string without_blank_lines(std::string text) {
  if (text.find_first_of("\r\n") == std::string::npos) return text;
  std::string out;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    if (!core::trim_unicode_white_space(line).empty()) {
      if (!out.empty()) out += '\n';
      out += line;
    }
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
    at = end + 1;
  }
  return out;
}

void append_timing(std::string& out, const SubtitleCue& cue, char separator) {
  out += subtitle_time_text(cue.start_ms, separator);
  out += " --> ";
  out += subtitle_time_text(cue.end_ms, separator);
  out += '\n';
}

// The cues of one line: one per run of words whose starts lie in one segment.
void append_line_cues(const CaptionLine& line, const SegmentList& segments, std::vector<SubtitleCue>& cues) {
  std::optional<SubtitleCue> open;
  std::size_t open_segment = 0;
  for (const CaptionWord& word : line.words) {
    const std::optional<OutputPlacement> placed = timeline_output_placement(segments, word.start_ms);
    if (!placed) continue;  // the word's start was cut
    const std::optional<double> start = placed->output_ms;
    // fmin and fmax take the number where one side is not one.
    const double end = timeline_output_time(segments, std::fmin(word.end_ms, line.end_ms)).value_or(*start);
    // The segment that showed the start, not the one its output time falls
    // in: the two differ where the start rounds onto a cut.
    const std::size_t segment = placed->segment_index;
    if (open && open_segment == segment) {
      open->end_ms = std::fmax(open->end_ms, end);
      open->words.push_back(word.text);
      continue;
    }
    if (open) cues.push_back(std::move(*open));
    open = SubtitleCue{*start, std::fmax(*start, end), {word.text}};
    open_segment = segment;
  }
  if (!open) return;
  // The line's hold, as far as it is shown after the cue.
  const std::optional<double> held = timeline_output_time(segments, line.end_ms - 1);
  if (held && *held > open->end_ms) open->end_ms = *held;
  cues.push_back(std::move(*open));
}

}  // namespace

std::vector<SubtitleCue> subtitle_cues(std::span<const CaptionLine> lines, const SegmentList& segments) {
  std::vector<SubtitleCue> cues;
  if (segments.empty()) return cues;
  for (const CaptionLine& line : lines) append_line_cues(line, segments, cues);
  for (SubtitleCue& cue : cues) {
    if (cue.start_ms >= cue.end_ms) cue.end_ms = cue.start_ms + 1;
  }
  std::stable_sort(cues.begin(), cues.end(), [](const SubtitleCue& a, const SubtitleCue& b) {
    return core::float_total_less(a.start_ms, b.start_ms);
  });
  return cues;
}

std::string subtitles_srt(std::span<const CaptionLine> lines, const SegmentList& segments) {
  return srt_text(subtitle_cues(lines, segments));
}

std::string subtitles_vtt(std::span<const CaptionLine> lines, const SegmentList& segments) {
  return vtt_text(subtitle_cues(lines, segments));
}

std::string cue_text(const SubtitleCue& cue) {
  std::string text;
  for (std::size_t i = 0; i < cue.words.size(); ++i) {
    if (i > 0 && !(is_cjk_spacing(last_code_point(cue.words[i - 1])) &&
                   is_cjk_spacing(first_code_point(cue.words[i])))) {
      text += ' ';
    }
    text += cue.words[i];
  }
  return without_blank_lines(std::move(text));
}

std::string subtitle_time_text(double ms, char separator) {
  const double rounded = ms > 0 ? std::round(ms) : 0;  // NaN fails the test too
  // 2^64: the largest times saturate instead of overflowing the conversion.
  constexpr double kLimit = 18446744073709551616.0;
  const std::uint64_t m =
      rounded < kLimit ? static_cast<std::uint64_t>(rounded) : std::numeric_limits<std::uint64_t>::max();
  std::string out;
  append_padded(out, m / 3'600'000, 2);
  out += ':';
  append_padded(out, m / 60'000 % 60, 2);
  out += ':';
  append_padded(out, m / 1000 % 60, 2);
  out += separator;
  append_padded(out, m % 1000, 3);
  return out;
}

std::string srt_text(std::span<const SubtitleCue> cues) {
  std::string out;
  for (std::size_t i = 0; i < cues.size(); ++i) {
    out += std::to_string(i + 1);
    out += '\n';
    append_timing(out, cues[i], ',');
    out += cue_text(cues[i]);
    out += "\n\n";
  }
  return out;
}

std::string vtt_text(std::span<const SubtitleCue> cues) {
  std::string out = "WEBVTT\n\n";
  for (const SubtitleCue& cue : cues) {
    append_timing(out, cue, '.');
    out += cue_text(cue);
    out += "\n\n";
  }
  return out;
}

}  // namespace kr::engine
