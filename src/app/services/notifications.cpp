#include "app/services/notifications.hpp"

#include "core/log.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::app"); }

}  // namespace

void show_system_notification(std::string_view title, std::string_view body, platform::Notifier& notifier) {
  if (auto shown = notifier.notify(title, body); !shown)
    log()->info("no notification shown: {}", shown.error().text());
}

}  // namespace kr::app
