#pragma once
// How a capture callback turns the sound server's buffers into the chunks an
// audio writer takes: interleaved 32-bit floats of at most two channels,
// stamped with the process-clock time of their first frame.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/audio_devices.hpp"

namespace kr::recording {

// The writer's channel count for a device of `device_channels`: 1 for a
// device that reports none, else at most 2.
std::uint16_t writer_channel_count(std::uint16_t device_channels);

// The layout a microphone is captured in: the device's own when the program
// reads it, else 32-bit float, which the sound server converts to.
platform::SampleFormat microphone_capture_format(const platform::DeviceFormat& device);

// One sample as a float in -1.0 to 1.0:
//   32-bit float   unchanged
//   16-bit signed  x / 32768         (-32768 gives -1.0)
//   32-bit signed  x / 2147483648
//   16-bit unsigned (x - 32768) / 32768 (0 gives -1.0, 32768 gives 0.0)
inline float sample_to_float(float x) { return x; }
inline float sample_to_float(std::int16_t x) { return static_cast<float>(x) * (1.0f / 32768.0f); }
inline float sample_to_float(std::int32_t x) { return static_cast<float>(x) * (1.0f / 2147483648.0f); }
inline float sample_to_float(std::uint16_t x) { return static_cast<float>(static_cast<int>(x) - 32768) * (1.0f / 32768.0f); }

// The chunk samples of one buffer: `bytes` holds samples in `format` of a
// device with `channels` channels, interleaved. A mono or stereo buffer is
// converted whole; from 3 or more channels each complete frame gives its
// first two samples (channels 0 and 1, not mixed with the others) and a
// trailing incomplete frame is dropped. Bytes after the last whole sample
// are ignored. `out` is replaced.
void chunk_samples(std::span<const std::byte> bytes, platform::SampleFormat format, std::uint16_t channels,
                   std::vector<float>& out);

// The process-clock time of a buffer's first frame, in milliseconds: the
// callback's time less the delay from the capture of the buffer's end to the
// callback (0 when the capture instant is later) less the buffer's length.
// `samples` counts the buffer's samples over all `channels` (0 channels
// count as 1) at `rate` frames per second.
double chunk_time_ms(std::chrono::steady_clock::time_point callback_instant,
                     std::chrono::steady_clock::time_point capture_instant, std::size_t samples,
                     std::uint16_t channels, std::uint32_t rate);

}  // namespace kr::recording
