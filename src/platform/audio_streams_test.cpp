#include "platform/audio_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/watched.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/process.hpp"
#include "platform/testing/services.hpp"

namespace kr::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(AudioStreams, FailsWithoutAServerOrWithAFormatItCannotCarry) {
  test::TempFolder folder;
  const auto streams = pulse_audio_stream_service("unix:" + (folder.path() / "no-server").string());
  const auto started = Clock::now();
  auto capture = streams->open_capture_stream({});
  ASSERT_FALSE(capture.has_value());
  EXPECT_EQ(capture.error().text(), "Could not reach the sound server: Connection refused.");
  EXPECT_LT(Clock::now() - started, 2s);

  CaptureStreamRequest unsigned16;
  unsigned16.format.sample_format = SampleFormat::Unsigned16;
  auto refused = streams->open_capture_stream(unsigned16);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "The sound server cannot carry samples in the layout u16.");

  PlaybackStreamRequest no_channels;
  no_channels.format.channels = 0;
  auto empty = streams->open_playback_stream(no_channels);
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().text(), "The sound server cannot carry a stream of 0 channels at 48000 Hz.");
}

// What a capture stream delivered, collected on the stream's thread; every
// buffer and error wakes a test waiting for what it needs.
struct Collected {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::byte> bytes;
  std::vector<CapturedAudio> buffers;  // spans no longer valid; instants and sizes only
  std::vector<std::string> errors;

  CaptureStreamRequest request(std::string source, AudioStreamFormat format) {
    CaptureStreamRequest request;
    request.source = std::move(source);
    request.format = format;
    request.on_audio = [this](const CapturedAudio& audio) {
      {
        std::lock_guard lock(mutex);
        bytes.insert(bytes.end(), audio.bytes.begin(), audio.bytes.end());
        buffers.push_back(audio);
      }
      changed.notify_all();
    };
    request.on_error = [this](const Error& error) {
      {
        std::lock_guard lock(mutex);
        errors.push_back(error.text());
      }
      changed.notify_all();
    };
    return request;
  }

  std::size_t size() {
    std::lock_guard lock(mutex);
    return bytes.size();
  }

  // Waits until `done()` holds (called under the lock, after every buffer
  // and error); false when it still does not after `limit`.
  template <class Done>
  bool wait_until(Done&& done, std::chrono::milliseconds limit = test::kEventWaitLimit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, done);
  }

  // Waits until `count` bytes have arrived; false after `limit`.
  bool wait_for_bytes(std::size_t count, std::chrono::milliseconds limit = test::kEventWaitLimit) {
    return wait_until([&] { return bytes.size() >= count; }, limit);
  }

  std::vector<float> floats() {
    std::lock_guard lock(mutex);
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
  }
};

double rms(const std::vector<float>& samples, std::size_t from) {
  double sum = 0;
  for (std::size_t i = from; i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
  return samples.size() > from ? std::sqrt(sum / double(samples.size() - from)) : 0.0;
}

TEST(AudioStreamsLive, CapturesTheSineSourceWithCaptureInstants) {
  KR_TEST_SERVICES_OR_FAIL(services);
  (void)services;
  // The sine source sends two seconds of sound at a time: one block when the
  // stream starts, the next two seconds later, each with its latency known.
  Collected collected;
  const AudioStreamFormat format{SampleFormat::Float32, 48000, 1};
  const auto opened_at = Clock::now();
  auto stream = system_audio_streams().open_capture_stream(collected.request("kr_sine", format));
  ASSERT_TRUE(stream.has_value()) << stream.error().text();
  ASSERT_TRUE(collected.wait_for_bytes(48000 * sizeof(float) * 3));
  stream->reset();
  const auto closed_at = Clock::now();

  // A 440 Hz sine of amplitude 0.5 has an RMS of 0.354.
  EXPECT_NEAR(rms(collected.floats(), 0), 0.3536, 0.01);
  std::lock_guard lock(collected.mutex);
  EXPECT_TRUE(collected.errors.empty());
  // Every buffer was captured before its callback; from the second block on,
  // the buffers' capture instants follow on from each other as their sound
  // does, within about two 10 ms fragments: the server's latency estimate
  // moves by a fragment when the machine is busy.
  using Ms = std::chrono::duration<double, std::milli>;
  auto start_of = [](const CapturedAudio& buffer) {
    return buffer.capture_instant - std::chrono::microseconds(buffer.frames * 1'000'000 / 48000);
  };
  int followed = 0;
  for (std::size_t i = 0; i < collected.buffers.size(); ++i) {
    const CapturedAudio& buffer = collected.buffers[i];
    EXPECT_LE(buffer.capture_instant, buffer.callback_instant);
    EXPECT_GE(buffer.callback_instant, opened_at);
    EXPECT_LE(buffer.callback_instant, closed_at);
    EXPECT_LT(buffer.callback_instant - buffer.capture_instant, 2500ms);
    if (i == 0 || buffer.callback_instant - opened_at < 1s) continue;
    EXPECT_NEAR(Ms(start_of(buffer) - collected.buffers[i - 1].capture_instant).count(), 0.0, 20.0) << i;
    ++followed;
  }
  EXPECT_GT(followed, 3);
}

TEST(AudioStreamsLive, CapturesThePipeSourceInItsOwnLayout) {
  KR_TEST_SERVICES_OR_FAIL(services);
  Collected collected;
  auto stream = system_audio_streams().open_capture_stream(
      collected.request("kr_pipe", AudioStreamFormat{SampleFormat::Signed16, 48000, 1}));
  ASSERT_TRUE(stream.has_value()) << stream.error().text();

  // A ramp of distinct values written into the pipe comes out unchanged.
  std::vector<std::int16_t> ramp(4800);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(1000 + i);
  const int fd = ::open(services.pulse_pipe.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ASSERT_EQ(::write(fd, ramp.data(), ramp.size() * 2), static_cast<ssize_t>(ramp.size() * 2));
  ::close(fd);

  // Called under the collection's lock.
  auto contains_ramp = [&] {
    std::vector<std::int16_t> got(collected.bytes.size() / 2);
    std::memcpy(got.data(), collected.bytes.data(), got.size() * 2);
    return std::search(got.begin(), got.end(), ramp.begin(), ramp.end()) != got.end();
  };
  EXPECT_TRUE(collected.wait_until(contains_ramp));
}

TEST(AudioStreamsLive, PlaysIntoTheNullSinkAndItsMonitorCarriesIt) {
  KR_TEST_SERVICES_OR_FAIL(services);
  (void)services;
  Collected collected;
  auto monitor = system_audio_streams().open_capture_stream(
      collected.request("kr_null.monitor", AudioStreamFormat{SampleFormat::Float32, 48000, 2}));
  ASSERT_TRUE(monitor.has_value()) << monitor.error().text();

  // A 1 kHz tone of amplitude 0.25 in both channels.
  std::uint64_t frame = 0;
  PlaybackStreamRequest tone;
  tone.sink = "kr_null";
  tone.format = AudioStreamFormat{SampleFormat::Float32, 48000, 2};
  tone.buffer = 100ms;
  std::atomic<int> fills{0};
  tone.on_fill = [&](std::span<std::byte> bytes) {
    std::vector<float> samples(bytes.size() / sizeof(float));
    for (std::size_t i = 0; i < samples.size(); i += 2, ++frame)
      samples[i] = samples[i + 1] = 0.25f * float(std::sin(2 * std::numbers::pi * 1000.0 * double(frame) / 48000.0));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    ++fills;
  };
  auto player = system_audio_streams().open_playback_stream(std::move(tone));
  ASSERT_TRUE(player.has_value()) << player.error().text();
  // The null sink plays in blocks of up to two seconds, so the tone may take
  // that long to reach its monitor.
  // Called under the collection's lock.
  auto tone_arrived = [&] {
    for (std::size_t i = 0; i + sizeof(float) <= collected.bytes.size(); i += sizeof(float)) {
      float sample = 0;
      std::memcpy(&sample, collected.bytes.data() + i, sizeof sample);
      if (std::abs(sample) >= 0.2f) return true;
    }
    return false;
  };
  EXPECT_TRUE(collected.wait_until(tone_arrived));
  player->reset();
  // No fill runs once the stream is destroyed: one that did would be counted
  // here, while the monitor goes on until it has carried the silence after
  // the tone.
  const int fills_at_stop = fills.load();
  const std::size_t heard_at_stop = collected.size();
  EXPECT_TRUE(collected.wait_for_bytes(heard_at_stop + 48000 * 2 * sizeof(float)));
  EXPECT_EQ(fills.load(), fills_at_stop) << "no fill after the stream is destroyed";
  monitor->reset();

  const auto samples = collected.floats();
  float peak = 0;
  for (float sample : samples) peak = std::max(peak, std::abs(sample));
  EXPECT_NEAR(peak, 0.25f, 0.02f);
  std::lock_guard lock(collected.mutex);
  EXPECT_TRUE(collected.errors.empty());
}

TEST(AudioStreamsLive, AnUnknownSourceIsAnError) {
  KR_TEST_SERVICES_OR_FAIL(services);
  (void)services;
  Collected collected;
  auto stream = system_audio_streams().open_capture_stream(collected.request("kr_nothing", {}));
  ASSERT_FALSE(stream.has_value());
  EXPECT_EQ(stream.error().text(), "The sound server could not open the source \"kr_nothing\": No such entity.");
  auto sink = system_audio_streams().open_playback_stream(PlaybackStreamRequest{.sink = "kr_nothing"});
  ASSERT_FALSE(sink.has_value());
  EXPECT_EQ(sink.error().text(), "The sound server could not open the sink \"kr_nothing\": No such entity.");
}

TEST(AudioStreamsLive, ASourceThatGoesAwayFailsTheStreamOnce) {
  KR_TEST_SERVICES_OR_FAIL(services);
  (void)services;
  auto pactl = [](std::vector<std::string> args) {
    Command command("/usr/bin/pactl");
    command.args = std::move(args);
    auto output = run_to_completion(command, RunOptions{.time_limit = 10s});
    return output && output->status.success() ? output->stdout_bytes : std::string();
  };
  std::string module = pactl({"load-module", "module-null-sink", "sink_name=kr_gone"});
  ASSERT_FALSE(module.empty());
  while (!module.empty() && (module.back() == '\n' || module.back() == ' ')) module.pop_back();

  Collected collected;
  auto stream = system_audio_streams().open_capture_stream(
      collected.request("kr_gone.monitor", AudioStreamFormat{SampleFormat::Float32, 48000, 2}));
  ASSERT_TRUE(stream.has_value()) << stream.error().text();
  pactl({"unload-module", module});
  EXPECT_TRUE(collected.wait_until([&] { return !collected.errors.empty(); }));
  // Once the stream is destroyed no callback runs: the errors are all there.
  stream->reset();
  std::lock_guard lock(collected.mutex);
  EXPECT_EQ(collected.errors, std::vector<std::string>{"The source \"kr_gone.monitor\" stopped: Entity killed."});
}

}  // namespace
}  // namespace kr::platform
