#pragma once
// The key frames of a video, decoded alone and small: one ffmpeg run that
// drops every other picture before decoding it, so that a strip of pictures
// of a whole recording costs a fraction of decoding it.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/result.hpp"
#include "media/ffmpeg.hpp"
#include "media/media_error.hpp"
#include "platform/process.hpp"

namespace kr::media {

// Receives the key frames in the order of the video: the index of the key
// frame from 0 and its `width` x `height` RGBA pixels.
using KeyFrameSink = std::function<void(std::size_t index, std::shared_ptr<const std::uint8_t[]> pixels)>;

// The command: `base` with "-skip_frame nokey" before the input, no audio,
// subtitle or data streams, the filter "scale=<width>:<height>:flags=bilinear",
// every decoded frame passed through as it is ("-fps_mode passthrough") and
// raw RGBA frames on the standard output.
platform::Command key_frames_command(platform::Command base, const std::filesystem::path& input, InputOrigin origin,
                                     std::uint32_t width, std::uint32_t height);

// Decodes the key frames of `input` scaled to `width` x `height` (both
// even) and hands each to `sink` on the calling thread. Stops early, with
// the frames so far, once `stop` is set. Gives the number of key frames
// read. Errors: FfmpegNotFound; Io when the decoder cannot start or its
// output cannot be read; Probe "truncated frame from ffmpeg"; FfmpegFailed
// when it ends without success.
Result<std::size_t, MediaError> decode_key_frames(const std::filesystem::path& input, InputOrigin origin,
                                                  std::uint32_t width, std::uint32_t height,
                                                  const std::atomic<bool>& stop, const KeyFrameSink& sink);

}  // namespace kr::media
