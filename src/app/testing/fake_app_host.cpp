#include "app/testing/fake_app_host.hpp"

namespace kr::app::testing {

std::vector<std::string> FakeAppHost::command_texts() const {
  std::vector<std::string> texts;
  texts.reserve(commands.size());
  for (const auto& command : commands) texts.push_back(window_command_text(command));
  return texts;
}

void FakeAppHost::clear_requests() {
  commands.clear();
  closed = false;
  close_cancelled = false;
  repaints = 0;
  repaint_after.reset();
}

}  // namespace kr::app::testing
