#pragma once
// What the command line asks the shell to open, or what it refuses.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace kr::app {

// What the command line asks to open: only the first argument after the
// program's name counts, and only when it names an existing folder (a link
// to one does not count), is a video file (`recording::is_video_file`), has
// the extension "kestrova" or "ruzadevoridi" exactly (which need not exist),
// or names nothing that exists (opening it then says that it does not).
std::optional<std::filesystem::path> command_line_open_path(std::span<const char* const> argv);

// The message for the command line's first argument when it names something
// that exists but `command_line_open_path` does not take
// (`unopenable_file_text`); none otherwise.
std::optional<std::string> command_line_refusal(std::span<const char* const> argv);

}  // namespace kr::app
