#pragma once
// The system tray (notification area): an icon with a menu and a tooltip.
// On Linux it is a StatusNotifierItem with a dbusmenu menu on the session bus,
// shown by whichever tray host the desktop runs.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace kr::platform {

struct TrayMenuItem {
  std::string id;  // empty for a separator
  std::string label;
  bool enabled = true;
  bool separator = false;
};

// The tray's menu, built in order. Item identifiers are distinct within a
// menu; the menu events of the tray service carry them.
class TrayMenu {
 public:
  // Appends a text item (no keyboard accelerator) and gives its identifier.
  std::string append_item(std::string label, bool enabled = true);
  void append_separator();
  const std::vector<TrayMenuItem>& items() const { return items_; }

 private:
  std::vector<TrayMenuItem> items_;
};

// A square icon image: RGBA bytes, not premultiplied, rows top to bottom.
struct TrayIconImage {
  static constexpr int kSide = 32;
  std::vector<std::uint8_t> rgba;  // kSide * kSide * 4 bytes
};

// A live tray icon; it leaves the tray when destroyed.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // Replaces the tooltip text.
  // Errors: the tray host can no longer be told.
  virtual Result<void> set_tooltip(std::string_view text) = 0;
};

class TrayService {
 public:
  virtual ~TrayService() = default;

  // Puts an icon with `menu` and `tooltip` into the tray.
  // Errors: there is no session bus, no tray host on it, or the image is not
  // kSide x kSide.
  virtual Result<std::unique_ptr<TrayIcon>> create_icon(const TrayMenu& menu, std::string_view tooltip,
                                                        const TrayIconImage& image) = 0;

  // The identifiers of the menu items chosen since the last call, oldest
  // first, from every icon of this service. Never waits.
  virtual std::vector<std::string> take_menu_events() = 0;
};

// The desktop's tray. Menu events arrive on a thread of the service's own and
// wait in its queue until read.
TrayService& system_tray();

}  // namespace kr::platform
