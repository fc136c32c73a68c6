#include "agent/tools/readings.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

#include "agent/tools/clock_text.hpp"
#include "agent/tools/dispatch.hpp"
#include "agent/tools/inputs.hpp"
#include "agent/tools/json_text.hpp"
#include "agent/tools/ranges.hpp"
#include "engine/timeline.hpp"

namespace kr::agent {
namespace {

// The shortest gap between two kept words that counts as a pause.
constexpr double kShortestPauseMs = 700;
// At most this many clicks go into an activity result.
constexpr std::size_t kMostClicks = 300;
// At most this many times are looked at by view_frames.
constexpr std::size_t kMostFrames = 8;

constexpr std::string_view kNoTranscriptNote =
    "No transcript. The user can transcribe the recording in the Captions panel.";
constexpr std::string_view kNoInputLogNote =
    "No mouse or keyboard log for this recording (an imported video or an iPhone recording). "
    "Use get_motion and view_frames to find what happens when.";

// A result time: whole milliseconds, halves away from zero, as
// whole_ms_value gives them; null when not finite. A whole number is its own
// tenth, so the writer's integer path writes it (thousands per call).
JsonText& whole_ms(JsonText& out, double ms) { return out.tenths(std::round(ms) + 0.0); }

// A word on the timeline: where its start shows, and 0.5 ms after where the
// time half a millisecond before its end shows.
struct PlacedWord {
  double start_ms = 0;
  double end_ms = 0;
};

std::optional<PlacedWord> place_word(const engine::SegmentList& segments,
                                     const TranscriptWord& word) {
  const auto start = engine::timeline_output_time(segments, word.start_ms);
  if (!start) return std::nullopt;
  const double probe = std::max(word.end_ms - 0.5, word.start_ms);
  const auto end = engine::timeline_output_time(segments, probe);
  if (!end) return std::nullopt;
  return PlacedWord{*start, *end + 0.5};
}

// Where a section of source time shows, when it shows and reaches into the
// window.
std::optional<OutputRange> shown_in_window(const SourceRangeIndex& index, double start_ms,
                                           double end_ms, const TimeWindow& window) {
  const auto shown = index.find(start_ms, end_ms);
  if (!shown || !(shown->end_ms > window.start_ms) || !(shown->start_ms < window.end_ms)) {
    return std::nullopt;
  }
  return shown;
}

bool has_activity(const std::optional<ActivitySections>& activity) {
  return activity &&
         !(activity->typing.empty() && activity->clicks.empty() && activity->idle.empty());
}

}  // namespace

ToolOutput read_transcript_tool(const ToolContext& context, const TimeWindow& window) {
  if (context.transcript_words.empty()) {
    return tool_reading(core::Json{{"words", core::Json::array()}, {"note", kNoTranscriptNote}},
                        "No transcript yet");
  }
  const engine::SegmentList segments = first_scene_segments(context.project);
  JsonText out;
  out.reserve(context.transcript_words.size() * 32);
  out.begin_object().key("words").begin_array();
  std::vector<OutputRange> pauses;
  std::optional<double> last_end;
  std::size_t kept = 0;
  for (const TranscriptWord& word : context.transcript_words) {
    const auto placed = place_word(segments, word);
    if (!placed) continue;
    if (window.start_ms > placed->end_ms || placed->start_ms > window.end_ms) continue;
    if (last_end && placed->start_ms - *last_end >= kShortestPauseMs) {
      pauses.push_back({*last_end, placed->start_ms});
    }
    out.begin_array();
    whole_ms(out, placed->start_ms);
    whole_ms(out, std::max(placed->end_ms, placed->start_ms));
    out.string(word.text).end_array();
    last_end = placed->end_ms;
    ++kept;
  }
  out.end_array().key("pauses").begin_array();
  for (const OutputRange& pause : pauses) {
    out.begin_array();
    whole_ms(out, pause.start_ms);
    whole_ms(out, pause.end_ms);
    out.end_array();
  }
  out.end_array().end_object();
  return ToolOutput{out.take(),
                    "Read the transcript (" + std::to_string(kept) + " words)",
                    {},
                    false};
}

ToolAnswer get_transcript_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const TimeWindow window, read_time_window(input));
  return read_transcript_tool(context, window);
}

ToolAnswer get_activity_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const TimeWindow window, read_time_window(input));
  if (!has_activity(context.activity)) {
    return tool_reading(core::Json{{"note", kNoInputLogNote}}, "No input log");
  }
  const ActivitySections& activity = *context.activity;
  const engine::SegmentList segments = first_scene_segments(context.project);
  const SourceRangeIndex index(segments);

  JsonText out;
  out.begin_object().key("typing").begin_array();
  std::size_t typing = 0;
  for (const TypingSection& section : activity.typing) {
    const auto shown = shown_in_window(index, section.start_ms, section.end_ms, window);
    if (!shown) continue;
    out.begin_array();
    whole_ms(out, shown->start_ms);
    whole_ms(out, shown->end_ms);
    out.count(section.keys).end_array();
    ++typing;
  }
  out.end_array().key("clicks").begin_array();
  std::size_t clicks = 0;
  for (const double click : activity.clicks) {
    if (clicks == kMostClicks) break;
    const auto at = engine::timeline_output_time(segments, click);
    if (!at || !(window.start_ms < *at && *at < window.end_ms)) continue;
    whole_ms(out, *at);
    ++clicks;
  }
  out.end_array().key("idle").begin_array();
  std::size_t idle = 0;
  for (const IdleSection& section : activity.idle) {
    const auto shown = shown_in_window(index, section.start_ms, section.end_ms, window);
    if (!shown) continue;
    out.begin_array();
    whole_ms(out, shown->start_ms);
    whole_ms(out, shown->end_ms);
    out.end_array();
    ++idle;
  }
  out.end_array().end_object();
  return ToolOutput{out.take(),
                    "Read the activity (" + std::to_string(typing) + " typing, " +
                        std::to_string(idle) + " idle)",
                    {},
                    false};
}

ToolAnswer get_motion_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const TimeWindow window, read_time_window(input));
  const engine::SegmentList segments = first_scene_segments(context.project);
  KR_TRY_ASSIGN(AgentHost* host, require_host(context));
  KR_TRY_ASSIGN(const std::vector<MotionSection> spans, host->host_read_motion_frames());
  core::Json sections = core::Json::array();
  for (const MotionSection& span : spans) {
    if (auto listed = motion_section_json(span, segments, window)) {
      sections.push_back(std::move(*listed));
    }
  }
  const std::size_t count = sections.size();
  return tool_reading(core::Json{{"sections", std::move(sections)}},
                      "Measured motion (" + std::to_string(count) + " sections)");
}

std::vector<double> collect_frame_times(std::span<const core::Json> items) {
  std::vector<double> times;
  for (const core::Json& item : items) {
    if (times.size() == kMostFrames) break;
    if (const auto number = json_finite_number(item)) times.push_back(*number);
  }
  return times;
}

ToolAnswer view_frames_tool(ToolContext& context, const core::Json& input) {
  const core::Json* at = core::json_member(input, "at_ms");
  const auto* list = at ? at->get_ptr<const core::Json::array_t*>() : nullptr;
  const std::vector<double> times =
      list ? collect_frame_times(*list) : std::vector<double>{};
  if (times.empty()) return fail("`at_ms` needs at least one time");
  const engine::SegmentList segments = first_scene_segments(context.project);
  KR_TRY_ASSIGN(const std::vector<double> source_times,
                collect_source_times(times, segments, segments.output_length_ms()));
  KR_TRY_ASSIGN(AgentHost* host, require_host(context));
  KR_TRY_ASSIGN(std::vector<JpegImage> stills, host->host_grab_stills(source_times));
  ToolOutput output = tool_reading(
      core::Json{{"frames", format_clock_list(times)},
                 {"note", "The images follow, in the same order."}},
      "Looked at " + std::to_string(stills.size()) + " frames");
  output.images = std::move(stills);
  return output;
}

}  // namespace kr::agent
