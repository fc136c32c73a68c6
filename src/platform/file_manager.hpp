#pragma once
// Showing a file in the desktop's file manager, selected in its folder.

#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace kr::platform {

// The file's address for the desktop: "file://" and the absolute path with
// every byte outside the unreserved characters and "/" percent-encoded.
std::string file_uri(const std::filesystem::path& absolute);

// Asks the file manager to open the folder of `file` with the file
// selected: on Linux the freedesktop.org file manager service on the session
// bus (ShowItems). Waits only for the service's answer (at most 5 s), never
// for the file manager itself.
// Errors: no session bus, or no file manager service on it (the caller may
// then open the folder instead).
Result<void> show_in_file_manager(const std::filesystem::path& file);

}  // namespace kr::platform
