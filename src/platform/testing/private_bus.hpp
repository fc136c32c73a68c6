#pragma once
// A session bus of a test's own (dbus-daemon), ended with the test.
//
//   auto bus = kr::test::start_private_bus();
//   if (!bus) GTEST_SKIP() << "dbus-daemon is not available";
//   kr::test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus->address);
//
// The daemon listens in a folder of its own under /tmp (short, for the
// socket's path). Ending the bus stops the daemon with SIGTERM, upon which it
// removes its socket (a killed daemon leaves it), and then removes the
// folder, so a test leaves no socket behind.

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/testing/watched.hpp"
#include "platform/process.hpp"

namespace kr::test {

struct PrivateBus {
  // The running daemon and the folder it listens in.
  struct Daemon {
    std::filesystem::path folder;
    std::optional<platform::Process> process;

    Daemon() = default;
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;
    ~Daemon() {
      if (process) {
        (void)process->terminate();
        (void)process->wait_for(kEventWaitLimit);
        process.reset();  // kills a daemon that did not end
      }
      std::error_code ignored;
      if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
  };

  std::unique_ptr<Daemon> daemon;
  std::string address;
};

inline std::optional<PrivateBus> start_private_bus() {
  const char* search = std::getenv("PATH");
  auto program = platform::find_executable_on_path("dbus-daemon", search ? search : "/usr/bin:/bin");
  if (!program) return std::nullopt;
  auto daemon = std::make_unique<PrivateBus::Daemon>();
  char folder[] = "/tmp/kr-bus.XXXXXX";
  if (::mkdtemp(folder) == nullptr) return std::nullopt;
  daemon->folder = folder;
  platform::Command command(*program);
  command.args_from({"--session", "--nofork", "--print-address=1"});
  command.arg("--address=unix:dir=" + daemon->folder.string());
  command.stdout_mode = platform::Stdio::Pipe;
  auto process = platform::Process::spawn(command);
  if (!process) return std::nullopt;
  daemon->process = std::move(*process);
  PrivateBus bus;
  char c = 0;
  while (true) {
    auto got = daemon->process->read_stdout_for(std::as_writable_bytes(std::span(&c, 1)), kEventWaitLimit);
    if (!got || !*got || **got == 0 || c == '\n') break;
    bus.address += c;
  }
  if (bus.address.empty()) return std::nullopt;
  bus.daemon = std::move(daemon);
  return bus;
}

}  // namespace kr::test
