// libraries: core project
// The event file reader on arbitrary bytes: it never crashes; reading the
// file through a window of a few bytes gives exactly the events of its whole
// text when that is a complete file, and nothing otherwise; the file reader
// fails only where the text does.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "core/utf8.hpp"
#include "project/recording/event_window.hpp"
#include "project/recording/input_events.hpp"

namespace {

// The file the readers read, one per process, removed when the fuzzer exits.
struct ScratchFile {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kr-fuzz-events-" + std::to_string(::getpid()) + ".json");
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

const std::filesystem::path& scratch_file() {
  static const ScratchFile file;
  return file.path;
}

}  // namespace

// A file cut short is logged as a warning; here that is only noise.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("KR_LOG", "off", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the window, the rest is the file.
  const std::size_t window = 1 + data[0] % 64;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::ofstream(scratch_file(), std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));

  const auto whole = kr::project::parse_input_events(text);
  const auto windowed = kr::project::recording_detail::read_events_windowed(scratch_file(), window);
  const bool complete = whole && !whole->cut_short;
  if (windowed.has_value() != complete) std::abort();
  if (windowed && !(*windowed == whole->events)) std::abort();

  const auto read = kr::project::read_input_event_file(scratch_file());
  if (read.has_value() != whole.has_value()) {
    // Only ill-formed UTF-8 turns a text that parses into a failed read.
    if (!whole || kr::core::is_valid_utf8(text)) std::abort();
  }
  if (read && !(*read == whole->events)) std::abort();
  if (!read) {
    using Kind = kr::core::ProjectError::Kind;
    const bool io = read.error().kind() == Kind::Io;
    if (io == kr::core::is_valid_utf8(text)) std::abort();
    if (!io && !(read.error().json_source() == whole.error())) std::abort();
  }
  return 0;
}
