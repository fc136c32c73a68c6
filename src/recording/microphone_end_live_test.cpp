// The end of a take's microphone: sound captured up to the stop reaches the
// take, also from a source that hands its sound on seconds at a time (the
// test sound server's sine source sends two seconds at once), and from the
// monitor of a sink that plays a tone.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "platform/audio_streams.hpp"
#include "platform/testing/services.hpp"
#include "recording/audio_test_support.hpp"
#include "recording/ffmpeg_child.hpp"
#include "recording/recording_controller.hpp"
#include "recording/recording_test_support.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A 1 kHz tone of amplitude 0.25 played into the null sink while it lives.
class NullSinkTone {
 public:
  NullSinkTone() {
    platform::PlaybackStreamRequest tone;
    tone.sink = "kr_null";
    tone.format = {platform::SampleFormat::Float32, 48000, 2};
    tone.buffer = 100ms;
    tone.on_fill = [this](std::span<std::byte> bytes) {
      const auto samples = test::sine_frames(bytes.size() / 8, 2, 48000, 1000, 0.25, frame_);
      frame_ += bytes.size() / 8;
      std::memcpy(bytes.data(), samples.data(), bytes.size());
    };
    auto opened = platform::system_audio_streams().open_playback_stream(std::move(tone));
    EXPECT_TRUE(opened) << opened.error().text();
    if (opened) stream_ = std::move(*opened);
  }

 private:
  std::uint64_t frame_ = 0;
  std::unique_ptr<platform::AudioStream> stream_;
};

// The RMS of the decoded microphone file over the `ms` before `end_ms`
// (process clock) of a session whose sound begins at `media_start_ms`.
double rms_before_end(const std::vector<float>& sound, double media_start_ms, double end_ms, double ms) {
  const auto at = [&](double t) {
    return std::min<std::size_t>(sound.size(), static_cast<std::size_t>(std::max(0.0, (t - media_start_ms) * 48)));
  };
  return test::rms_of(std::vector<float>(sound.begin() + long(at(end_ms - ms)), sound.begin() + long(at(end_ms))));
}

TEST(MicrophoneEndLive, ATonePlayingToTheStopIsInTheTakesLastTenthOfASecond) {
  KR_TEST_SERVICES_OR_FAIL(services);
  (void)services;
  test::ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  struct Case {
    const char* microphone;
    bool tone;  // played into the null sink, whose monitor is the microphone
  };
  for (const Case& c : {Case{"kr_sine", false}, Case{"kr_null.monitor", true}}) {
    SCOPED_TRACE(c.microphone);
    kr::test::TempFolder scratch("microphone-end");
    std::optional<NullSinkTone> tone;
    if (c.tone) tone.emplace();
    RecordingConfig config;
    const auto displays = platform::system_displays().list_displays();
    ASSERT_FALSE(displays.empty());
    config.source = CaptureSource::Display{displays.front().id};
    config.output_dir = scratch / "rec";
    config.version = "kestrova-test";
    config.fps = 30;
    config.microphone = c.microphone;
    // Opened ahead of the take, as the recording screen's countdown does: a
    // sink's monitor sends nothing for its first two seconds.
    auto opened = open_recording(config);
    ASSERT_TRUE(opened) << opened.error().display();
    auto controller = std::move(*opened);
    ASSERT_TRUE(prepare_session(*controller));
    std::this_thread::sleep_for(2500ms);
    ASSERT_TRUE(start_session(*controller));
    std::this_thread::sleep_for(2500ms);
    ASSERT_TRUE(end_session(*controller));
    const SessionRecord session = controller->description().sessions.at(0);
    auto completed = complete_recording(std::move(controller));
    ASSERT_TRUE(completed) << completed.error().display();
    tone.reset();

    const auto sound = test::decode_channel_file(config.output_dir / audio_channel_file_name(2, "microphone", 0));
    const double end = session.process_end_ms;
    const double origin = session.media_start_ms.value_or(session.process_start_ms);
    const double last = rms_before_end(sound, origin, end, 100);
    const double before = rms_before_end(sound, origin, end - 1000, 500);
    std::printf("%s: RMS %.3f in the last 100 ms, %.3f a second before\n", c.microphone, last, before);
    EXPECT_GT(before, 0.2) << "the tone is in the take\n"
                           << test::read_whole_file(config.output_dir / "ravazavizire.log");
    EXPECT_GT(last, 0.5 * before) << "the take's last 100 ms lost their sound";
  }
}

}  // namespace
}  // namespace kr::recording
