#pragma once
// A microphone for live tests: the test sound server's pipe source
// (KR_TEST_PULSE_PIPE, s16le, 48 kHz, mono) fed in real time, a few
// milliseconds at a time as the time passes, so that the sound server gets
// every piece when its time has come, as from a real device. It sends
// silence, a 1 kHz tone of amplitude 0.5 over the stretches of the steady
// clock asked for, a full-scale square wave (400 Hz) over others, and
// nothing at all while it stalls (the stalled stretch
// never arrives, as from a device that stopped for a while).

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <numbers>
#include <string>
#include <utility>
#include <thread>
#include <vector>

namespace kr::recording::test {

class PipeMicrophone {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kRate = 48000;
  static constexpr double kToneHz = 1000;
  static constexpr double kToneLevel = 0.5;

  // The sound server reads the pipe only while a stream records from it:
  // the feeding thread waits for that before it sends anything.
  explicit PipeMicrophone(std::string fifo) : fifo_(std::move(fifo)), thread_([this] { run(); }) {}
  ~PipeMicrophone() {
    stop_ = true;
    // A thread still waiting for a reader is let go by one of our own.
    const int unblock = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    thread_.join();
    if (unblock >= 0) ::close(unblock);
  }
  PipeMicrophone(const PipeMicrophone&) = delete;
  PipeMicrophone& operator=(const PipeMicrophone&) = delete;

  bool ok() const { return ::access(fifo_.c_str(), W_OK) == 0; }

  // The tone from `at` for `length`.
  void tone(Clock::time_point at, std::chrono::milliseconds length) {
    std::lock_guard lock(mutex_);
    tones_.push_back({at, at + length});
  }
  // The full-scale square from `at` for `length` (a microphone that clips).
  void square(Clock::time_point at, std::chrono::milliseconds length) {
    std::lock_guard lock(mutex_);
    squares_.push_back({at, at + length});
  }
  // Nothing is written from `at` for `length`.
  void stall(Clock::time_point at, std::chrono::milliseconds length) {
    std::lock_guard lock(mutex_);
    stalls_.push_back({at, at + length});
  }

 private:
  struct Stretch {
    Clock::time_point from;
    Clock::time_point to;
    bool holds(Clock::time_point t) const { return t >= from && t < to; }
  };

  void run() {
    const int fd = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    // What the server does not read while no stream records is lost, as from
    // a microphone nobody listens to; the feeding never blocks.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    feed(fd);
    ::close(fd);
  }

  void feed(int fd) {
    const Clock::time_point origin = Clock::now();
    std::uint64_t sent = 0;  // samples from `origin` on, written or skipped
    std::vector<std::int16_t> block;
    while (!stop_) {
      const auto now = Clock::now();
      const auto due = static_cast<std::uint64_t>(std::chrono::duration<double>(now - origin).count() * kRate);
      block.clear();
      {
        std::lock_guard lock(mutex_);
        for (; sent < due; ++sent) {
          const Clock::time_point t =
              origin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(sent) / kRate));
          bool stalled = false;
          for (const Stretch& s : stalls_) stalled = stalled || s.holds(t);
          if (stalled) continue;
          bool loud = false;
          for (const Stretch& s : tones_) loud = loud || s.holds(t);
          bool clipping = false;
          for (const Stretch& s : squares_) clipping = clipping || s.holds(t);
          double value = loud ? kToneLevel * std::sin(2 * std::numbers::pi * kToneHz * double(sent) / kRate) : 0.0;
          if (clipping) value = (sent / 60) % 2 ? 1.0 : -1.0;
          block.push_back(static_cast<std::int16_t>(std::lround(value * 32767)));
        }
      }
      if (!block.empty() && ::write(fd, block.data(), block.size() * sizeof(std::int16_t)) < 0 && errno != EAGAIN)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  std::string fifo_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Stretch> tones_;
  std::vector<Stretch> stalls_;
  std::vector<Stretch> squares_;
  std::thread thread_;
};

// The index of the first sample of `samples` (mono) whose magnitude reaches
// half the tone's level; none when there is none. AAC smears a little noise
// in front of an onset, well below that.
inline std::optional<std::size_t> first_loud_sample(const std::vector<float>& samples) {
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (std::abs(samples[i]) >= PipeMicrophone::kToneLevel / 2) return i;
  return std::nullopt;
}

}  // namespace kr::recording::test
