#include "studio/audio_player.hpp"

#include <cmath>
#include <limits>

#include "project/editing/music_clips.hpp"
#include "session/edit_session.hpp"
#include "session/session_queries.hpp"
#include "studio/audio_decoders.hpp"

namespace kr::studio {

double playback_frames_ms(std::uint64_t frames) {
  return static_cast<double>(frames) * 1000.0 / kPlaybackRate;
}

std::uint64_t playback_ms_frames(double ms) {
  const double frames = std::round(ms * kPlaybackRate / 1000.0);
  if (!(frames > 0)) return 0;
  if (frames >= 0x1p64) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(frames);
}

void AudioPlayer::seek(double ms) {
  position_frames = playback_ms_frames(ms);
  play_anchor.reset();
}

bool AudioPlayer::holds_decoded_audio() const {
  return !tracks.empty() || !music_cache.empty() || !voice_over_cache.empty();
}

AudioProjectView audio_project_view(const session::EditSession& session) {
  AudioProjectView view;
  view.project = &session.package.project;
  view.segments = &session.segments;
  view.microphone_pieces = session.sources.microphone_pieces;
  view.system_audio_pieces = session.sources.system_audio_pieces;
  view.package_path = session.package.path;
  view.voice_over_path = [&session](std::string_view name) { return session::voice_over_file_path(session, name); };
  view.music_path = [&session](std::string_view name) { return session::package_asset_path(session, name); };
  return view;
}

std::vector<AudioTrackKind> requested_track_kinds(const AudioProjectView& view) {
  std::vector<AudioTrackKind> kinds;
  if (!view.microphone_pieces.empty()) kinds.push_back(AudioTrackKind::Microphone);
  if (!view.system_audio_pieces.empty()) kinds.push_back(AudioTrackKind::SystemAudio);
  return kinds;
}

namespace {

std::vector<PlayerVoiceOver> keyed_voice_overs(std::vector<engine::VoiceOverPlacement> placements) {
  std::vector<PlayerVoiceOver> keyed;
  keyed.reserve(placements.size());
  for (auto& placement : placements) {
    std::string key = voice_over_key(placement.file_name, placement.boost_db);
    keyed.push_back(PlayerVoiceOver{std::move(placement), std::move(key)});
  }
  return keyed;
}

std::vector<MusicPlacement> music_placements(const AudioProjectView& view) {
  const auto& audio = view.project->config.audio;
  auto clips = engine::project_music_clips(*view.project, *view.segments);
  const auto fades = project::music_clip_fades(clips);
  std::vector<MusicPlacement> placements;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    auto& clip = clips[i];
    std::optional<std::string> file = clip.fileName ? clip.fileName : audio.backgroundAudioFileName;
    if (!file) continue;
    MusicPlacement placement;
    placement.file_name = std::move(*file);
    placement.fade_in_ms = fades[i].in;
    placement.fade_out_ms = fades[i].out;
    const bool silent = clip.muted || audio.muteBackgroundAudio;
    placement.gain = silent ? 0.0f : static_cast<float>(clip.volume.value_or(audio.backgroundAudioVolume));
    placement.clip = std::move(clip);
    placements.push_back(std::move(placement));
  }
  return placements;
}

}  // namespace

void audio_sync_with_project(EditorAudio& audio, const AudioProjectView& view) {
  if (view.project->scenes.empty()) return;  // an open package always has a scene
  const project::Scene& scene = view.project->scenes.front();
  auto clips = engine::scene_audio_clips(scene, requested_track_kinds(view), view.project->config.audio);
  auto voice_overs = keyed_voice_overs(engine::voice_over_placements(scene, *view.segments));
  auto music = music_placements(view);
  const double duration = view.segments->output_length_ms();
  {
    std::lock_guard lock(audio.player->mutex);
    AudioPlayer& player = audio.player->state;
    player.clips.swap(clips);
    player.voice_overs.swap(voice_overs);
    player.music.swap(music);
    player.duration_ms = duration;
  }
  // The old lists are freed here, outside the lock.
  audio_spawn_loader(audio, view);
  audio_decode_voice_overs(audio, view);
}

void audio_sync_with_project(EditorAudio& audio, const session::EditSession& session) {
  audio_sync_with_project(audio, audio_project_view(session));
}

std::optional<double> audio_clip_duration_ms(const AudioPlayer& player, std::string_view file_name) {
  for (auto it = player.voice_over_cache.lower_bound(file_name); it != player.voice_over_cache.end(); ++it) {
    const std::string_view key = it->first;
    if (!key.starts_with(file_name)) break;  // keys beginning with the name sort together
    if (key.size() != file_name.size() && key[file_name.size()] != '@') continue;
    const DecodedAudio& decoded = it->second;
    if (decoded.sample_rate == 0) return std::nullopt;
    const std::size_t count = decoded.samples ? decoded.samples->size() : 0;
    const std::size_t frames = count / std::max<std::size_t>(decoded.channels, 1);
    return static_cast<double>(frames) * 1000.0 / decoded.sample_rate;
  }
  return std::nullopt;
}

std::optional<double> audio_clip_duration_ms(SharedAudioPlayer& player, std::string_view file_name) {
  std::lock_guard lock(player.mutex);
  return audio_clip_duration_ms(player.state, file_name);
}

double player_play(SharedAudioPlayer& player, double playhead_ms, double output_end_ms) {
  if (playhead_ms >= output_end_ms - 1.0) playhead_ms = 0;
  std::lock_guard lock(player.mutex);
  player.state.seek(playhead_ms);
  player.state.playing = true;
  return playhead_ms;
}

double player_play(EditorAudio& audio, double playhead_ms, double output_end_ms) {
  if (!audio.stream) return player_play(*audio.player, playhead_ms, output_end_ms);
  // Started while the stream runs no callback, so nothing mixed from the new
  // position is among the silence dropped.
  double from = 0;
  audio.stream->drop_queued_sound([&] { from = player_play(*audio.player, playhead_ms, output_end_ms); });
  return from;
}

void player_pause(SharedAudioPlayer& player) {
  std::lock_guard lock(player.mutex);
  player.state.playing = false;
}

void player_seek(SharedAudioPlayer& player, double playhead_ms, std::optional<bool> playing) {
  std::lock_guard lock(player.mutex);
  player.state.seek(playhead_ms);
  if (playing) player.state.playing = *playing;
}

void player_seek(EditorAudio& audio, double playhead_ms, std::optional<bool> playing) {
  const bool sounding = playing.value_or(false) || [&] {
    std::lock_guard lock(audio.player->mutex);
    return audio.player->state.playing;
  }();
  if (!sounding || !audio.stream) return player_seek(*audio.player, playhead_ms, playing);
  audio.stream->drop_queued_sound([&] { player_seek(*audio.player, playhead_ms, playing); });
}

PlayheadStep follow_player_playhead(EditorAudio& audio, double playhead_ms, double elapsed_ms,
                                    double output_end_ms, PlayerClock::time_point now) {
  PlayheadStep step{playhead_ms, true};
  std::unique_lock lock(audio.player->mutex);
  AudioPlayer& player = audio.player->state;
  if (audio.stream && player.holds_decoded_audio()) {
    const double position = player.position_ms();
    step.playhead_ms = position;
    if (player.playing && player.play_anchor) {
      const double since = std::chrono::duration<double, std::milli>(now - *player.play_anchor).count();
      const double estimate = player.anchor_position_ms + since;
      step.playhead_ms = std::isnan(position) ? estimate : std::min(estimate, position);
    }
    if (!player.playing) step.playing = false;
  } else {
    step.playhead_ms = playhead_ms + elapsed_ms;
  }
  if (step.playhead_ms >= output_end_ms) {
    step.playhead_ms = output_end_ms;
    step.playing = false;
    player.playing = false;
  }
  return step;
}

bool audio_decodes_pending(const EditorAudio& audio) { return audio.counters->pending_decodes.load() > 0; }

}  // namespace kr::studio
