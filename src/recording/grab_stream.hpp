#pragma once
// The stream in which the display recorder hands its grabbed frames to the
// encoder: Matroska with one uncompressed video track (I420, tagged BT.709
// limited range), each frame in a cluster of its own that carries the
// frame's time in microseconds. The encoder so keeps every frame at the time
// it was grabbed, whatever gaps lie between them (frames skipped while the
// encoder was behind), and ffmpeg reads it as "-f matroska -i pipe:0".

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kr::recording {

// The bytes before the first frame: the EBML header, a segment of unknown
// size (the stream ends when the pipe closes), the segment information
// (microsecond times) and the track of `width` × `height` I420 frames
// (`platform::i420_frame_bytes`), whose nominal rate is `fps` (at least 1).
std::string grab_stream_header(std::uint32_t width, std::uint32_t height, std::uint32_t fps);

// The bytes that go before a frame of `frame_bytes` bytes grabbed at
// `time_us` microseconds after the stream's first frame: a cluster at that
// time holding one key-frame block. The frame's bytes follow them.
inline constexpr std::size_t kGrabFrameHeaderBytes = 42;
std::array<std::byte, kGrabFrameHeaderBytes> grab_frame_header(std::uint64_t time_us, std::size_t frame_bytes);

}  // namespace kr::recording
