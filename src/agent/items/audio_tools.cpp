#include "agent/items/audio_tools.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/items/item_tools.hpp"
#include "agent/items/music_tools.hpp"
#include "agent/items/stored_lists.hpp"
#include "agent/tools/inputs.hpp"
#include "engine/audio_lanes.hpp"
#include "engine/timeline.hpp"
#include "project/editing/audio_clips.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

constexpr double kLoudestVolume = 2;
constexpr double kLoudestMusic = 1;
constexpr double kSlowestClip = 0.25;
constexpr double kFastestClip = 16;
constexpr double kMostBoostDb = 24;
constexpr double kShortestMusicMs = 200;

// A number member raised to at least `lo`, or nothing when not given.
TextResult<std::optional<double>> at_least(const core::Json& input, std::string_view key,
                                           double lo) {
  KR_TRY_ASSIGN(const auto value, input_optional_f64(input, key));
  if (!value) return std::optional<double>();
  return std::optional<double>(std::max(*value, lo));
}

// What every kind of audio item reads, before the look-up.
struct CommonChange {
  std::optional<double> start_ms;
  std::optional<double> volume;  // clamped into 0..2
  std::optional<bool> muted;
};

// Changes the stored clip and rewrites its entry only: a long list of clips
// is neither read nor written whole for one of them.
ToolAnswer update_audio_clip(project::Scene& scene, StoredAudioClip stored,
                             const CommonChange& common, const core::Json& input) {
  KR_TRY_ASSIGN(const auto speed, input_clamped_f64(input, "speed", kSlowestClip, kFastestClip));
  KR_TRY_ASSIGN(const auto boost, input_clamped_f64(input, "boost_db", 0, kMostBoostDb));
  project::AudioClip& clip = stored.clip;
  if (common.start_ms) clip.outputStartMs = std::max(*common.start_ms, 0.0);
  if (common.volume) clip.volume = *common.volume;
  if (common.muted) clip.muted = *common.muted;
  if (speed) clip.speed = *speed;
  if (boost) clip.krBoostDb = *boost;
  store_audio_clip(scene, stored.index, clip);
  return tool_edit(core::Json{{"ok", true}}, "Changed an audio clip");
}

ToolAnswer update_voice_over(project::Scene& scene, project::VoiceOver& take,
                             const CommonChange& common, const core::Json& input) {
  std::optional<double> anchor;
  if (common.start_ms) {
    const engine::SegmentList segments = engine::timeline_segments(scene.slices);
    const double t = std::clamp(*common.start_ms, 0.0, segments.output_length_ms());
    anchor = engine::timeline_source_time(segments, t);
    if (!anchor) return fail(std::string("start is outside the video"));
  }
  // Read before anything is stored, so that a bad one leaves the take whole.
  KR_TRY_ASSIGN(const auto boost, input_clamped_f64(input, "boost_db", 0, kMostBoostDb));
  if (anchor) take.sourceStartMs = *anchor;
  if (common.volume) take.volume = *common.volume;
  if (const auto disabled = input_bool(input, "disabled")) {
    take.isDisabled = *disabled;
  } else if (common.muted) {
    take.isDisabled = *common.muted;
  }
  if (boost) take.krBoostDb = *boost;
  return tool_edit(core::Json{{"ok", true}}, "Changed a voice-over");
}

ToolAnswer update_music_part(project::Scene& scene, std::vector<project::MusicClip> parts,
                             std::size_t index, const CommonChange& common,
                             const core::Json& input) {
  KR_TRY_ASSIGN(const auto duration, at_least(input, "duration_ms", kShortestMusicMs));
  KR_TRY_ASSIGN(const auto fade_in, at_least(input, "fade_in_ms", 0));
  KR_TRY_ASSIGN(const auto fade_out, at_least(input, "fade_out_ms", 0));
  const auto track = input_text(input, "track");
  if (track) KR_TRY(check_music_track_name(*track));
  project::MusicClip& part = parts[index];
  if (common.start_ms) part.outputStartMs = std::max(*common.start_ms, 0.0);
  if (duration) part.durationMs = *duration;
  if (fade_in) part.fadeInMs = *fade_in;
  if (fade_out) part.fadeOutMs = *fade_out;
  if (common.volume) part.volume = std::min(*common.volume, kLoudestMusic);
  if (common.muted) part.muted = *common.muted;
  if (track) {
    part.fileName = std::string(*track);
    part.muted = false;
  }
  project::write_scene_music_clips(scene, std::move(parts));
  return tool_edit(core::Json{{"ok", true}}, "Changed the music");
}

}  // namespace

ToolAnswer set_audio_detached_tool(ToolContext& context, const core::Json& input) {
  const auto detached = input_bool(input, "detached");
  if (!detached) return fail(std::string("`detached` must be true or false"));
  project::Scene& scene = context.project.scenes.front();
  const bool now_detached = project::read_scene_audio_clips(scene).has_value();
  if (*detached == now_detached) {
    return tool_reading(core::Json{{"ok", true}, {"note", "already so"}},
                        *detached ? "Audio is already detached"
                                  : "Audio already follows the video");
  }
  if (!*detached) {
    project::write_scene_audio_clips(scene, std::nullopt);
    return tool_edit(core::Json{{"ok", true}}, "Relinked the audio to the video");
  }
  if (context.recorded_tracks.empty()) {
    return fail(std::string("this recording has no microphone or system audio"));
  }
  project::write_scene_audio_clips(
      scene, project::audio_clips_from_slices(scene, context.recorded_tracks));
  return tool_edit(core::Json{{"ok", true}, {"note", "call get_project for the audio clip ids"}},
                   "Detached the audio");
}

ToolAnswer update_audio_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const std::string id, input_required_text(input, "id"));
  CommonChange common;
  KR_TRY_ASSIGN(common.start_ms, input_optional_f64(input, "start_ms"));
  KR_TRY_ASSIGN(common.volume, input_clamped_f64(input, "volume", 0, kLoudestVolume));
  common.muted = input_bool(input, "muted");

  project::Project& project = context.project;
  project::Scene& scene = project.scenes.front();
  if (auto stored = find_stored_audio_clip(scene, id)) {
    return update_audio_clip(scene, std::move(*stored), common, input);
  }
  if (project::VoiceOver* take = first_with_id(scene.voiceOvers, id)) {
    return update_voice_over(scene, *take, common, input);
  }
  std::vector<project::MusicClip> parts =
      engine::project_music_clips(project, engine::timeline_segments(scene.slices));
  if (const project::MusicClip* part = first_with_id(parts, id)) {
    const auto index = static_cast<std::size_t>(part - parts.data());
    return update_music_part(scene, std::move(parts), index, common, input);
  }
  return fail("no audio clip, voice-over or music part " + id);
}

}  // namespace kr::agent
