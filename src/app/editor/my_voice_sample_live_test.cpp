// Voice samples recorded from the test sound server's pipe microphone and
// judged as the own-voice form does when the user presses Stop.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/watched.hpp"
#include "app/editor/my_voice_form.hpp"
#include "audio/microphone.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/testing/services.hpp"

namespace kr::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Feeds the pipe microphone 10 ms blocks of `sample(n)` (s16le, 48 kHz) in
// real time while it lives.
class PipeFeed {
 public:
  PipeFeed(std::string fifo, std::function<std::int16_t(std::size_t)> sample)
      : fifo_(std::move(fifo)), sample_(std::move(sample)), thread_([this] { run(); }) {}
  ~PipeFeed() {
    stop_ = true;
    // A writer still waiting for the server to read is let go by a reader of
    // our own.
    const int unblock = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    thread_.join();
    if (unblock < 0) return;
    // What the server left unread would open the next take: empty the pipe.
    char rest[4096];
    while (::read(unblock, rest, sizeof rest) > 0) {
    }
    ::close(unblock);
  }
  PipeFeed(const PipeFeed&) = delete;
  PipeFeed& operator=(const PipeFeed&) = delete;

  // Whether the first block has gone into the pipe.
  bool started() const { return started_; }

 private:
  void run() {
    const int fd = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    // The server stops reading once the take ends: a full pipe drops the
    // block instead of holding the feed (and the test's end) for good.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::size_t n = 0;
    auto next = std::chrono::steady_clock::now();
    while (!stop_) {
      std::vector<std::int16_t> block(480);
      for (auto& s : block) s = sample_(n++);
      if (::write(fd, block.data(), block.size() * 2) < 0) {
        if (errno != EAGAIN) break;
      } else {
        started_ = true;
      }
      next += 10ms;
      std::this_thread::sleep_until(next);
    }
    ::close(fd);
  }

  std::string fifo_;
  std::function<std::int16_t(std::size_t)> sample_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> started_{false};
  std::thread thread_;
};

TEST(MyVoiceSampleLive, PipeTakesAreJudgedGoodSilentAndDistorted) {
  KR_TEST_SERVICES_OR_FAIL(services);
  // The texts themselves are pinned by the form's own tests.
  const auto silent = voice_sample_message(true, false);
  const auto loud = voice_sample_message(false, true);
  struct Case {
    const char* what;
    std::function<std::int16_t(std::size_t)> sample;
    std::optional<std::string> message;
    bool chosen;
  };
  const std::vector<Case> cases = {
      {"a spoken-level tone",
       [](std::size_t n) {
         return static_cast<std::int16_t>(16384 * std::sin(2 * std::numbers::pi * 220.0 * double(n) / 48000.0));
       },
       std::nullopt, true},
      {"a muted microphone", [](std::size_t) { return std::int16_t{0}; }, silent, false},
      {"a full-scale square", [](std::size_t n) { return (n / 120) % 2 ? std::int16_t{32767} : std::int16_t{-32767}; },
       loud, true},
  };
  test::TempFolder temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MyVoiceState form;
    form.message = "from the sample before";
    auto take = audio::open_microphone(audio::MicrophoneInfo{"kr_pipe", "Pipe", false}, 0, "Pipe");
    ASSERT_TRUE(take.has_value()) << take.error().text();
    form.take = std::move(*take);
    {
      PipeFeed feed(services.pulse_pipe, c.sample);
      const auto captured = [&] {
        std::lock_guard lock(form.take->capture->mutex);
        return form.take->capture->capture.samples.size();
      };
      // The server sends silence until the feed writes, which can take a
      // while on a busy machine: the take must hold 0.8 s from the first
      // block on, so each case judges what it fed.
      const auto deadline = std::chrono::steady_clock::now() + test::kEventWaitLimit;
      while (!feed.started() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
      const std::size_t before_feed = captured();
      const auto enough = [&] { return captured() >= before_feed + 48000 * 8 / 10; };
      while (!enough() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
      ASSERT_TRUE(enough());
      check_voice_sample(form, temp.path() / "samples");
    }
    EXPECT_FALSE(form.take);
    EXPECT_EQ(form.message, c.message);
    ASSERT_EQ(form.recordings.size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(form.recordings[0].path));
    EXPECT_GE(form.recordings[0].duration_ms, 800);
    EXPECT_EQ(form.chosen.size(), c.chosen ? 1u : 0u);
  }
}

}  // namespace
}  // namespace kr::app
