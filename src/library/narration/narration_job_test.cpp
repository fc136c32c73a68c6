#include "library/narration/narration_job.hpp"

#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/watched.hpp"
#include "platform/audio_streams.hpp"
#include "platform/fake/audio_output.hpp"
#include "platform/testing/services.hpp"

namespace kr::library {
namespace {

using namespace std::chrono_literals;

NarrationTake take(std::string file) {
  NarrationTake t;
  t.file_name = std::move(file);
  return t;
}

// A slot with a job running, the job's sender, and a speaker with one
// default device.
struct Slot {
  NarrationJob job;
  platform::fake::FakeAudioOutputService speaker;
  std::optional<core::Sender<NarrationMessage>> sender;

  Slot() {
    speaker.add_default_sink();
    auto start = begin_narration_job(job, NarrationActivity::Reading);
    sender.emplace(std::move(start.sender));
    job.busy_take_id = "abc";
  }
  void send(NarrationMessage message) { ASSERT_TRUE(sender->send(std::move(message))); }
  std::optional<std::vector<NarrationTake>> poll() { return poll_narration_job(job, speaker); }
};

TEST(NarrationPoll, KeepsTheJobUntilAFinalMessage) {
  Slot s;
  s.send(NarrationProgress{10, 100});
  s.send(NarrationProgress{40, 100});
  EXPECT_FALSE(s.poll());
  EXPECT_TRUE(narration_job_running(s.job));
  EXPECT_EQ(s.job.progress, (NarrationProgress{40, 100}));
  EXPECT_EQ(s.job.busy_take_id, "abc");

  s.send(NarrationDone{});
  EXPECT_FALSE(s.poll());
  EXPECT_FALSE(narration_job_running(s.job));
  EXPECT_FALSE(s.job.cancel);
  EXPECT_FALSE(s.job.progress);
  EXPECT_FALSE(s.job.busy_take_id);
  EXPECT_FALSE(s.job.error);
  // No job: nothing to read, nothing returned.
  EXPECT_FALSE(s.poll());
}

TEST(NarrationPoll, FailuresReplaceTheErrorExceptCancelled) {
  {
    Slot s;
    s.job.error = "older";
    s.send(NarrationFailed{"cancelled"});
    EXPECT_FALSE(s.poll());
    EXPECT_FALSE(narration_job_running(s.job));
    EXPECT_EQ(s.job.error, "older");
  }
  {
    Slot s;
    s.job.error = "older";
    s.send(NarrationProgress{1, 2});
    s.send(NarrationFailed{"unknown voice x"});
    EXPECT_FALSE(s.poll());
    EXPECT_FALSE(narration_job_running(s.job));
    EXPECT_FALSE(s.job.progress);
    EXPECT_EQ(s.job.error, "unknown voice x");
    // The error outlives the job; the next start clears it.
    begin_narration_job(s.job, NarrationActivity::Preview);
    EXPECT_FALSE(s.job.error);
    EXPECT_EQ(s.job.activity, NarrationActivity::Preview);
  }
}

TEST(NarrationPoll, ReturnsTheLastTakesOfOnePoll) {
  Slot s;
  s.send(NarrationTakes{{take("a.wav")}});
  s.send(NarrationTakes{{take("b.wav"), take("c.wav")}});
  s.sender.reset();  // the thread ends after its message: no error for that
  const auto takes = s.poll();
  ASSERT_TRUE(takes);
  ASSERT_EQ(takes->size(), 2u);
  EXPECT_EQ((*takes)[0].file_name, "b.wav");
  EXPECT_FALSE(narration_job_running(s.job));
  EXPECT_FALSE(s.job.error);
}

TEST(NarrationPoll, AJobThatStopsWithoutAFinalMessageEnds) {
  Slot s;
  s.send(NarrationProgress{5, 10});
  EXPECT_FALSE(s.poll());
  s.sender.reset();
  EXPECT_FALSE(s.poll());
  EXPECT_FALSE(narration_job_running(s.job));
  EXPECT_EQ(s.job.error, "the narration job stopped unexpectedly");
  EXPECT_FALSE(s.job.busy_take_id);
}

TEST(NarrationPoll, CancelSetsTheFlagTheThreadHolds) {
  NarrationJob job;
  cancel_narration_job(job);  // nothing runs: nothing happens
  auto start = begin_narration_job(job, NarrationActivity::Reading);
  EXPECT_FALSE(start.cancel.is_cancelled());
  cancel_narration_job(job);
  EXPECT_TRUE(start.cancel.is_cancelled());
}

// Plays `frames` frames of `channels` floats from a fake stream.
std::vector<float> pull(platform::fake::FakeAudioStream& stream, std::size_t frames, std::size_t channels) {
  std::vector<float> samples(frames * channels);
  EXPECT_TRUE(stream.fill(std::as_writable_bytes(std::span(samples))));
  return samples;
}

TEST(NarrationPreview, PlaysOnTheDefaultDeviceAndClosesWhenPlayed) {
  Slot s;
  s.send(NarrationPreview{std::vector<float>(24000, 0.25f), {}});
  EXPECT_FALSE(s.poll());
  EXPECT_FALSE(narration_job_running(s.job));
  ASSERT_TRUE(s.job.preview_stream);
  const auto stream = s.speaker.streams.wait_for_stream();
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->format.rate, 48000u);
  EXPECT_EQ(stream->format.channels, 2u);
  EXPECT_EQ(stream->format.sample_format, platform::SampleFormat::Float32);

  // 48,000 frames at 48 kHz play the 24,000 samples.
  const auto played = pull(*stream, 48000, 2);
  EXPECT_FLOAT_EQ(played.front(), 0.25f);
  EXPECT_FLOAT_EQ(played.back(), 0.25f);
  s.poll();
  EXPECT_TRUE(s.job.preview_stream);
  const auto after = pull(*stream, 10, 2);
  EXPECT_EQ(after, std::vector<float>(20, 0.0f));
  s.poll();
  EXPECT_FALSE(s.job.preview_stream);
  EXPECT_FALSE(stream->is_open());
}

TEST(NarrationPreview, ANewPreviewCutsTheOldOneOff) {
  Slot s;
  s.send(NarrationPreview{std::vector<float>(24000, 0.5f), {}});
  s.poll();
  const auto first = s.speaker.streams.wait_for_stream(1);
  ASSERT_TRUE(first);
  auto start = begin_narration_job(s.job, NarrationActivity::Preview);
  start.sender.send(NarrationPreview{std::vector<float>(100, 0.5f), {}});
  s.poll();
  const auto second = s.speaker.streams.wait_for_stream(2);
  ASSERT_TRUE(second);
  EXPECT_FALSE(first->is_open());
  EXPECT_TRUE(second->is_open());
}

TEST(NarrationPreview, FailuresEndTheJobWithTheCause) {
  {
    NarrationJob job;
    platform::fake::FakeAudioOutputService speaker;  // no default device
    auto start = begin_narration_job(job, NarrationActivity::Preview);
    start.sender.send(NarrationPreview{{0.1f}, {}});
    EXPECT_FALSE(poll_narration_job(job, speaker));
    EXPECT_FALSE(narration_job_running(job));
    EXPECT_EQ(job.error, "Could not play the preview: no speaker or headphones");
    EXPECT_FALSE(job.preview_stream);
  }
  {
    NarrationJob job;
    platform::fake::FakeAudioOutputService speaker;
    speaker.add_default_sink();
    speaker.streams.open_failure = Error{"Connection refused"};
    auto start = begin_narration_job(job, NarrationActivity::Preview);
    start.sender.send(NarrationPreview{{0.1f}, {}});
    poll_narration_job(job, speaker);
    EXPECT_EQ(job.error, "Could not play the preview: Connection refused");
  }
}

std::shared_ptr<const std::vector<float>> shared(std::vector<float> samples) {
  return std::make_shared<const std::vector<float>>(std::move(samples));
}

TEST(PreviewBuffer, InterpolatesOverEveryChannelOfAFrame) {
  PreviewPlayback playback = preview_playback(shared({0.0f, 1.0f, 0.5f}), 48000, 2);
  EXPECT_DOUBLE_EQ(playback.step, 0.5);
  std::vector<float> buffer(16, -9.0f);
  fill_preview_buffer(playback, std::span(buffer));
  const std::vector<float> expected = {0, 0, 0.5f, 0.5f, 1, 1, 0.75f, 0.75f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0};
  EXPECT_EQ(buffer, expected);
  EXPECT_TRUE(playback.done->load());

  // A 44.1 kHz mono device: a step of 24000/44100, the fraction in single
  // precision.
  const std::vector<float> source = {0.1f, -0.4f, 0.9f, 0.3f};
  PreviewPlayback slow = preview_playback(shared(source), 44100, 1);
  EXPECT_DOUBLE_EQ(slow.step, 24000.0 / 44100.0);
  std::vector<float> mono(5);
  fill_preview_buffer(slow, std::span(mono));
  for (std::size_t k = 0; k < mono.size(); ++k) {
    const double position = double(k) * 24000.0 / 44100.0;
    const auto i = static_cast<std::size_t>(position);
    const float fraction = static_cast<float>(position - double(i));
    EXPECT_FLOAT_EQ(mono[k], source[i] + fraction * (source[i + 1] - source[i])) << k;
  }
  EXPECT_FALSE(slow.done->load());

  // A last frame shorter than the channel count is filled too.
  PreviewPlayback odd = preview_playback(shared({0.3f}), 24000, 2);
  std::vector<float> three(3, -9.0f);
  fill_preview_buffer(odd, std::span(three));
  EXPECT_EQ(three, (std::vector<float>{0.3f, 0.3f, 0.0f}));
}

TEST(PreviewBuffer, IntegerFormScalesClampsAndTruncates) {
  PreviewPlayback playback = preview_playback(shared({1.5f, -1.5f, 0.5f, -0.5f}), 24000, 1);
  std::vector<std::int16_t> buffer(5, 99);
  fill_preview_buffer(playback, std::span(buffer));
  EXPECT_EQ(buffer, (std::vector<std::int16_t>{32767, -32768, 16383, -16383, 0}));
}

TEST(PreviewBuffer, SetsDoneAfterTheLastSampleHasPlayed) {
  PreviewPlayback playback = preview_playback(shared(std::vector<float>(24000, 0.2f)), 48000, 2);
  std::vector<float> buffer(2 * 48000);
  fill_preview_buffer(playback, std::span(buffer));
  EXPECT_FALSE(playback.done->load());
  std::vector<float> next(2);
  fill_preview_buffer(playback, std::span(next));
  EXPECT_TRUE(playback.done->load());
  EXPECT_EQ(next, (std::vector<float>{0, 0}));
}

// A preview on the test sound server plays into the null sink, and the poll
// after its length closes the stream.
TEST(NarrationPreviewLive, PlaysIntoTheDefaultSink) {
  KR_TEST_SERVICES_OR_FAIL(services);
  const auto streams = platform::pulse_audio_stream_service(services.pulse_server);
  const auto speaker = platform::pulse_audio_output_service(services.pulse_server);

  test::Watched<float> loudest;
  platform::CaptureStreamRequest request;
  request.source = "kr_null.monitor";
  request.format = platform::AudioStreamFormat{platform::SampleFormat::Float32, 48000, 1};
  request.buffer = 10ms;
  request.on_audio = [&](const platform::CapturedAudio& audio) {
    loudest.change([&](float& peak) {
      for (std::size_t at = 0; at + sizeof(float) <= audio.bytes.size(); at += sizeof(float)) {
        float value;
        std::memcpy(&value, audio.bytes.data() + at, sizeof value);
        peak = std::max(peak, std::abs(value));
      }
    });
  };
  auto monitor = streams->open_capture_stream(std::move(request));
  ASSERT_TRUE(monitor) << monitor.error().text();

  std::vector<float> tone(12000);  // half a second of 440 Hz
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * float(std::sin(2 * std::numbers::pi * 440.0 * double(i) / 24000));
  NarrationJob job;
  auto start = begin_narration_job(job, NarrationActivity::Preview);
  start.sender.send(NarrationPreview{tone, {}});
  poll_narration_job(job, *speaker);
  ASSERT_FALSE(job.error) << *job.error;
  ASSERT_TRUE(job.preview_stream);

  const auto deadline = std::chrono::steady_clock::now() + test::kEventWaitLimit;
  while (job.preview_stream && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    poll_narration_job(job, *speaker);
  }
  EXPECT_FALSE(job.preview_stream) << "the stream was not closed after the preview";
  // The null sink first plays in blocks: the monitor may carry it later.
  EXPECT_TRUE(loudest.wait_until([](float peak) { return peak > 0.1f; })) << "the monitor stayed silent";
}

}  // namespace
}  // namespace kr::library
