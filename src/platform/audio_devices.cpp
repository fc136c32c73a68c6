#include "platform/audio_devices.hpp"

#include <array>
#include <utility>

namespace kr::platform {

std::string_view sample_format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::Float32: return "f32";
    case SampleFormat::Signed16: return "i16";
    case SampleFormat::Signed32: return "i32";
    case SampleFormat::Unsigned16: return "u16";
  }
  return "?";
}

std::size_t sample_bytes(SampleFormat format) {
  switch (format) {
    case SampleFormat::Float32:
    case SampleFormat::Signed32: return 4;
    case SampleFormat::Signed16:
    case SampleFormat::Unsigned16: return 2;
  }
  return 4;
}

std::string_view device_sample_kind(const DeviceFormat& format) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kKinds{{
      {"u8", "U8"},         {"aLaw", "I16"},      {"uLaw", "I16"},      {"s16le", "I16"},     {"s16be", "I16"},
      {"s24le", "I24"},     {"s24be", "I24"},     {"s24-32le", "I24"},  {"s24-32be", "I24"},  {"s32le", "I32"},
      {"s32be", "I32"},     {"float32le", "F32"}, {"float32be", "F32"},
  }};
  for (const auto& [name, kind] : kKinds)
    if (name == format.sample_format_name) return kind;
  return {};
}

}  // namespace kr::platform
