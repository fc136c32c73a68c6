#include "recording/grab_stream.hpp"

#include <algorithm>
#include <initializer_list>

namespace kr::recording {
namespace {

// Element sizes are always written in eight bytes (a marker byte and seven
// of value), so that a header's length never depends on its content.
void append_size(std::string& out, std::uint64_t size) {
  out.push_back(char(0x01));
  for (int shift = 48; shift >= 0; shift -= 8) out.push_back(char((size >> shift) & 0xff));
}

void append_id(std::string& out, std::initializer_list<std::uint8_t> id) {
  for (std::uint8_t byte : id) out.push_back(char(byte));
}

std::string element(std::initializer_list<std::uint8_t> id, const std::string& payload) {
  std::string out;
  append_id(out, id);
  append_size(out, payload.size());
  out += payload;
  return out;
}

std::string unsigned_element(std::initializer_list<std::uint8_t> id, std::uint64_t value) {
  std::string payload;
  for (int shift = 56; shift >= 0; shift -= 8) payload.push_back(char((value >> shift) & 0xff));
  return element(id, payload);
}

}  // namespace

std::string grab_stream_header(std::uint32_t width, std::uint32_t height, std::uint32_t fps) {
  const std::string ebml = element({0x1a, 0x45, 0xdf, 0xa3},
                                   unsigned_element({0x42, 0x86}, 1) + unsigned_element({0x42, 0xf7}, 1) +
                                       unsigned_element({0x42, 0xf2}, 4) + unsigned_element({0x42, 0xf3}, 8) +
                                       element({0x42, 0x82}, "matroska") + unsigned_element({0x42, 0x87}, 4) +
                                       unsigned_element({0x42, 0x85}, 2));
  std::string segment;
  append_id(segment, {0x18, 0x53, 0x80, 0x67});
  // All ones: a segment of unknown size.
  segment.push_back(char(0x01));
  segment.append(7, char(0xff));
  // A time unit of one microsecond: frames grabbed within a millisecond of
  // each other still have times of their own.
  const std::string info = element({0x15, 0x49, 0xa9, 0x66}, unsigned_element({0x2a, 0xd7, 0xb1}, 1000) +
                                                                 element({0x4d, 0x80}, "Kestrova") +
                                                                 element({0x57, 0x41}, "Kestrova"));
  // The colour: BT.709 matrix, transfer and primaries, limited range, as
  // the grabber converts and the video is tagged.
  const std::string colour =
      element({0x55, 0xb0}, unsigned_element({0x55, 0xb1}, 1) + unsigned_element({0x55, 0xb9}, 1) +
                                unsigned_element({0x55, 0xba}, 1) + unsigned_element({0x55, 0xbb}, 1));
  const std::string video = element({0xe0}, unsigned_element({0xb0}, width) + unsigned_element({0xba}, height) +
                                                 element({0x2e, 0xb5, 0x24}, "I420") + colour);
  const std::uint64_t frame_ns = 1000000000ull / std::max<std::uint32_t>(fps, 1);
  const std::string track =
      element({0xae}, unsigned_element({0xd7}, 1) + unsigned_element({0x73, 0xc5}, 1) + unsigned_element({0x83}, 1) +
                          unsigned_element({0x9c}, 0) + unsigned_element({0x23, 0xe3, 0x83}, frame_ns) +
                          element({0x86}, "V_UNCOMPRESSED") + video);
  return ebml + segment + info + element({0x16, 0x54, 0xae, 0x6b}, track);
}

std::array<std::byte, kGrabFrameHeaderBytes> grab_frame_header(std::uint64_t time_us, std::size_t frame_bytes) {
  std::string out;
  // The cluster: its time (17 bytes), the block's id and size (9), the
  // block's track, relative time and flags (4), then the frame.
  append_id(out, {0x1f, 0x43, 0xb6, 0x75});
  append_size(out, 17 + 9 + 4 + frame_bytes);
  out += unsigned_element({0xe7}, time_us);
  append_id(out, {0xa3});
  append_size(out, 4 + frame_bytes);
  out += std::string{char(0x81), char(0), char(0), char(0x80)};
  std::array<std::byte, kGrabFrameHeaderBytes> header{};
  std::transform(out.begin(), out.end(), header.begin(), [](char c) { return std::byte(static_cast<unsigned char>(c)); });
  return header;
}

}  // namespace kr::recording
