#pragma once
// A session bus of a test's own (dbus-daemon), ended with the test.
//
//   auto bus = kr::test::start_private_bus();
//   if (!bus) GTEST_SKIP() << "dbus-daemon is not available";
//   kr::test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus->address);

#include <chrono>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "platform/process.hpp"

namespace kr::test {

struct PrivateBus {
  std::optional<platform::Process> daemon;
  std::string address;
};

inline std::optional<PrivateBus> start_private_bus() {
  using namespace std::chrono_literals;
  const char* search = std::getenv("PATH");
  auto program = platform::find_executable_on_path("dbus-daemon", search ? search : "/usr/bin:/bin");
  if (!program) return std::nullopt;
  platform::Command command(*program);
  command.args_from({"--session", "--nofork", "--print-address=1"});
  command.stdout_mode = platform::Stdio::Pipe;
  auto daemon = platform::Process::spawn(command);
  if (!daemon) return std::nullopt;
  PrivateBus bus;
  char c = 0;
  while (true) {
    auto got = daemon->read_stdout_for(std::as_writable_bytes(std::span(&c, 1)), 10s);
    if (!got || !*got || **got == 0 || c == '\n') break;
    bus.address += c;
  }
  if (bus.address.empty()) return std::nullopt;
  bus.daemon = std::move(*daemon);
  return bus;
}

}  // namespace kr::test
