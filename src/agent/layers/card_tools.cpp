#include "agent/layers/card_tools.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "agent/bridge/value_lists.hpp"
#include "agent/layers/layer_inputs.hpp"
#include "agent/tools/clock_text.hpp"
#include "agent/tools/inputs.hpp"
#include "core/utf8.hpp"
#include "engine/timeline.hpp"
#include "engine/title_cards.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using core::Json;

constexpr double kDefaultCardMs = 3000;
constexpr double kMinCardMs = 500;
constexpr double kMaxCardMs = 10000;
constexpr std::string_view kDefaultCardBackground = "#0f1220";

// How close a time must be to a cut to name it.
constexpr double kCutSearchMs = 50;

constexpr double kDefaultTransitionMs = 500;
constexpr double kMinTransitionMs = 100;
constexpr double kMaxTransitionMs = 2000;

constexpr std::array<std::string_view, 4> kTransitionKinds = {"crossfade", "fade-black", "blur",
                                                              "none"};

// A whole number written without a fraction, for messages.
std::string whole_number_text(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

// The segment of the slice at `slice_index`; null when it has none.
const engine::Segment* segment_of_slice(const engine::SegmentList& segments,
                                        std::size_t slice_index) {
  for (const engine::Segment& segment : segments) {
    if (segment.slice_index == slice_index) return &segment;
  }
  return nullptr;
}

// Sets the subtitle of the title clip `title_id`, when it has a text style.
void set_title_subtitle(project::Scene& scene, std::string_view title_id, std::string subtitle) {
  std::vector<project::Track> tracks = project::read_scene_tracks(scene);
  for (project::Track& track : tracks) {
    for (project::Clip& clip : track.clips) {
      if (clip.id != title_id) continue;
      if (!clip.text) return;
      clip.text->subtitle = std::move(subtitle);
      project::write_scene_tracks(scene, std::move(tracks));
      return;
    }
  }
}

// The clip index of set_transition's `index`: a JSON integer that is not
// negative; anything else (2.0, -1, a text) counts as not given.
std::optional<std::uint64_t> whole_clip_index(const Json& input) {
  const Json* index = core::json_member(input, "index");
  if (index == nullptr || !index->is_number_integer()) return std::nullopt;
  if (index->is_number_unsigned()) return index->get<std::uint64_t>();
  const std::int64_t value = index->get<std::int64_t>();
  if (value < 0) return std::nullopt;
  return static_cast<std::uint64_t>(value);
}

}  // namespace

ToolAnswer add_title_card_tool(ToolContext& context, const Json& input) {
  const auto content = input_text(input, "content");
  if (!content || core::trim_unicode_white_space(*content).empty()) {
    return fail(std::string("`content` is required"));
  }
  project::Scene& scene = context.project.scenes.front();
  const std::size_t clip_count = scene.slices.size();
  KR_TRY_ASSIGN(const auto index, input_optional_f64(input, "index"));
  const double at = index.value_or(0);
  if (at != std::floor(at) || at < 0 || at > static_cast<double>(clip_count)) {
    const std::string count = std::to_string(clip_count);
    return fail("index must be a clip index from 0 to " + count +
                " (the card goes before that clip; " + count + " = at the end)");
  }
  KR_TRY_ASSIGN(const auto duration, input_optional_f64(input, "duration_ms"));
  const double duration_ms = duration.value_or(kDefaultCardMs);
  if (duration_ms < kMinCardMs || duration_ms > kMaxCardMs) {
    return fail(std::string("a title card lasts 0.5\u201310 s"));
  }
  KR_TRY_ASSIGN(auto background, input_optional_color(input, "background"));

  const auto card_index = static_cast<std::size_t>(at);
  const std::string title_id =
      engine::insert_title_card(scene, card_index, std::string(*content), duration_ms);
  scene.slices[card_index].krCard->background =
      background ? std::move(*background) : std::string(kDefaultCardBackground);
  if (const auto subtitle = input_text(input, "subtitle")) {
    set_title_subtitle(scene, title_id, std::string(*subtitle));
  }
  Json result = Json::object();
  result["index"] = card_index;
  result["title_id"] = title_id;
  return tool_edit(result, "Added a title card");
}

ToolAnswer remove_title_card_tool(ToolContext& context, const Json& input) {
  KR_TRY_ASSIGN(const double index, input_required_f64(input, "index"));
  project::Scene& scene = context.project.scenes.front();
  const double clip = std::max(std::trunc(index), 0.0);
  const bool in_list = clip < static_cast<double>(scene.slices.size());
  const auto titles =
      in_list ? engine::remove_card_with_items(scene, static_cast<std::size_t>(clip)) : std::nullopt;
  if (!titles) return fail("clip " + whole_number_text(clip) + " is not a title card");
  Json result = Json::object();
  result["ok"] = true;
  result["removed_titles"] = json_array_from_strings(*titles);
  return tool_edit(result, "Removed a title card");
}

ToolAnswer set_transition_tool(ToolContext& context, const Json& input) {
  KR_TRY_ASSIGN(const auto kind, input_optional_str(input, "kind", kTransitionKinds));
  if (!kind) return fail(std::string("`kind` is required"));
  project::Scene& scene = context.project.scenes.front();
  const engine::SegmentList segments = engine::timeline_segments(scene.slices);
  const std::optional<std::uint64_t> index = whole_clip_index(input);
  KR_TRY_ASSIGN(const auto at_ms, input_optional_f64(input, "at_ms"));

  std::uint64_t clip = 0;
  if (index) {
    clip = *index;
  } else if (!at_ms) {
    return fail(std::string("give the clip `index` or the cut's `at_ms`"));
  } else {
    const auto cut = std::find_if(segments.begin(), segments.end(), [&](const engine::Segment& s) {
      return std::abs(s.output_start_ms - *at_ms) <= kCutSearchMs;
    });
    if (cut == segments.end()) return fail(format_layers_time_note(*at_ms));
    clip = cut->slice_index;
  }
  const std::size_t clip_count = scene.slices.size();
  if (clip >= clip_count) {
    return fail("there is no clip " + std::to_string(clip) + " (the video has " +
                std::to_string(clip_count) + ")");
  }
  project::Slice& slice = scene.slices[static_cast<std::size_t>(clip)];
  Json result = Json::object();
  result["ok"] = true;
  if (*kind == "none") {
    slice.krTransition.reset();
    return tool_edit(result, "Hard cut into clip " + std::to_string(clip));
  }
  if (clip == 0 && *kind != "fade-black") {
    return fail(std::string(
        "the first clip has nothing before it: only fade-black (fade in from black) works there"));
  }
  KR_TRY_ASSIGN(const auto duration, input_optional_f64(input, "duration_ms"));
  const double duration_ms =
      std::clamp(duration.value_or(kDefaultTransitionMs), kMinTransitionMs, kMaxTransitionMs);
  slice.krTransition = project::Transition{std::string(*kind), duration_ms};

  std::string summary(*kind);
  std::replace(summary.begin(), summary.end(), '-', ' ');
  const engine::Segment* segment = segment_of_slice(segments, static_cast<std::size_t>(clip));
  summary += " at " + format_clock_ms(segment ? segment->output_start_ms : 0);
  return tool_edit(result, std::move(summary));
}

}  // namespace kr::agent
