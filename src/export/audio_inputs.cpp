#include "export/audio_inputs.hpp"

#include <cmath>
#include <map>

#include "core/files.hpp"
#include "core/log.hpp"
#include "engine/audio_lanes.hpp"
#include "media/audio.hpp"
#include "media/numbers.hpp"
#include "project/editing/music_clips.hpp"
#include "session/session_queries.hpp"

namespace kr::export_ {

namespace fs = std::filesystem;

namespace {

const std::shared_ptr<spdlog::logger>& log() {
  static const auto logger = core::logger("kr_export::audio");
  return logger;
}

// Clips and takes this short or shorter are not worth an input, in ms.
constexpr double kShortestInputMs = 1;

bool is_existing_regular_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(fs::status(path, error));
}

void add_recorded_audio(const session::EditSession& session, const project::Scene& scene,
                        std::vector<media::AudioInput>& inputs) {
  const auto& microphone = session.sources.microphone_pieces;
  const auto& system_audio = session.sources.system_audio_pieces;
  std::vector<project::AudioTrackKind> tracks;
  if (!microphone.empty()) tracks.push_back(project::AudioTrackKind::Microphone);
  if (!system_audio.empty()) tracks.push_back(project::AudioTrackKind::SystemAudio);
  if (tracks.empty()) return;

  const project::AudioConfig& audio = session.package.project.config.audio;
  for (const engine::AudioClipPlacement& clip : engine::scene_audio_clips(scene, tracks, audio)) {
    if (clip.muted || !(clip.volume > 0) || !(clip.output_end_ms - clip.output_start_ms > kShortestInputMs))
      continue;
    const bool is_microphone = clip.track == project::AudioTrackKind::Microphone;
    const auto& pieces = is_microphone ? microphone : system_audio;
    const std::optional<std::string> filter = is_microphone
                                                  ? media::voice_enhance_filter(audio.microphoneAudioPreset, clip.boost_db)
                                                  : boost_filter(clip.boost_db);
    const double speed = clip.speed > 0 ? clip.speed : 1;
    // Each session's file plays the part of the clip that lies in its own
    // stretch of source time, read from the file's own time and delayed to
    // where that part falls on the output.
    for (const session::AudioPiece& piece : pieces) {
      const double from = std::max(clip.source_start_ms, piece.start_ms);
      const double to = std::min(clip.source_end_ms, piece.end_ms);
      if (!(to - from > kShortestInputMs)) continue;
      media::AudioInput input;
      input.path = piece.file;
      input.start_ms = from - piece.start_ms;
      input.end_ms = to - piece.start_ms;
      input.filter = filter;
      input.volume = clip.volume;
      input.delay_ms = clip.output_start_ms + (from - clip.source_start_ms) / speed;
      input.speed = clip.speed;
      input.origin = media::InputOrigin::OwnRecording;
      inputs.push_back(std::move(input));
    }
  }
}

void add_voice_overs(const session::EditSession& session, const project::Scene& scene,
                     std::vector<media::AudioInput>& inputs) {
  const std::string& preset = session.package.project.config.audio.microphoneAudioPreset;
  for (const engine::VoiceOverPlacement& take : engine::voice_over_placements(scene, session.segments)) {
    if (take.disabled || !(take.volume > 0)) continue;
    const auto path = session::voice_over_file_path(session, take.file_name);
    if (!path) {
      log()->warn("The voice-over take {} names the file \"{}\", which is outside the package's voice-over folder; "
                  "it is left out of the export.",
                  take.id, take.file_name);
      continue;
    }
    if (!is_existing_regular_file(*path)) continue;
    media::AudioInput input;
    input.path = *path;
    input.start_ms = take.file_offset_ms;
    input.end_ms = take.file_offset_ms + (take.output_end_ms - take.output_start_ms);
    input.filter = media::voice_enhance_filter(preset, take.boost_db);
    input.volume = take.volume;
    input.delay_ms = take.output_start_ms;
    inputs.push_back(std::move(input));
  }
}

// The length of a music file in ms, when its probe gives one above 0.
std::optional<double> music_file_length(const MusicProbe& probe, const fs::path& path) {
  auto info = probe(path);
  if (!info) {
    log()->info("The music file {} could not be probed ({}); it plays from its start.", path.string(),
                info.error().display());
    return std::nullopt;
  }
  const auto length = media::media_duration_ms(*info);
  if (!length || !std::isfinite(*length) || !(*length > 0)) return std::nullopt;
  return length;
}

void add_music(const session::EditSession& session, const MusicProbe& probe,
               std::vector<media::AudioInput>& inputs) {
  const project::Project& project = session.package.project;
  const project::AudioConfig& audio = project.config.audio;
  const std::vector<project::MusicClip> clips = engine::project_music_clips(project, session.segments);
  const std::vector<project::MusicFades> fades = project::music_clip_fades(clips);
  const double video_end = session.segments.output_length_ms();
  // One probe per file in one call: clips on the same file share the answer.
  std::map<fs::path, std::optional<double>> lengths;

  for (std::size_t i = 0; i < clips.size(); ++i) {
    const project::MusicClip& clip = clips[i];
    double volume = clip.volume.value_or(audio.backgroundAudioVolume);
    if (clip.muted || audio.muteBackgroundAudio) volume = 0;
    if (!(volume > 0)) continue;

    const std::optional<std::string>& name = clip.fileName ? clip.fileName : audio.backgroundAudioFileName;
    if (!name) continue;
    // A music name may carry folders, but never one that leaves the assets.
    if (!core::join_confined_relative("assets", *name)) {
      log()->warn("The music clip {} names the file \"{}\", which is outside the package; it is left out of the "
                  "export.",
                  clip.id, *name);
      continue;
    }
    const auto path = session::package_asset_path(session, *name);
    if (!path) continue;

    double length = std::min(clip.durationMs, video_end - clip.outputStartMs);
    if (std::isnan(length)) length = clip.durationMs;
    if (!(length > kShortestInputMs)) continue;

    auto known = lengths.find(*path);
    if (known == lengths.end()) known = lengths.emplace(*path, music_file_length(probe, *path)).first;
    double start = 0;
    if (const std::optional<double>& file_length = known->second) {
      start = std::fmod(clip.fileOffsetMs, *file_length);
      if (start < 0) start += *file_length;
    }

    media::AudioInput input;
    input.path = *path;
    if (start > 0) input.start_ms = start;
    input.filter = music_filter(length, fades[i].in, fades[i].out);
    input.volume = volume;
    input.delay_ms = clip.outputStartMs;
    input.looping = true;
    inputs.push_back(std::move(input));
  }
}

}  // namespace

std::optional<std::string> boost_filter(double boost_db) { return media::voice_enhance_filter({}, boost_db); }

std::string music_filter(double length_ms, double fade_in_ms, double fade_out_ms) {
  std::string filter = "atrim=duration=" + media::seconds_text(length_ms);
  if (fade_in_ms > 0) filter += ",afade=t=in:st=0:d=" + media::seconds_text(fade_in_ms);
  if (fade_out_ms > 0)
    filter += ",afade=t=out:st=" + media::seconds_text(std::max(length_ms - fade_out_ms, 0.0)) +
              ":d=" + media::seconds_text(fade_out_ms);
  return filter;
}

std::vector<media::AudioInput> export_audio_inputs(const session::EditSession& session, const MusicProbe& probe) {
  std::vector<media::AudioInput> inputs;
  const auto& scenes = session.package.project.scenes;
  if (!scenes.empty()) {
    add_recorded_audio(session, scenes.front(), inputs);
    add_voice_overs(session, scenes.front(), inputs);
  }
  add_music(session, probe, inputs);
  return inputs;
}

std::vector<media::AudioInput> export_audio_inputs(const session::EditSession& session) {
  return export_audio_inputs(session, [](const fs::path& path) { return media::probe_media(path); });
}

}  // namespace kr::export_
