// Opening with the desktop on Linux: `xdg-open` from an argument vector,
// started detached.

#include "platform/shell_open.hpp"

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/process.hpp"

namespace kr::platform {
namespace {

class XdgOpener final : public ShellOpener {
 public:
  Result<void> open(std::string_view target) override {
    if (target.empty()) return fail_with("There is nothing to open.");
    if (target.front() == '-')
      return fail_with("Cannot open “" + std::string(target) + "”: it reads as an option.");
    const char* search_path = std::getenv("PATH");
    auto opener = find_executable_on_path("xdg-open", search_path ? search_path : "");
    if (!opener)
      return fail_with("Cannot open “" + std::string(target) + "”: xdg-open is not installed.");
    Command command(*opener);
    command.arg(std::string(target));
    // What it opens stays open when the program quits.
    command.outlives_program = true;
    auto child = Process::spawn(command);
    if (!child) {
      return fail_with("Cannot open “" + std::string(target) + "”: xdg-open could not be started (" +
                       child.error().message() + ").");
    }
    // xdg-open may run as long as the program it hands the target to. A
    // thread of its own waits for it, so it never stays behind as a zombie and
    // is not killed when the Process goes away.
    std::thread([process = std::move(*child)]() mutable { (void)process.wait(); }).detach();
    return {};
  }
};

}  // namespace

ShellOpener& system_shell_opener() {
  static XdgOpener opener;
  return opener;
}

}  // namespace kr::platform
