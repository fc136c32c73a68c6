// Takes and meters on the test sound server, fed through pipe sources of
// each sample layout that the test loads for itself.

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/watched.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/process.hpp"
#include "platform/testing/services.hpp"
#include "audio/mic_meter.hpp"
#include "audio/microphone.hpp"

namespace kr::audio {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string pactl(std::vector<std::string> args) {
  platform::Command command("/usr/bin/pactl");
  command.args = std::move(args);
  auto output = platform::run_to_completion(command, platform::RunOptions{.time_limit = 10s});
  std::string text = output && output->status.success() ? output->stdout_bytes : std::string();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// A pipe source on the test server for the length of a test, fed from a FIFO
// in the test's folder.
class PipeSource {
 public:
  PipeSource(std::string name, const std::filesystem::path& folder, const std::string& format, int channels)
      : name_(std::move(name)), fifo_(folder / (name_ + ".fifo")) {
    module_ = pactl({"load-module", "module-pipe-source", "source_name=" + name_, "file=" + fifo_.string(),
                     "format=" + format, "rate=48000", "channels=" + std::to_string(channels)});
  }
  ~PipeSource() {
    if (!module_.empty()) pactl({"unload-module", module_});
  }
  PipeSource(const PipeSource&) = delete;
  PipeSource& operator=(const PipeSource&) = delete;

  bool loaded() const { return !module_.empty(); }
  const std::string& name() const { return name_; }

  // Writes `bytes` into the FIFO at once (they must fit its buffer).
  ::testing::AssertionResult write(const std::string& bytes) const {
    const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return ::testing::AssertionFailure() << "open: " << std::strerror(errno);
    const auto written = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (written != static_cast<ssize_t>(bytes.size()))
      return ::testing::AssertionFailure() << "wrote " << written << " of " << bytes.size();
    return ::testing::AssertionSuccess();
  }

 private:
  std::string name_;
  std::filesystem::path fifo_;
  std::string module_;
};

template <class T>
void put(std::string& out, T value, std::size_t bytes = sizeof(T)) {
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.append(raw, bytes);  // little-endian: the low bytes first
}

// Where `expected` starts among `samples` (each within `tolerance`), or npos.
std::size_t find_run(const std::vector<float>& samples, const std::vector<float>& expected, float tolerance) {
  if (samples.size() < expected.size()) return std::string::npos;
  for (std::size_t at = 0; at + expected.size() <= samples.size(); ++at) {
    bool all = true;
    for (std::size_t i = 0; i < expected.size() && all; ++i)
      all = std::fabs(samples[at + i] - expected[i]) <= tolerance;
    if (all) return at;
  }
  return std::string::npos;
}

TEST(MicrophoneLive, ATakeReturnsWhatThePipeSourceCarriedInEachLayout) {
  KR_TEST_SERVICES_OR_FAIL(services);
  (void)services;
  test::TempFolder folder;
  struct Case {
    const char* format;
    int channels;
    float tolerance;
  };
  // The 24-bit source keeps its samples in 32-bit words: a pipe source of
  // packed 3-byte frames may read a part of a frame from its FIFO, and the
  // server then aborts.
  const Case cases[] = {{"s16le", 1, 0.0f}, {"float32le", 1, 0.0f}, {"s16le", 2, 0.0f}, {"s24-32le", 1, 1e-6f}};
  constexpr std::size_t kFrames = 2400;
  for (const auto& c : cases) {
    const std::string name = std::string("kr_take_") + (c.format[1] == '1' ? "s16" : c.format[0] == 'f' ? "f32" : "s24") +
                             "_" + std::to_string(c.channels);
    SCOPED_TRACE(name);
    PipeSource source(name, folder.path(), c.format, c.channels);
    ASSERT_TRUE(source.loaded());

    std::string bytes;
    std::vector<float> expected;
    for (std::size_t i = 0; i < kFrames; ++i) {
      if (c.format == std::string("s16le")) {
        const auto v = static_cast<std::int16_t>(1000 + i);
        expected.push_back(static_cast<float>(v) * 0x1p-15f);
        put(bytes, v);
        if (c.channels == 2) put(bytes, std::int16_t{-20000});  // the right channel is left out
      } else if (c.format == std::string("float32le")) {
        const float v = static_cast<float>(i + 1) / 4096.0f - 0.25f;
        expected.push_back(v);
        put(bytes, v);
      } else {
        const auto v = static_cast<std::int32_t>((i + 1) * 1500);
        expected.push_back(static_cast<float>(v) / 8388608.0f);
        put(bytes, v);
      }
    }

    auto take = open_microphone(MicrophoneInfo{name, "Pipe", false}, 0, "Pipe");
    ASSERT_TRUE(take.has_value()) << take.error().text();
    EXPECT_EQ(take->sample_rate, 48000u);
    ASSERT_TRUE(source.write(bytes));
    auto found = [&] {
      std::lock_guard lock(take->capture->mutex);
      return find_run(take->capture->capture.samples, expected, c.tolerance) != std::string::npos;
    };
    const auto deadline = Clock::now() + test::kEventWaitLimit;
    while (!found() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    const TakeCapture captured = stop_microphone_take(std::move(*take));
    EXPECT_NE(find_run(captured.samples, expected, c.tolerance), std::string::npos);
  }

  // No choice: the server's default source, in its own rate.
  auto take = open_microphone(std::nullopt, 0, "System default");
  ASSERT_TRUE(take.has_value()) << take.error().text();
  EXPECT_EQ(take->sample_rate, 44100u);  // kr_sine
}

TEST(MicrophoneLive, AMeterFollowsASineThenDecaysInSilence) {
  KR_TEST_SERVICES_OR_FAIL(services);
  (void)services;
  test::TempFolder folder;
  PipeSource source("kr_meter_pipe", folder.path(), "s16le", 1);
  ASSERT_TRUE(source.loaded());
  auto meter = open_level_meter(source.name());
  ASSERT_TRUE(meter.has_value());

  // 0.2 s of a 1 kHz sine at 0.5, then 0.4 s of silence, written as a
  // microphone would deliver them: 10 ms at a time (the pipe source passes on
  // whatever the FIFO holds at once).
  std::vector<std::string> chunks;
  for (int chunk = 0; chunk < 60; ++chunk) {
    std::string bytes;
    for (int i = chunk * 480; i < (chunk + 1) * 480; ++i)
      put(bytes, chunk >= 20 ? std::int16_t{0}
                             : static_cast<std::int16_t>(
                                   std::lround(0.5 * 32767 * std::sin(2 * std::numbers::pi * 1000 * i / 48000))));
    chunks.push_back(std::move(bytes));
  }
  std::thread writer([&] {
    const auto start = Clock::now();
    for (std::size_t k = 0; k < chunks.size(); ++k) {
      EXPECT_TRUE(source.write(chunks[k]));
      std::this_thread::sleep_until(start + (k + 1) * 10ms);
    }
  });

  float highest = 0;
  auto deadline = Clock::now() + test::kEventWaitLimit;
  while (meter->level->load() < 0.45f && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  // Through the rest of the sine and into the silence, the level never
  // passes the sine's peak and falls away once the silence arrives.
  deadline = Clock::now() + test::kEventWaitLimit;
  float level = meter->level->load();
  while (level >= 0.02f && Clock::now() < deadline) {
    highest = std::max(highest, level);
    std::this_thread::sleep_for(1ms);
    level = meter->level->load();
  }
  writer.join();
  EXPECT_GE(highest, 0.45f);
  EXPECT_LE(highest, 0.5f);
  EXPECT_LT(level, 0.02f);
}

}  // namespace
}  // namespace kr::audio
