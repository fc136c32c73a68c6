#include "engine/chapters.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/float_order.hpp"
#include "core/utf8.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::engine {

namespace {

constexpr double kHourMs = 3'600'000;
// Whole seconds beyond this are written as this; no video is that long.
constexpr double kMaxSeconds = 1e15;

void append_two_digits(std::string& out, std::uint64_t value) {
  if (value < 10) out += '0';
  out += std::to_string(value);
}

// “title”, as stored.
std::string in_quotes(std::string_view title) {
  std::string out = "\u201C";
  out.append(title);
  out += "\u201D";
  return out;
}

bool by_output_time(const ChapterMark& a, const ChapterMark& b) {
  return core::float_total_less(a.output_ms, b.output_ms);
}

}  // namespace

std::optional<ChapterMark> chapter_mark_of(const project::Scene& scene, const SegmentList& segments,
                                           const project::Chapter& chapter) {
  std::optional<double> time;
  if (chapter.card) {
    const auto card = std::find_if(scene.slices.begin(), scene.slices.end(), [&](const project::Slice& s) {
      return s.krCard && s.id == *chapter.card;
    });
    if (card != scene.slices.end()) {
      const auto index = static_cast<std::size_t>(card - scene.slices.begin());
      if (index >= segments.size()) return std::nullopt;
      time = segments[index].output_start_ms;
    }
  }
  if (!time) time = timeline_output_time(segments, chapter.sourceMs);
  if (!time) return std::nullopt;
  return ChapterMark{chapter.id, chapter.title, *time};
}

std::vector<ChapterMark> chapters_on_timeline(const project::Scene& scene,
                                              const SegmentList& segments) {
  std::vector<ChapterMark> marks;
  for (const project::Chapter& chapter : project::read_scene_chapters(scene)) {
    if (auto mark = chapter_mark_of(scene, segments, chapter)) marks.push_back(std::move(*mark));
  }
  std::stable_sort(marks.begin(), marks.end(), by_output_time);
  return marks;
}

std::vector<ChapterMark> chapters_in_range(std::span<const ChapterMark> marks, double start_ms,
                                           double end_ms) {
  std::vector<ChapterMark> kept;
  for (const ChapterMark& mark : marks) {
    if (!(mark.output_ms < end_ms)) continue;
    const double relative = mark.output_ms - start_ms;
    const double t = relative > 0 ? relative : 0;
    // Of the marks at or before the start, only the last one stays.
    if (t == 0) kept.clear();
    kept.push_back(ChapterMark{mark.id, mark.title, t});
  }
  if (!kept.empty()) kept.front().output_ms = 0;
  return kept;
}

std::string chapter_time_text(double t_ms, double video_length_ms) {
  const double whole = t_ms > 0 ? std::min(std::floor(t_ms / 1000), kMaxSeconds) : 0;
  const auto seconds = static_cast<std::uint64_t>(whole);
  std::string out;
  if (video_length_ms >= kHourMs) {
    out += std::to_string(seconds / 3600);
    out += ':';
    append_two_digits(out, seconds / 60 % 60);
  } else {
    append_two_digits(out, seconds / 60);
  }
  out += ':';
  append_two_digits(out, seconds % 60);
  return out;
}

ChapterList youtube_chapters(std::span<const ChapterMark> marks, double video_length_ms) {
  ChapterList list;
  if (marks.empty()) {
    list.warnings.push_back("There are no chapters yet.");
    return list;
  }
  const ChapterMark& first = marks.front();
  if (first.output_ms >= 1000) {
    list.warnings.push_back("YouTube starts the first chapter at 0:00, so " + in_quotes(first.title) +
                            " is listed there instead of " +
                            chapter_time_text(first.output_ms, video_length_ms) + ".");
  }
  if (marks.size() < kMinChapterCount) {
    list.warnings.push_back("YouTube shows chapters only when there are at least " +
                            std::to_string(kMinChapterCount) + ".");
  }
  for (std::size_t k = 0; k < marks.size(); ++k) {
    const double written = k == 0 ? 0 : marks[k].output_ms;
    const double next = k + 1 < marks.size() ? marks[k + 1].output_ms : video_length_ms;
    if (next - written < kMinChapterMs) {
      list.warnings.push_back(in_quotes(marks[k].title) +
                              " is shorter than 10 s; YouTube needs every chapter to be at least "
                              "that long.");
    }
    const std::string_view title = core::trim_unicode_white_space(marks[k].title);
    if (k > 0) list.text += '\n';
    list.text += chapter_time_text(written, video_length_ms);
    list.text += ' ';
    list.text.append(title.empty() ? std::string_view("Untitled") : title);
  }
  return list;
}

std::string append_chapters_block(std::string_view description, std::string_view chapters_text) {
  const std::string_view text = core::trim_unicode_white_space(description);
  const std::string_view chapters = core::trim_unicode_white_space(chapters_text);
  if (chapters.empty()) return std::string(text);
  std::string out;
  if (!text.empty()) {
    out.append(text);
    out += "\n\n";
  }
  out += "Chapters\n";
  out.append(chapters);
  return out;
}

std::string range_transcript_text(std::span<const CaptionWord> words, const SegmentList& segments,
                                  double start_ms, double end_ms) {
  std::vector<std::pair<double, std::string_view>> kept;
  for (const CaptionWord& word : words) {
    const auto time = timeline_output_time(segments, word.start_ms);
    if (!time || !(start_ms <= *time && *time < end_ms)) continue;
    const std::string_view text = core::trim_unicode_white_space(word.text);
    if (!text.empty()) kept.emplace_back(*time, text);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
    return core::float_total_less(a.first, b.first);
  });
  std::string out;
  for (const auto& [time, text] : kept) {
    if (!out.empty()) out += ' ';
    out.append(text);
  }
  return out;
}

}  // namespace kr::engine
