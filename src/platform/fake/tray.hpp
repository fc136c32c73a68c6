#pragma once
// A tray for tests: remembers the icons it made and their tooltips, and hands
// out the menu events a test queues.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/tray.hpp"

namespace kr::platform {

class FakeTrayService final : public TrayService {
 public:
  struct Shown {
    std::vector<TrayMenuItem> menu;
    std::vector<std::string> tooltips;  // every text set, the first one at creation
    TrayIconImage image;
    bool alive = true;
  };

  Result<std::unique_ptr<TrayIcon>> create_icon(const TrayMenu& menu, std::string_view tooltip,
                                                const TrayIconImage& image) override {
    if (create_failure) return fail_with(*create_failure);
    auto shown = std::make_shared<Shown>();
    shown->menu = menu.items();
    shown->tooltips.emplace_back(tooltip);
    shown->image = image;
    icons.push_back(shown);
    return std::unique_ptr<TrayIcon>(new Icon(shown, this));
  }

  std::vector<std::string> take_menu_events() override {
    std::vector<std::string> out(events.begin(), events.end());
    events.clear();
    return out;
  }

  // The menu item of the latest icon with `label`; empty when there is none.
  std::string id_of(std::string_view label) const {
    if (icons.empty()) return {};
    for (const auto& item : icons.back()->menu)
      if (item.label == label) return item.id;
    return {};
  }

  std::vector<std::shared_ptr<Shown>> icons;
  std::deque<std::string> events;
  std::optional<std::string> create_failure;
  // When set, tooltip changes are remembered and then fail with this text.
  std::optional<std::string> tooltip_failure;

 private:
  class Icon final : public TrayIcon {
   public:
    Icon(std::shared_ptr<Shown> shown, FakeTrayService* service) : shown_(std::move(shown)), service_(service) {}
    ~Icon() override { shown_->alive = false; }
    Result<void> set_tooltip(std::string_view text) override {
      shown_->tooltips.emplace_back(text);
      if (service_->tooltip_failure) return fail_with(*service_->tooltip_failure);
      return {};
    }

   private:
    std::shared_ptr<Shown> shown_;
    FakeTrayService* service_;
  };
};

}  // namespace kr::platform
