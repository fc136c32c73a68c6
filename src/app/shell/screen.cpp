#include "app/shell/screen.hpp"

namespace kr::app {

std::string_view screen_name(const Screen& screen) {
  static constexpr std::string_view kNames[] = {"picker", "recording", "editor", "loading", "new project"};
  return kNames[screen.index()];
}

}  // namespace kr::app
