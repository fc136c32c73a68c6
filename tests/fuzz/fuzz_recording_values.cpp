// libraries: recording
// The recording library's readers of parsed JSON values on arbitrary text:
// the metadata document read from a value must agree with the same document
// read from its text, and ffprobe's reply reduces to a probe or an error,
// never a crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/json_reader.hpp"
#include "media/probe.hpp"
#include "recording/folder_model.hpp"
#include "recording/video_probe.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("KR_LOG", "off", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto info = kr::media::read_media_info(text)) (void)kr::recording::parse_video_probe(*info);
  auto value = kr::core::parse_json(text);
  if (!value) return 0;
  if (value->is_array()) {
    auto copy = *value;
    (void)kr::recording::find_display_recorder(*copy.get_ptr<kr::core::Json::array_t*>());
  }
  kr::core::JsonReader reader(text);
  auto from_text = kr::project::parse_recording_metadata(reader);
  auto from_value = kr::recording::recording_metadata_from_value(std::move(*value));
  if (from_text && reader.finish() && !(from_value && *from_value == *from_text)) std::abort();
  return 0;
}
