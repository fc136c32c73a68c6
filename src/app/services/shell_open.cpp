#include "app/services/shell_open.hpp"

#include "core/log.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::app"); }

}  // namespace

void open_with_shell(std::string_view target, platform::ShellOpener& opener) {
  if (auto opened = opener.open(target); !opened) log()->warn("{}", opened.error().text());
}

}  // namespace kr::app
