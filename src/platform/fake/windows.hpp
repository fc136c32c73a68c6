#pragma once
// A window service over a list of windows that a test put into it. Moving a
// window changes its bounds in the list, so a later listing shows the move.

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/windows.hpp"

namespace kr::platform::fake {

class FakeWindowService final : public WindowService {
 public:
  mutable std::vector<TopLevelWindow> windows;  // front to back
  std::vector<std::uint32_t> own_windows;
  std::uint32_t own_pid = 4242;
  // Every call of set_window_frame and activate_window, in order.
  mutable std::vector<std::pair<WindowHandle, Rect>> frames_set;
  mutable std::vector<WindowHandle> activated;
  // When set, set_window_frame refuses (and changes nothing).
  bool refuse_moves = false;
  // When set, windows can be kept out of captures (as on an X server with
  // Composite); the windows kept out now.
  bool exclusion_supported = false;
  mutable std::vector<WindowHandle> excluded_windows;

  std::vector<TopLevelWindow> enumerate_windows() const override { return windows; }
  std::vector<std::uint32_t> list_own_windows() const override { return own_windows; }
  std::uint32_t own_process_id() const override { return own_pid; }

  bool set_window_frame(WindowHandle window, const Rect& frame) const override {
    frames_set.emplace_back(window, frame);
    if (refuse_moves) return false;
    auto it = std::find_if(windows.begin(), windows.end(), [&](const TopLevelWindow& w) { return w.handle == window; });
    if (it == windows.end()) return false;
    it->bounds = frame;
    return true;
  }

  bool activate_window(WindowHandle window) const override {
    activated.push_back(window);
    return std::any_of(windows.begin(), windows.end(), [&](const TopLevelWindow& w) { return w.handle == window; });
  }

  Result<std::optional<Point>, Unsupported> caret_position() const override {
    return fail(Unsupported{"finding the text caret"});
  }
  Result<void, Unsupported> set_excluded_from_capture(WindowHandle window, bool excluded) const override {
    if (!exclusion_supported) return fail(Unsupported{"keeping windows out of a screen capture"});
    if (excluded) excluded_windows.push_back(window);
    else std::erase(excluded_windows, window);
    return {};
  }
};

}  // namespace kr::platform::fake
