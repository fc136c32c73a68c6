// libraries: recording
// What a camera's reader child prints: a stream header line, then frame
// bytes. Any header must be read or refused, and a frame of the announced
// size (or a shorter buffer) must preview, never crash or read past its end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "recording/camera_capture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto feed = text.find('\n');
  const auto header = kr::recording::parse_y4m_header(text.substr(0, feed));
  if (!header || feed == std::string_view::npos) return 0;
  const auto frame = std::as_bytes(std::span(data, size)).subspan(feed + 1);
  const auto preview = kr::recording::camera_frame_to_rgba(frame, header->width, header->height, 64, (size & 1) != 0);
  (void)preview;
  return 0;
}
