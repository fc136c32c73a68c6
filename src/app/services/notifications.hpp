#pragma once
// Desktop notifications, through the platform's notifier (the desktop's own
// by default, so that tests pass their own).

#include <string_view>

#include "platform/notifications.hpp"

namespace kr::app {

// Shows a desktop notification; when there is no desktop to show it in, or it
// cannot be reached, nothing is shown (logged). It does not wait for the
// notification to appear.
void show_system_notification(std::string_view title, std::string_view body,
                              platform::Notifier& notifier = platform::system_notifier());

}  // namespace kr::app
