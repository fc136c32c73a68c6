#include "agent/items/music_tools.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/items/item_tools.hpp"
#include "agent/tools/clock_text.hpp"
#include "agent/tools/inputs.hpp"
#include "core/id.hpp"
#include "engine/audio_lanes.hpp"
#include "engine/timeline.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

constexpr double kQuietMusic = 0.2;
constexpr double kMusicUnderVoice = 0.3;
constexpr double kShortestPartMs = 200;

// The music a track starts: below kQuietMusic it would be all but silent.
void raise_quiet_music(project::AudioConfig& audio) {
  if (audio.backgroundAudioVolume < kQuietMusic) audio.backgroundAudioVolume = kMusicUnderVoice;
}

// The text after the last "/" of a track, or the whole track.
std::string_view track_file_name(std::string_view track) {
  const std::size_t slash = track.rfind('/');
  return slash == std::string_view::npos ? track : track.substr(slash + 1);
}

}  // namespace

TextResult<void> check_music_track_name(std::string_view track) {
  bool path_like = track.starts_with('/') || track.starts_with('~') ||
                   track.find('\\') != std::string_view::npos ||
                   track.find('\0') != std::string_view::npos;
  for (std::size_t start = 0; !path_like && start <= track.size();) {
    const std::size_t slash = std::min(track.find('/', start), track.size());
    path_like = track.substr(start, slash - start) == "..";
    start = slash + 1;
  }
  if (path_like) {
    return fail(std::string("`track` must be a name from get_options music or a file in the project"));
  }
  return {};
}

ToolAnswer set_music_tool(ToolContext& context, const core::Json& input) {
  project::AudioConfig& audio = context.project.config.audio;
  project::Scene& scene = context.project.scenes.front();
  const core::Json* track_member = core::json_member(input, "track");
  if (track_member && track_member->is_null()) {
    audio.backgroundAudioFileName.reset();
    project::write_scene_music_clips(scene, std::nullopt);
    return tool_edit(core::Json{{"ok", true}}, "Removed the music");
  }
  const std::optional<std::string_view> track = input_text(input, "track");
  if (track) KR_TRY(check_music_track_name(*track));
  KR_TRY_ASSIGN(const auto volume, input_clamped_f64(input, "volume", 0, 1));
  const std::optional<bool> muted = input_bool(input, "muted");
  if (!track && !volume && !muted) return fail(std::string("give a track, volume or muted"));

  std::vector<std::string> notes;
  if (track) {
    audio.backgroundAudioFileName = std::string(*track);
    audio.muteBackgroundAudio = false;
    if (!core::json_member(input, "volume")) raise_quiet_music(audio);
    notes.push_back("Music: " + std::string(track_file_name(*track)));
  }
  if (volume) {
    audio.backgroundAudioVolume = *volume;
    notes.push_back("music volume " + std::to_string(std::llround(*volume * 100)) + "%");
  }
  if (muted) {
    audio.muteBackgroundAudio = *muted;
    notes.push_back(*muted ? "music muted" : "music on");
  }
  if (track) {
    if (auto parts = project::read_scene_music_clips(scene)) {
      for (project::MusicClip& part : *parts) part.fileName.reset();
      project::write_scene_music_clips(scene, std::move(parts));
    }
  }
  std::string summary;
  for (const std::string& note : notes) summary += (summary.empty() ? "" : ", ") + note;
  return tool_edit(core::Json{{"ok", true}}, std::move(summary));
}

ToolAnswer add_music_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const double start_ms, input_required_f64(input, "start_ms"));
  KR_TRY_ASSIGN(const double end_ms, input_required_f64(input, "end_ms"));
  project::Project& project = context.project;
  project::Scene& scene = project.scenes.front();
  const engine::SegmentList segments = engine::timeline_segments(scene.slices);
  const double length = segments.output_length_ms();
  const double start = std::clamp(start_ms, 0.0, length);
  const double end = std::clamp(end_ms, 0.0, length);
  if (end - start < kShortestPartMs) return fail(std::string("the range is too short for music"));
  const std::optional<std::string_view> track = input_text(input, "track");
  if (track) KR_TRY(check_music_track_name(*track));

  project::AudioConfig& audio = project.config.audio;
  if (!audio.backgroundAudioFileName && !track) {
    return fail(std::string("there is no music yet: give a track (get_options music)"));
  }

  project::MusicClip part;
  part.id = core::new_id();
  part.outputStartMs = start;
  part.durationMs = end - start;
  std::vector<project::MusicClip> parts;
  if (!audio.backgroundAudioFileName) {
    audio.backgroundAudioFileName = std::string(*track);
    raise_quiet_music(audio);
  } else {
    if (track) part.fileName = std::string(*track);
    parts = engine::project_music_clips(project, segments);
  }
  const std::string id = part.id;
  parts.push_back(std::move(part));
  project::write_scene_music_clips(scene, std::move(parts));
  return tool_edit(core::Json{{"id", id}},
                   "Music " + format_clock_ms(start) + " \u2013 " + format_clock_ms(end));
}

}  // namespace kr::agent
