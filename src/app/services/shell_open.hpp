#pragma once
// Opening a path or a web address with the desktop's program for it, through
// the platform's opener (the desktop's own by default, so that tests pass
// their own).

#include <string_view>

#include "platform/shell_open.hpp"

namespace kr::app {

// Opens a path or a web address with the desktop's program for it. Failures
// are logged and otherwise ignored.
void open_with_shell(std::string_view target, platform::ShellOpener& opener = platform::system_shell_opener());

}  // namespace kr::app
