#pragma once
// Desktop notifications: a short message that the desktop shows outside the
// program's window ("Export finished", "Link copied").

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace kr::platform {

class Notifier {
 public:
  virtual ~Notifier() = default;

  // Asks the desktop to show a notification with a one-line title and a body.
  // Both are plain texts and are shown as given, whatever characters they hold
  // (ill-formed UTF-8 is shown with replacement characters). Returns once the
  // request has been handed over; it does not wait for the notification to
  // appear or for an answer.
  // Errors: there is no desktop session to show it in, or it cannot be reached.
  virtual Result<void> notify(std::string_view title, std::string_view body) = 0;
};

// The desktop's notification service: on Linux the freedesktop.org
// notification service on the session bus (DBUS_SESSION_BUS_ADDRESS, else the
// user's bus socket in XDG_RUNTIME_DIR; no bus is ever started for it).
Notifier& system_notifier();

// `text` in the notification body's markup, which the desktop reads as a small
// subset of HTML: "&", "<" and ">" become "&amp;", "&lt;" and "&gt;". Quotes
// stay as they are.
std::string notification_markup_escape(std::string_view text);

}  // namespace kr::platform
