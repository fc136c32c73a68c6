#include "audio/audio_player.hpp"

#include <cmath>
#include <limits>

#include "session/edit_session.hpp"
#include "session/session_queries.hpp"

namespace kr::audio {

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

}  // namespace kr::audio
