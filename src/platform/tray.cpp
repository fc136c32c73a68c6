#include "platform/tray.hpp"

namespace kr::platform {

std::string TrayMenu::append_item(std::string label, bool enabled) {
  std::string id = std::to_string(items_.size() + 1);
  items_.push_back({id, std::move(label), enabled, false});
  return id;
}

void TrayMenu::append_separator() { items_.push_back({"", "", true, true}); }

}  // namespace kr::platform
