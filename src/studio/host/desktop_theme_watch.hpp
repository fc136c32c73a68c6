#pragma once
// Follows the desktop's dark or light preference for the "system"
// appearance: a thread asks the desktop now and then and wakes the GUI when
// the answer changes.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/desktop_theme.hpp"
#include "ui/theme.hpp"

namespace kr::studio {

class DesktopThemeWatch {
 public:
  using Reader = std::function<std::optional<platform::DesktopColourScheme>()>;

  // Starts the "desktop-theme" thread: it reads the desktop's scheme at once
  // and then every `interval`, and calls `changed` (from that thread) when the
  // mode differs from the one before.
  explicit DesktopThemeWatch(std::function<void()> changed,
                             std::chrono::milliseconds interval = std::chrono::seconds(2),
                             Reader reader = [] { return platform::read_desktop_colour_scheme(); });
  // Stops the thread (waits for a read in progress, at most its time limit).
  ~DesktopThemeWatch();
  DesktopThemeWatch(const DesktopThemeWatch&) = delete;
  DesktopThemeWatch& operator=(const DesktopThemeWatch&) = delete;

  // The desktop's mode as last read; none before the first answer or while
  // the desktop gives none.
  std::optional<ui::ThemeMode> mode() const;

 private:
  void watch(std::function<void()> changed, std::chrono::milliseconds interval, Reader reader);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::optional<ui::ThemeMode> mode_;
  std::thread thread_;
};

}  // namespace kr::studio
