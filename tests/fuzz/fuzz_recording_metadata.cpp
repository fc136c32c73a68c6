// libraries: core project
// The readers of a recording folder's metadata.json and cursors.json on
// arbitrary bytes: each gives its records or an error, never a crash, and the
// program's own keys inside the recorder configurations never fail.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/json_reader.hpp"
#include "project/recording/cursor_index.hpp"
#include "project/recording/recorder_keys.hpp"
#include "project/recording/recording_metadata.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("KR_LOG", "off", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    kr::core::JsonReader reader(text);
    auto metadata = kr::project::parse_recording_metadata(reader);
    if (metadata && reader.finish()) {
      for (const auto& recorder : metadata->recorders) {
        (void)kr::project::recording_bounds_moves(recorder);
        (void)kr::project::recording_parts(recorder);
        (void)kr::project::recording_appended_ranges(recorder);
        (void)kr::project::recording_crop_rect(recorder);
      }
    }
  }
  {
    kr::core::JsonReader reader(text);
    (void)kr::project::parse_cursors(reader);
  }
  return 0;
}
