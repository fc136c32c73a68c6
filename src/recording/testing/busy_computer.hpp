#pragma once
// Keeps every processor of the machine busy while a live test records: two
// processes per processor that spin without end, as a build or a game beside
// the recording would. They are killed when this object goes.

#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.hpp"

namespace kr::recording::test {

class BusyComputer {
 public:
  BusyComputer() {
    const unsigned count = 2 * std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) {
      platform::Command command("/bin/sh");
      command.args = {"-c", "while :; do :; done"};
      command.stdin_mode = platform::Stdio::Null;
      command.stdout_mode = platform::Stdio::Null;
      command.stderr_mode = platform::Stdio::Null;
      auto process = platform::Process::spawn(command);
      EXPECT_TRUE(process) << process.error().message();
      if (process) processes_.push_back(std::move(*process));
    }
  }
  BusyComputer(const BusyComputer&) = delete;
  BusyComputer& operator=(const BusyComputer&) = delete;
  ~BusyComputer() {
    for (auto& process : processes_) (void)process.kill();
    for (auto& process : processes_) (void)process.wait();
  }

 private:
  std::vector<platform::Process> processes_;
};

}  // namespace kr::recording::test
