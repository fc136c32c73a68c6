#include "app/host/app_host.hpp"

#include <cstdio>

namespace kr::app {

namespace {

std::string number_text(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
  return buffer;
}

std::string on_off(bool on) { return on ? "on" : "off"; }

}  // namespace

std::string window_command_text(const WindowCommand& command) {
  struct Visitor {
    std::string operator()(const window_command::InnerSize& c) const {
      return "inner size " + number_text(c.size.width) + "x" + number_text(c.size.height);
    }
    std::string operator()(const window_command::OuterPosition& c) const {
      return "outer position " + number_text(c.position.x) + "x" + number_text(c.position.y);
    }
    std::string operator()(const window_command::Decorations& c) const { return "decorations " + on_off(c.on); }
    std::string operator()(const window_command::Resizable& c) const { return "resizable " + on_off(c.on); }
    std::string operator()(const window_command::Level& c) const {
      return c.level == WindowLevel::AlwaysOnTop ? "level always on top" : "level normal";
    }
    std::string operator()(const window_command::Title& c) const { return "title \"" + c.text + "\""; }
    std::string operator()(const window_command::Focus&) const { return "focus"; }
    std::string operator()(const window_command::StartDrag&) const { return "start drag"; }
  };
  return std::visit(Visitor{}, command);
}

}  // namespace kr::app
