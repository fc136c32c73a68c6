#include "agent/items/narration_tools.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "agent/items/item_tools.hpp"
#include "agent/items/narration_voices.hpp"
#include "agent/tools/clock_text.hpp"
#include "agent/tools/inputs.hpp"
#include "core/utf8.hpp"
#include "engine/timeline.hpp"
#include "project/editing/voice_overs.hpp"
#include "project/timeline/voice_settings.hpp"

namespace kr::agent {
namespace {

constexpr double kSlowestGiven = 0.5;
constexpr double kFastestGiven = 2.0;
constexpr double kSlowestDefault = 0.7;
constexpr double kFastestDefault = 1.3;

// The reading speed: a given one as it is, else the project's (when finite)
// or 1, limited to 0.7..1.3; either must lie in 0.5..2.
TextResult<double> narration_speed(const ToolContext& context, std::optional<double> given) {
  double speed = 1;
  if (given) {
    speed = *given;
  } else {
    const std::optional<double> stored = context.project.config.audio.krNarrationSpeed;
    if (stored && std::isfinite(*stored)) speed = *stored;
    speed = std::clamp(speed, kSlowestDefault, kFastestDefault);
  }
  if (speed < kSlowestGiven || speed > kFastestGiven) {
    return fail(std::string("`speed` is 0.7\u20131.3 (1 = normal)"));
  }
  return speed;
}

// Seconds with one decimal.
std::string one_decimal_seconds(double ms) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", ms / 1000);
  return text;
}

core::Json narration_source(std::string_view text, std::string_view voice_id) {
  return core::Json{{"type", "kokoro"}, {"text", text}, {"voiceId", voice_id}};
}

// The result both tools answer, without its note.
core::Json narration_result(std::string_view id, double start_ms, double end_ms,
                            std::string_view voice_id,
                            const std::optional<std::string>& language) {
  return core::Json{{"id", id},
                    {"startMs", whole_ms_value(start_ms)},
                    {"endMs", whole_ms_value(end_ms)},
                    {"voice", voice_id},
                    {"language", language.value_or("en")}};
}

TextResult<NarrationTake> synthesize(const ToolContext& context, std::string_view text,
                                     std::string_view voice_id, double speed,
                                     const std::optional<std::string>& language) {
  KR_TRY_ASSIGN(AgentHost* const host, require_host(context));
  std::optional<std::string_view> code;
  if (language) code = *language;
  return host->host_synthesize_narration(text, voice_id, speed, code);
}

}  // namespace

project::VoiceOver new_narration_voice_over(const NarrationTake& take, double anchor_ms,
                                            std::string_view text, std::string_view voice_id) {
  project::VoiceOver voice_over = project::new_recorded_voice_over(take.file_name, anchor_ms, take.duration_ms);
  voice_over.source = narration_source(text, voice_id);
  return voice_over;
}

ToolAnswer add_narration_tool(ToolContext& context, const core::Json& input) {
  const auto given_text = input_text(input, "text");
  const std::string text(given_text ? core::trim_unicode_white_space(*given_text) : "");
  if (text.empty()) return fail(std::string("`text` is required"));
  KR_TRY_ASSIGN(const double start, input_required_f64(input, "start_ms"));
  const std::optional<std::string> requested = requested_narration_voice(context, input);
  KR_TRY_ASSIGN(const std::string voice_id, resolve_narration_voice(context, requested));
  KR_TRY_ASSIGN(const auto language, narration_language_from_input(context, input, voice_id));
  KR_TRY_ASSIGN(const auto given_speed, input_optional_f64(input, "speed"));
  KR_TRY_ASSIGN(const double speed, narration_speed(context, given_speed));

  project::Scene& scene = context.project.scenes.front();
  const engine::SegmentList segments = engine::timeline_segments(scene.slices);
  const double length = segments.output_length_ms();
  if (!(start >= 0 && start < length)) {
    return fail(format_clock_ms(start) + " is not on the timeline (it is " +
                format_clock_ms(length) + " long)");
  }
  const std::optional<double> anchor = engine::timeline_source_time(segments, start);
  if (!anchor) return fail(format_items_time_note(start));
  KR_TRY_ASSIGN(const NarrationTake take, synthesize(context, text, voice_id, speed, language));

  project::VoiceOver voice_over = new_narration_voice_over(take, *anchor, text, voice_id);
  const std::string id = voice_over.id;
  scene.voiceOvers.push_back(std::move(voice_over));
  const double end = start + take.duration_ms;
  core::Json result = narration_result(id, start, end, voice_id, language);
  if (end > length) {
    result["note"] = "The narration runs " + one_decimal_seconds(end - length) +
                     " s past the end of the video and is cut there; shorten the text, speed it "
                     "up, or start it earlier.";
  }
  return tool_edit(result, "Narration " + format_clock_ms(start) + " \u2013 " +
                               format_clock_ms(std::min(length, end)));
}

ToolAnswer update_narration_tool(ToolContext& context, const core::Json& input) {
  const auto given_id = input_text(input, "id");
  if (!given_id) return fail(std::string("`id` is required (a voice-over from get_project)"));
  const std::string id(*given_id);
  project::Scene& scene = context.project.scenes.front();
  const project::VoiceOver* found = first_with_id(scene.voiceOvers, id);
  if (!found) return fail("no voice-over " + id);
  const auto stored_voice = project::voice_over_tts_voice_id(*found);
  if (!stored_voice) {
    return fail(std::string(
        "that take was recorded with a microphone, not read by an AI voice; only narration "
        "takes can be read again"));
  }
  const std::string old_voice(*stored_voice);
  const auto stored_text = input_text(found->source, "text");
  const std::string old_text(stored_text ? *stored_text : "");
  const double anchor = found->sourceStartMs;

  const auto given_text = input_text(input, "text");
  const std::string new_text(given_text ? core::trim_unicode_white_space(*given_text) : "");
  const bool voice_given = input_text(input, "voice").has_value();
  KR_TRY_ASSIGN(const auto given_speed, input_optional_f64(input, "speed"));
  if (!voice_given && !given_speed && new_text.empty() && !core::json_member(input, "language")) {
    return fail(std::string("give the new text, voice, speed or language"));
  }
  std::string voice_id = old_voice;
  if (const auto requested = requested_narration_voice(context, input)) {
    KR_TRY_ASSIGN(voice_id, resolve_narration_voice(context, *requested));
  } else if (voice_given) {
    KR_TRY_ASSIGN(voice_id, resolve_narration_voice(context, std::nullopt));
  }
  KR_TRY_ASSIGN(const auto language, narration_language_from_input(context, input, voice_id));
  KR_TRY_ASSIGN(const double speed, narration_speed(context, given_speed));
  const std::string text = new_text.empty() ? old_text : new_text;
  if (text.empty()) return fail(std::string("this take has no text to read; give `text`"));
  KR_TRY_ASSIGN(const NarrationTake take, synthesize(context, text, voice_id, speed, language));

  project::VoiceOver* voice_over = first_with_id(scene.voiceOvers, id);
  if (!voice_over) return fail("no voice-over " + id);
  voice_over->fileName = take.file_name;
  voice_over->voiceoverDurationMs = take.duration_ms;
  voice_over->krFileOffsetMs = 0;
  voice_over->source = narration_source(text, voice_id);

  const engine::SegmentList segments = engine::timeline_segments(scene.slices);
  const double length = segments.output_length_ms();
  const double start = engine::timeline_output_time(segments, anchor).value_or(0);
  const double end = start + take.duration_ms;
  core::Json result = narration_result(id, start, end, voice_id, language);
  if (end > length) {
    result["note"] = "The narration now runs " + one_decimal_seconds(end - length) +
                     " s past the end of the video and is cut there.";
  }
  return tool_edit(result, "Narration at " + format_clock_ms(start) + " read again");
}

}  // namespace kr::agent
