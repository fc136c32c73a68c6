#include "studio/host/desktop_theme_watch.hpp"

#include "core/jobs.hpp"

namespace kr::studio {
namespace {

std::optional<ui::ThemeMode> mode_of(std::optional<platform::DesktopColourScheme> scheme) {
  if (!scheme) return std::nullopt;
  return *scheme == platform::DesktopColourScheme::Dark ? ui::ThemeMode::Dark : ui::ThemeMode::Light;
}

}  // namespace

DesktopThemeWatch::DesktopThemeWatch(std::function<void()> changed, std::chrono::milliseconds interval,
                                     Reader reader) {
  thread_ = core::spawn_named("desktop-theme", [this, changed = std::move(changed), interval,
                                                reader = std::move(reader)]() mutable {
    watch(std::move(changed), interval, std::move(reader));
  });
}

DesktopThemeWatch::~DesktopThemeWatch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::optional<ui::ThemeMode> DesktopThemeWatch::mode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

void DesktopThemeWatch::watch(std::function<void()> changed, std::chrono::milliseconds interval, Reader reader) {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    const std::optional<ui::ThemeMode> now = mode_of(reader());
    lock.lock();
    if (stopping_) return;
    if (now != mode_) {
      mode_ = now;
      lock.unlock();
      if (changed) changed();
      lock.lock();
    }
    wake_.wait_for(lock, interval, [this] { return stopping_; });
  }
}

}  // namespace kr::studio
