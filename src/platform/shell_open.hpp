#pragma once
// Opening a file, a folder or a web address with the program the user's
// desktop chooses for it (the file manager for a folder, the browser for an
// address).

#include <string_view>

#include "core/result.hpp"

namespace kr::platform {

class ShellOpener {
 public:
  virtual ~ShellOpener() = default;

  // Hands `target` (an absolute path, or an address such as
  // "https://kestrova.app/") to the desktop, which opens it in a program of
  // its own. Returns as soon as the request is on its way: the opening program
  // is neither waited for nor ended by this process.
  // Errors: an empty target, or one that starts with "-" (the opener would
  // read it as an option); no opener installed; the opener cannot be started.
  virtual Result<void> open(std::string_view target) = 0;
};

// The desktop's own opener: on Linux `xdg-open`, looked up on PATH at each
// call.
ShellOpener& system_shell_opener();

}  // namespace kr::platform
