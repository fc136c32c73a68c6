#include "platform/audio_devices.hpp"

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

}  // namespace kr::platform
