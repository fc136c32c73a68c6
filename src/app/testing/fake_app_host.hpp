#pragma once
// A scripted window host for tests: records every command and request the
// application makes, and lets the test set the clock and the clipboard.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/host/app_host.hpp"

namespace kr::app::testing {

class FakeAppHost : public AppHost {
 public:
  void send(WindowCommand command) override { commands.push_back(std::move(command)); }
  void close_window() override { closed = true; }
  void cancel_close() override { close_cancelled = true; }
  void request_repaint() override { ++repaints; }
  void request_repaint_after(std::chrono::milliseconds delay) override {
    if (!repaint_after || delay < *repaint_after) repaint_after = delay;
  }
  std::function<void()> repaint_handle() override {
    auto count = background_repaints;
    return [count] { count->fetch_add(1); };
  }
  double time_seconds() const override { return time; }
  std::string clipboard_text() override { return clipboard; }
  void set_clipboard_text(std::string_view text) override { clipboard = std::string(text); }

  // The commands as `window_command_text` writes them, in order.
  std::vector<std::string> command_texts() const;
  // Forgets what the last frame asked for (commands, repaints, close).
  void clear_requests();

  std::vector<WindowCommand> commands;
  bool closed = false;
  bool close_cancelled = false;
  int repaints = 0;
  std::optional<std::chrono::milliseconds> repaint_after;
  std::shared_ptr<std::atomic<int>> background_repaints = std::make_shared<std::atomic<int>>(0);
  double time = 0;
  std::string clipboard;
};

}  // namespace kr::app::testing
