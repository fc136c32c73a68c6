#pragma once
// A window host for the screens' benchmarks that only takes requests.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "app/host/app_host.hpp"

namespace kr::bench {

class QuietHost : public kr::app::AppHost {
 public:
  void send(kr::app::WindowCommand) override {}
  void close_window() override {}
  void cancel_close() override {}
  void request_repaint() override {}
  void request_repaint_after(std::chrono::milliseconds) override {}
  std::function<void()> repaint_handle() override {
    return [] {};
  }
  double time_seconds() const override { return 0; }
  std::string clipboard_text() override { return {}; }
  void set_clipboard_text(std::string_view) override {}
};

}  // namespace kr::bench
