#pragma once
// The playback mixer and the speaker stream that plays the audio player.
//
// The speaker stream is opened once per editor state on the default output
// device, interleaved 32-bit float stereo at 48 kHz, and runs until it is
// dropped, writing silence while the player is paused. Its data callback is
// the mixer: for every output frame it sums the recorded tracks, the
// voice-over takes and the music clips under the playhead, each scaled by
// its gain and the player's volume, clamps the sum to [-1, 1] (a sum that is
// NaN, from a NaN sample, gain or volume, becomes 0) and moves the playhead
// on by one frame. It never decodes, touches a file or waits for
// anything but the player's mutex; a source whose audio is not decoded yet
// is silent.
//
// A source of c channels is read at its own rate by taking the frame at or
// before the time (no interpolation); a mono source plays on both sides and
// channels beyond the second are ignored.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/audio_output.hpp"
#include "audio/audio_player.hpp"

namespace kr::audio {

// Fills every sample of `buffer` (interleaved stereo; an odd count ends on a
// left-only frame) for `player`, which the caller has locked. While playing
// it sets the anchor to `now` and renders from the position on, stopping
// (silence, `playing` cleared) at `duration_ms`; paused, it writes silence
// and leaves the position alone.
void mix_player_buffer(AudioPlayer& player, std::span<float> buffer, PlayerClock::time_point now);

// The speaker stream's data callback: `mix_player_buffer` under the player's
// mutex, held for the whole buffer.
void mix_playback_buffer(SharedAudioPlayer& player, std::span<float> buffer,
                         PlayerClock::time_point now = PlayerClock::now());

// The frame index of `ms` milliseconds into a source of `rate` frames per
// second: the frame at or before that time, 0 for negative or NaN times,
// saturating. A time within a millionth of a frame below a frame boundary
// counts as that frame, so that times that rounding left just short of a
// frame neither repeat nor skip a sample.
std::uint64_t source_frame_index(double ms, std::uint32_t rate);

// Opens the speaker stream on the default output device with the mixer as
// its data callback (holding `player`) and `log_audio_stream_error` as its
// error callback. Null, after the warning "audio output unavailable: <error>"
// (target "kestrova::audio"), when there is no device or the stream does not
// open.
std::unique_ptr<platform::AudioStream> open_playback_output(
    std::shared_ptr<SharedAudioPlayer> player,
    const platform::AudioOutputService& output = platform::system_audio_output());

// The speaker stream's error callback: the warning "audio stream error:
// <error>"; the stream stays open.
void log_audio_stream_error(const Error& error);

}  // namespace kr::audio
