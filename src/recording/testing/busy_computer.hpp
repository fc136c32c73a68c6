#pragma once
// Keeps every processor of the machine busy while a live test records: two
// processes per processor that spin without end, as a build or a game beside
// the recording would. Work already running on the machine counts towards
// the two per processor, so a test run beside other busy work measures the
// load it asks for, not twice that. The spinners are killed when this object
// goes.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.hpp"

namespace kr::recording::test {

class BusyComputer {
 public:
  BusyComputer() {
    const unsigned wanted = 2 * std::max(1u, std::thread::hardware_concurrency());
    const unsigned already = processes_running_now();
    const unsigned count = wanted > already ? wanted - already : 0;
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
  // The processes that want a processor now, this test's own thread not
  // counted: the median of a few readings of the kernel's count, which moves
  // from one moment to the next.
  static unsigned processes_running_now() {
    std::vector<unsigned> readings;
    for (int i = 0; i < 9; ++i) {
      std::ifstream stat("/proc/stat");
      std::string key;
      unsigned value = 0;
      while (stat >> key) {
        if (key == "procs_running") {
          stat >> value;
          readings.push_back(value > 0 ? value - 1 : 0);
          break;
        }
        stat.ignore(1 << 20, '\n');
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (readings.empty()) return 0;
    std::nth_element(readings.begin(), readings.begin() + readings.size() / 2, readings.end());
    return readings[readings.size() / 2];
  }

  std::vector<platform::Process> processes_;
};

}  // namespace kr::recording::test
