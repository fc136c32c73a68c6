#include "audio/audio_mixer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/log.hpp"
#include "project/editing/music_clips.hpp"

namespace kr::audio {
namespace {

const std::shared_ptr<spdlog::logger>& audio_log() {
  static const auto logger = core::logger("kestrova::audio");
  return logger;
}

// Boost copies closer than this are one level.
constexpr double kSameBoostDb = 0.05;
// How far below a frame boundary a time still counts as that frame.
constexpr double kFrameSnap = 1e-6;

// The samples of one source and how to read them.
struct SourceView {
  const float* samples = nullptr;  // from frame `first` on
  std::uint64_t first = 0;
  std::uint64_t frames = 0;        // of the whole source
  std::uint32_t rate = 0;
  std::size_t step = 1;    // samples per frame
  std::size_t right = 0;   // offset of the right sample in a frame: 0 for mono
};

SourceView view_of(const DecodedAudio& audio) {
  SourceView view;
  if (!audio.samples) return view;
  const std::size_t channels = std::max<std::size_t>(audio.channels, 1);
  view.samples = audio.samples->data();
  view.frames = audio.samples->size() / channels;
  view.rate = audio.sample_rate;
  view.step = channels;
  view.right = audio.channels == 1 ? 0 : 1;
  return view;
}

// Frames [first, first + count) of a track, read into `scratch` when the
// track is not in memory.
SourceView view_of(const TrackSamples& track, std::uint64_t first, std::size_t count, std::vector<float>& scratch) {
  SourceView view;
  const std::span<const float> samples = track.read(first, count, scratch);
  if (samples.empty()) return view;
  const std::size_t channels = std::max<std::size_t>(track.channels(), 1);
  view.samples = samples.data();
  view.first = first;
  view.frames = first + samples.size() / channels;
  view.rate = track.sample_rate();
  view.step = channels;
  view.right = track.channels() == 1 ? 0 : 1;
  return view;
}

// The buffer being mixed: output frames [0, frames) starting at output frame
// `first`, of which only [0, active) play; `samples` holds the sums.
class MixTarget {
 public:
  MixTarget(std::span<float> samples, std::uint64_t first, std::size_t active)
      : samples_(samples), first_(first), active_(active) {}

  // Output ms of frame i of the buffer.
  double time_ms(std::size_t i) const { return playback_frames_ms(first_ + i); }

  // The first frame of [0, active) whose time is at or after `ms`
  // (`active` when none is).
  std::size_t first_frame_at(double ms) const {
    if (!(ms > time_ms(0))) return 0;
    const double guess = std::ceil(ms * kPlaybackRate / 1000.0) - static_cast<double>(first_);
    std::size_t i = guess <= 0 ? 0 : guess >= static_cast<double>(active_) ? active_ : static_cast<std::size_t>(guess);
    while (i > 0 && time_ms(i - 1) >= ms) --i;
    while (i < active_ && time_ms(i) < ms) ++i;
    return i;
  }

  // The frames whose time lies in [start, end); empty for NaN bounds.
  std::pair<std::size_t, std::size_t> frames_within(double start, double end) const {
    if (std::isnan(start) || std::isnan(end) || active_ == 0) return {0, 0};
    if (end <= time_ms(0) || start > time_ms(active_ - 1)) return {0, 0};
    const std::size_t from = first_frame_at(start);
    const std::size_t to = first_frame_at(end);
    return {from, std::max(from, to)};
  }

  void add(std::size_t i, float left, float right) {
    const std::size_t at = 2 * i;
    samples_[at] += left;
    if (at + 1 < samples_.size()) samples_[at + 1] += right;
  }

  // Adds frame f of `source`, scaled by `gain`, to frame i.
  void add_frame(std::size_t i, const SourceView& source, std::uint64_t f, float gain) {
    const float* frame = source.samples + (f - source.first) * source.step;
    add(i, gain * frame[0], gain * frame[source.right]);
  }

 private:
  std::span<float> samples_;
  std::uint64_t first_;
  std::size_t active_;
};

// The boost whose copies play for a clip of `kind` at `boost`: the clip's
// own when a copy of it is decoded, else the first copy's of that kind.
std::optional<double> chosen_boost(const std::vector<DecodedTrack>& tracks, AudioTrackKind kind, double boost) {
  std::optional<double> first;
  for (const auto& track : tracks) {
    if (track.kind != kind) continue;
    if (std::abs(track.boost_db - boost) < kSameBoostDb) return boost;
    if (!first) first = track.boost_db;
  }
  return first;
}

void mix_recorded_clips(const AudioPlayer& player, MixTarget& target) {
  // Kept by the mixing thread, so that its buffers allocate only while they grow.
  thread_local std::vector<float> scratch;
  for (const auto& clip : player.clips) {
    if (clip.muted) continue;
    const auto [from, to] = target.frames_within(clip.output_start_ms, clip.output_end_ms);
    if (from == to) continue;
    const auto boost = chosen_boost(player.tracks, clip.track, clip.boost_db);
    if (!boost) continue;
    const float gain = static_cast<float>(clip.volume) * player.volume;
    for (const auto& track : player.tracks) {
      if (track.kind != clip.track || !(std::abs(track.boost_db - *boost) < kSameBoostDb)) continue;
      const auto source_ms = [&](std::size_t i) {
        return (target.time_ms(i) - clip.output_start_ms) * clip.speed + clip.source_start_ms;
      };
      // The stretch of the track this buffer plays, read at once: source
      // time runs one way through the buffer, so its ends bound it.
      const double first_ms = std::max(std::min(source_ms(from), source_ms(to - 1)), track.start_ms);
      const double last_ms = std::min(std::max(source_ms(from), source_ms(to - 1)), track.end_ms);
      if (!(first_ms <= last_ms)) continue;
      const std::uint32_t rate = track.audio.sample_rate();
      const std::uint64_t low = source_frame_index(first_ms - track.start_ms, rate);
      const std::uint64_t high = source_frame_index(last_ms - track.start_ms, rate);
      if (low >= track.audio.frames()) continue;
      const SourceView source = view_of(track.audio, low, static_cast<std::size_t>(high - low + 1), scratch);
      for (std::size_t i = from; i < to; ++i) {
        const double s = source_ms(i);
        if (s < track.start_ms || s >= track.end_ms) continue;
        const std::uint64_t f = source_frame_index(s - track.start_ms, rate);
        if (f >= source.first && f < source.frames) target.add_frame(i, source, f, gain);
      }
    }
  }
}

void mix_voice_overs(const AudioPlayer& player, MixTarget& target) {
  for (const auto& take : player.voice_overs) {
    const auto& placement = take.placement;
    if (placement.disabled) continue;
    const auto [from, to] = target.frames_within(placement.output_start_ms, placement.output_end_ms);
    if (from == to) continue;
    const auto found = player.voice_over_cache.find(take.key);
    if (found == player.voice_over_cache.end()) continue;
    const SourceView source = view_of(found->second);
    const float gain = static_cast<float>(placement.volume) * player.volume;
    for (std::size_t i = from; i < to; ++i) {
      const double m = target.time_ms(i) - placement.output_start_ms + placement.file_offset_ms;
      const std::uint64_t f = source_frame_index(m, source.rate);
      if (f < source.frames) target.add_frame(i, source, f, gain);
    }
  }
}

void mix_music(const AudioPlayer& player, MixTarget& target) {
  if (player.music_cache.empty()) return;
  for (const auto& music : player.music) {
    if (!(music.gain > 0)) continue;
    const auto& clip = music.clip;
    const auto [from, to] = target.frames_within(clip.outputStartMs, clip.outputStartMs + clip.durationMs);
    if (from == to) continue;
    const auto found = player.music_cache.find(music.file_name);
    if (found == player.music_cache.end()) continue;
    const SourceView source = view_of(found->second);
    if (source.frames == 0) continue;
    const float gain = music.gain * player.volume;
    for (std::size_t i = from; i < to; ++i) {
      const double t = target.time_ms(i);
      const float fade =
          static_cast<float>(project::music_clip_fade_gain(clip, music.fade_in_ms, music.fade_out_ms, t));
      const double m = std::max(0.0, t - clip.outputStartMs + clip.fileOffsetMs);
      const std::uint64_t f = source_frame_index(m, source.rate) % source.frames;
      target.add_frame(i, source, f, fade * gain);
    }
  }
}

// The frames of a buffer of `frames` from `first` on that lie before
// `duration_ms`.
std::size_t frames_before_end(std::uint64_t first, std::size_t frames, double duration_ms) {
  if (std::isnan(duration_ms)) return frames;
  const MixTarget probe({}, first, frames);
  return probe.first_frame_at(duration_ms);
}

}  // namespace

std::uint64_t source_frame_index(double ms, std::uint32_t rate) {
  const double frame = std::floor(ms * rate / 1000.0 + kFrameSnap);
  if (!(frame > 0)) return 0;
  if (frame >= 0x1p64) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(frame);
}

void mix_player_buffer(AudioPlayer& player, std::span<float> buffer, PlayerClock::time_point now) {
  std::fill(buffer.begin(), buffer.end(), 0.0f);
  if (!player.playing) return;
  player.play_anchor = now;
  player.anchor_position_ms = player.position_ms();

  const std::size_t frames = (buffer.size() + 1) / 2;
  const std::size_t active = frames_before_end(player.position_frames, frames, player.duration_ms);
  // Each source adds its frames in turn, so every frame sums its sources in
  // the same order: recorded tracks, voice-overs, music.
  MixTarget target(buffer, player.position_frames, active);
  mix_recorded_clips(player, target);
  mix_voice_overs(player, target);
  mix_music(player, target);
  const std::size_t written = std::min(buffer.size(), 2 * active);
  // NaN (a NaN sample, gain or volume) would pass a clamp unchanged and
  // reach the speaker: it plays as silence.
  for (std::size_t i = 0; i < written; ++i) buffer[i] = std::isnan(buffer[i]) ? 0.0f : std::clamp(buffer[i], -1.0f, 1.0f);

  player.position_frames += active;
  if (active < frames) player.playing = false;
}

void mix_playback_buffer(SharedAudioPlayer& player, std::span<float> buffer, PlayerClock::time_point now) {
  std::lock_guard lock(player.mutex);
  mix_player_buffer(player.state, buffer, now);
}

void log_audio_stream_error(const Error& error) { audio_log()->warn("audio stream error: {}", error.message); }

std::unique_ptr<platform::AudioStream> open_playback_output(std::shared_ptr<SharedAudioPlayer> player,
                                                            const platform::AudioOutputService& output) {
  auto device = output.default_output_device();
  if (!device) {
    audio_log()->warn("audio output unavailable: {}", device.error().message);
    return nullptr;
  }
  platform::OutputStreamRequest request;
  request.channels = kPlaybackChannels;
  request.sample_rate = kPlaybackRate;
  request.name = "Editor playback";
  request.on_data = [player = std::move(player)](std::span<float> samples) { mix_playback_buffer(*player, samples); };
  request.on_error = log_audio_stream_error;
  auto stream = output.open_output_stream(*device, std::move(request));
  if (!stream) {
    audio_log()->warn("audio output unavailable: {}", stream.error().message);
    return nullptr;
  }
  return std::move(*stream);
}

}  // namespace kr::audio
