// libraries: core project recording
// The recording-folder operations of joins, appends and shortening on an
// arbitrary metadata document: every query, the channel files and the moved
// session ends give a result, never a crash or an exception, and the event
// file reader gives values or an error.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/json_reader.hpp"
#include "recording/channel_files.hpp"
#include "recording/input_merge.hpp"
#include "recording/join_source.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("KR_LOG", "off", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kr::recording;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)parse_json_array(text);
  auto document = kr::core::parse_json(text);
  if (!document) return 0;

  JoinSource source;
  source.metadata = *document;
  (void)recording_channel_files(source.metadata);
  (void)next_channel_number(source);
  (void)join_source_unix_start_ms(source);
  (void)cursor_images_folder(source);
  for (auto types : {std::initializer_list<std::string_view>{"input"}, {"camera", "webcam"}, {""}}) {
    if (auto recorder = find_recorder(source, types)) {
      (void)recorder_channel_number(*recorder);
      (void)cursors_info_file_name(*recorder);
      (void)session_with_output_file(*recorder, "a");
    }
  }
  if (const auto* recorder = first_recorder(source.metadata, {"display", "window", "cursor"}))
    (void)positive_rect_from_value(recorder);
  kr::core::Json adjusted = *document;
  adjust_recording_metadata(adjusted, -2000.5, "channel-2-microphone-0.m4a");
  extend_session_end_times(1e308, adjusted);
  return 0;
}
