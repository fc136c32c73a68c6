#pragma once
// The built program started as a user starts it, with what it prints kept
// for the test to wait on. KR_KESTROVA names the program.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "platform/process.hpp"
#include "platform/testing/services.hpp"

namespace kr::test {

inline constexpr auto kDeadline = std::chrono::seconds(60);

// What the program printed on both of its streams, as it comes.
class ProgramOutput {
 public:
  void add(std::string_view text) {
    {
      std::lock_guard lock(mutex_);
      text_ += text;
    }
    changed_.notify_all();
  }

  // Waits until the output holds `wanted`, at most `kDeadline`.
  bool wait_for(std::string_view wanted) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [&] { return text_.find(wanted) != std::string::npos; });
  }

  std::string text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
};

// One run of the built program with its own per-user folders.
class ProgramRun {
 public:
  explicit ProgramRun(std::vector<std::pair<std::string, std::optional<std::string>>> env,
                      std::vector<std::string> args = {}) {
    platform::Command command{std::filesystem::path(KR_KESTROVA)};
    command.args = std::move(args);
    command.stdout_mode = platform::Stdio::Pipe;
    command.stderr_mode = platform::Stdio::Pipe;
    command.stderr_line_sink = [this](std::string_view line) { output_.add(std::string(line) + "\n"); };
    command.env = std::move(env);
    auto started = platform::Process::spawn(command);
    if (!started) {
      ADD_FAILURE() << "the program did not start: " << started.error().message();
      return;
    }
    process_.emplace(std::move(*started));
    reader_ = std::thread([this] {
      std::array<std::byte, 4096> buffer;
      while (true) {
        auto count = process_->read_stdout(buffer);
        if (!count || *count == 0) return;
        output_.add(std::string_view(reinterpret_cast<const char*>(buffer.data()), *count));
      }
    });
  }

  ~ProgramRun() {
    if (process_) (void)stop();
  }

  bool started() const { return process_.has_value(); }
  int pid() const { return process_->pid(); }
  ProgramOutput& output() { return output_; }

  // Kills the program (SIGKILL), as a crash ends it, and waits for it.
  void kill() {
    (void)process_->kill();
    (void)process_->wait();
    if (reader_.joinable()) reader_.join();
    process_->finish_stderr();
    process_.reset();
  }

  // Asks the program to end as the desktop does (SIGTERM) and waits for it;
  // a program that does not end is killed. True when it ended by itself
  // with status 0, which it does only from its running event loop.
  bool stop() { return stop_timed().clean; }

  // As `stop`, and how long the process took to end after the signal (its
  // children may hold its output open a little longer).
  struct Stopped {
    std::chrono::steady_clock::duration took;
    bool clean = false;
  };
  Stopped stop_timed() {
    (void)process_->terminate();
    const auto asked = std::chrono::steady_clock::now();
    auto status = process_->wait_for(kDeadline);
    const auto took = std::chrono::steady_clock::now() - asked;
    bool clean = status && *status && (*status)->success();
    if (!status || !*status) {
      (void)process_->kill();
      (void)process_->wait();
    }
    if (reader_.joinable()) reader_.join();
    process_->finish_stderr();
    process_.reset();
    return {took, clean};
  }

 private:
  ProgramOutput output_;
  std::optional<platform::Process> process_;
  std::thread reader_;
};

// A run of the program on the display with a window manager, with per-user
// folders and a temporary folder of its own under `root` and update checks
// off. What a killed run leaves in its temporary folder (a decoder's
// scratch folder) goes with `root`; the runs of one `root` share it, as the
// runs of one user share theirs.
inline ProgramRun start_program(const TestServices& services, const std::filesystem::path& root,
                                std::vector<std::string> args, std::string log = "warn") {
  const std::filesystem::path config = root / "config" / "kestrova";
  std::filesystem::create_directories(config);
  std::filesystem::create_directories(root / "tmp");
  EXPECT_TRUE(core::atomic_write(config / "prefs.json", R"({"recent": [], "check_updates": false})"));
  return ProgramRun({{"DISPLAY", services.wm_display},
                     {"HOME", (root / "home").string()},
                     {"XDG_CONFIG_HOME", (root / "config").string()},
                     {"XDG_DATA_HOME", (root / "data").string()},
                     {"XDG_CACHE_HOME", (root / "cache").string()},
                     {"TMPDIR", (root / "tmp").string()},
                     {"KR_NO_TRAY", "1"},
                     {"KR_LOG", std::move(log)},
                     {"NO_COLOR", "1"}},
                    std::move(args));
}

}  // namespace kr::test
