#include "recording/audio_recorders.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "platform/fake/audio_devices.hpp"
#include "platform/fake/audio_streams.hpp"
#include "platform/testing/services.hpp"
#include "recording/audio_test_support.hpp"
#include "recording/ffmpeg_child.hpp"
#include "recording/recording_config.hpp"
#include "recording/testing/pipe_microphone.hpp"

namespace kr::recording {
namespace {

using namespace std::chrono_literals;
using platform::AudioSink;
using platform::AudioSource;
using platform::DeviceFormat;
using platform::SampleFormat;
using test::ScopedEnv;

const DeviceFormat kS16Mono{SampleFormat::Signed16, "s16le", 48000, 1};
const DeviceFormat kSixChannels{SampleFormat::Signed16, "s16le", 48000, 6};
const DeviceFormat kS24Stereo{std::nullopt, "s24le", 44100, 2};

// Two microphones of one description, a third one, and a sink's monitor.
platform::AudioDeviceList test_devices() {
  platform::AudioDeviceList devices;
  devices.sources = {
      AudioSource{"usb-a", "USB Mic", false, "", kS16Mono},
      AudioSource{"usb-b", "USB Mic", false, "", kSixChannels},
      AudioSource{"studio", "Studio Mic", false, "", kS24Stereo},
      AudioSource{"speakers.monitor", "Monitor of Speakers", true, "speakers",
                  DeviceFormat{SampleFormat::Float32, "float32le", 44100, 2}},
  };
  devices.sinks = {AudioSink{"speakers", "Speakers", "speakers.monitor",
                             DeviceFormat{SampleFormat::Float32, "float32le", 44100, 6}}};
  devices.default_source = "studio";
  devices.default_sink = "speakers";
  return devices;
}

TEST(AudioRecorders, ResolvesAMicrophoneByIdFirstThenByName) {
  const auto devices = test_devices();
  struct Case {
    std::string request;
    std::string id;  // empty: not found
  };
  const Case cases[] = {
      {"", "studio"},        {"default", "studio"}, {"usb-b", "usb-b"},  // the later of two "USB Mic"s by its id
      {"USB Mic", "usb-a"},  {"usb-a", "usb-a"},    {"Studio Mic", "studio"},
      {"speakers.monitor", "speakers.monitor"},     {"nothing", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    auto device = resolve_microphone(c.request, devices);
    if (c.id.empty()) {
      ASSERT_FALSE(device.has_value());
      EXPECT_EQ(device.error().display(), "audio: microphone not found: " + c.request);
    } else {
      ASSERT_TRUE(device.has_value()) << device.error().display();
      EXPECT_EQ(device->id, c.id);
    }
  }
  EXPECT_EQ(*resolve_microphone("usb-b", devices), (MicrophoneDevice{"usb-b", "USB Mic", kSixChannels}));
  auto without_default = devices;
  without_default.default_source.clear();
  EXPECT_EQ(resolve_microphone("default", without_default).error().display(), "audio: microphone not found: default");
}

// A recording's log, a fake sound server and an ffmpeg that writes its raw
// input into the channel file.
struct RecorderFixture {
  kr::test::TempFolder folder;
  RecorderLog log;
  platform::fake::FakeAudioDeviceService devices;
  platform::fake::FakeAudioStreamService streams;
  ScopedEnv ffmpeg{"KR_FFMPEG", test::write_copying_ffmpeg(folder.path() / "bin").string()};

  RecorderFixture() {
    log = *open_recorder_log(folder.path());
    devices.devices = test_devices();
  }
  AudioServices services(std::chrono::milliseconds limit = kAudioOpenTimeLimit) {
    return AudioServices{devices, streams, limit};
  }
  std::string log_text() const { return test::read_whole_file(folder.path() / "ravazavizire.log"); }
};

template <class T>
std::vector<std::byte> bytes_of(const std::vector<T>& values) {
  std::vector<std::byte> out(values.size() * sizeof(T));
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

// A buffer whose time lies a second after now, so that it is placed with
// silence in front of it and the file ends with its samples.
platform::CapturedAudio buffer_of(const std::vector<std::byte>& bytes, std::size_t frames) {
  const auto later = std::chrono::steady_clock::now() + 1s;
  return platform::CapturedAudio{bytes, frames, later, later};
}

// The last `count` floats of the session's raw file.
std::vector<float> file_tail(const std::filesystem::path& file, std::size_t count) {
  const auto samples = test::read_floats(file);
  if (samples.size() < count) return samples;
  return std::vector<float>(samples.end() - long(count), samples.end());
}

TEST(AudioRecorders, AMicrophoneRecordsTheFirstTwoChannelsOfItsOwnLayout) {
  RecorderFixture fixture;
  auto recorder = start_microphone_recorder("usb-b", fixture.log, fixture.services());
  ASSERT_TRUE(recorder.has_value()) << recorder.error().display();
  EXPECT_EQ(recorder->id, "usb-b");
  EXPECT_EQ(recorder->name, "USB Mic");
  EXPECT_EQ(recorder->sample_rate, 48000u);
  EXPECT_EQ(recorder->channels, 2);
  auto stream = fixture.streams.wait_for_stream();
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->capture);
  EXPECT_EQ(stream->device, "usb-b");
  EXPECT_EQ(stream->format, (platform::AudioStreamFormat{SampleFormat::Signed16, 48000, 6}));
  EXPECT_EQ(stream->name, "Microphone");
  EXPECT_NE(fixture.log_text().find("[MicrophoneRecorder] Microphone opened. name=\"USB Mic\" id=usb-b rate=48000 "
                                    "channels=2\n"),
            std::string::npos);

  // Sound before the session is not recorded.
  const std::vector<std::int16_t> two_frames{-32768, 16384, 7, 7, 7, 7, 8192, 0, 7, 7, 7, 7};
  const auto bytes = bytes_of(two_frames);
  EXPECT_EQ(recorder->level->load(), 0.0f);
  ASSERT_TRUE(stream->deliver(buffer_of(bytes, 2)));
  EXPECT_EQ(recorder->level->load(), 1.0f) << "the buffer's peak, for the recording screen's meter";
  const auto file = fixture.folder.path() / "channel-2-microphone-0.m4a";
  const double start = process_time_ms();
  {
    auto started = start_audio_session(recorder->writer.commands(), file);
    ASSERT_TRUE(started.has_value()) << started.error().display();
    align_audio_session(recorder->writer.commands(), *started - kAacEncoderDelayMs);  // the sound written starts at the start
  }
  ASSERT_TRUE(stream->deliver(buffer_of(bytes, 2)));
  ASSERT_TRUE(end_audio_session(recorder->writer.commands(), start).has_value());
  const auto samples = test::read_floats(file);
  EXPECT_GT(samples.size(), 2u * 47000) << "about a second of silence in front";
  EXPECT_EQ(file_tail(file, 5), (std::vector<float>{0.0f, -1.0f, 0.5f, 0.25f, 0.0f}));

  // A stream failure is logged and the recording goes on.
  ASSERT_TRUE(stream->fail(Error{"The source \"usb-b\" stopped: Entity killed."}));
  EXPECT_NE(fixture.log_text().find("[MicrophoneRecorder] Microphone stream error: The source \"usb-b\" stopped: "
                                    "Entity killed.\n"),
            std::string::npos);
  stop_microphone_recorder(*recorder);
  EXPECT_FALSE(stream->is_open());
  stop_microphone_recorder(*recorder);
  EXPECT_EQ(start_audio_session(recorder->writer.commands(), file).error().display(), "capture: audio writer stopped");
}

TEST(AudioRecorders, AMicrophoneInAnotherLayoutIsCapturedAsFloats) {
  RecorderFixture fixture;
  auto recorder = start_microphone_recorder("default", fixture.log, fixture.services());
  ASSERT_TRUE(recorder.has_value()) << recorder.error().display();
  EXPECT_EQ(recorder->id, "studio");
  EXPECT_EQ(fixture.streams.wait_for_stream()->format, (platform::AudioStreamFormat{SampleFormat::Float32, 44100, 2}));
}

TEST(AudioRecorders, FallsBackToTheDefaultMicrophoneOnce) {
  RecorderFixture fixture;
  {
    auto recorder = start_microphone_recorder("Gone Mic", fixture.log, fixture.services());
    ASSERT_TRUE(recorder.has_value()) << recorder.error().display();
    EXPECT_EQ(recorder->id, "studio");
    EXPECT_EQ(test::count_lines_with(fixture.log_text(),
                                     "[MicrophoneRecorder] Microphone Gone Mic did not open (audio: microphone not "
                                     "found: Gone Mic); using the system default\n"),
              1);
  }

  // "default" is not tried twice; a failing stream fails the start.
  fixture.streams.open_failure = Error{"The sound server could not open the source \"studio\": No such entity."};
  auto failed = start_microphone_recorder("default", fixture.log, fixture.services());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().display(), "audio: The sound server could not open the source \"studio\": No such entity.");
  EXPECT_EQ(test::count_lines_with(fixture.log_text(), "did not open"), 1);
  fixture.devices.failure = Error{"Could not reach the sound server: Connection refused."};
  EXPECT_EQ(start_microphone_recorder("", fixture.log, fixture.services()).error().display(),
            "audio: Could not reach the sound server: Connection refused.");
  EXPECT_EQ(test::count_lines_with(fixture.log_text(), "did not open"), 2);
}

TEST(AudioRecorders, AStreamThatOpensTooLateIsStoppedWhenItOpens) {
  RecorderFixture fixture;
  // Outlives the test: the late capture threads end by themselves.
  static auto* streams = new platform::fake::FakeAudioStreamService;
  // The opening takes far longer than the time allowed for it, so that the
  // answer, which comes at the time allowed, comes before the opening ends
  // even on a busy machine.
  streams->open_delay = 2s;
  const AudioServices services{fixture.devices, *streams, 100ms};
  const auto started = std::chrono::steady_clock::now();
  auto recorder = open_microphone_recorder("usb-a", fixture.log, services);
  ASSERT_FALSE(recorder.has_value());
  EXPECT_EQ(recorder.error().display(), "audio: timeout opening microphone");
  EXPECT_LT(std::chrono::steady_clock::now() - started, streams->open_delay);
  auto stream = streams->wait_for_stream(1, kr::test::kEventWaitLimit);
  ASSERT_NE(stream, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  while (stream->is_open() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(stream->is_open()) << "the late stream was released";

  auto system = start_system_audio_recorder(fixture.log, services);
  ASSERT_FALSE(system.has_value());
  EXPECT_EQ(system.error().display(), "audio: timeout opening system audio");
}

TEST(AudioRecorders, SystemSoundIsTheDefaultSinksMonitorInFloats) {
  RecorderFixture fixture;
  auto recorder = start_system_audio_recorder(fixture.log, fixture.services());
  ASSERT_TRUE(recorder.has_value()) << recorder.error().display();
  auto stream = fixture.streams.wait_for_stream();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->device, "speakers.monitor");
  EXPECT_EQ(stream->format, (platform::AudioStreamFormat{SampleFormat::Float32, 44100, 6}));
  EXPECT_EQ(test::count_lines_with(fixture.log_text(), "[SystemAudioRecorder] System audio loopback opened. "
                                                       "device=\"Speakers\" rate=44100 channels=2\n"),
            1);
  const auto file = fixture.folder.path() / "channel-3-systemAudio-0.m4a";
  const double start = process_time_ms();
  {
    auto started = start_audio_session(recorder->writer.commands(), file);
    ASSERT_TRUE(started.has_value()) << started.error().display();
    align_audio_session(recorder->writer.commands(), *started - kAacEncoderDelayMs);
  }
  std::vector<float> frame{0.5f, -0.5f, 9, 9, 9, 9};
  const auto bytes = bytes_of(frame);
  ASSERT_TRUE(stream->deliver(buffer_of(bytes, 1)));
  ASSERT_TRUE(stream->fail(Error{"The connection to the sound server was lost: Connection terminated."}));
  ASSERT_TRUE(end_audio_session(recorder->writer.commands(), start).has_value());
  EXPECT_EQ(file_tail(file, 3), (std::vector<float>{0.0f, 0.5f, -0.5f}));
  EXPECT_EQ(test::count_lines_with(fixture.log_text(), "[SystemAudioRecorder] System audio stream error: The "
                                                       "connection to the sound server was lost"),
            1);
  stop_system_audio_recorder(*recorder);
  EXPECT_FALSE(stream->is_open());
}

TEST(AudioRecorders, SystemSoundNeedsAnOutputDevice) {
  RecorderFixture fixture;
  fixture.devices.devices.default_sink.clear();
  EXPECT_EQ(start_system_audio_recorder(fixture.log, fixture.services()).error().display(),
            "audio: no output device for system audio");
  fixture.devices.devices = test_devices();
  fixture.streams.open_failure = Error{"The sound server could not open the source \"speakers.monitor\": Entity killed."};
  EXPECT_EQ(start_system_audio_recorder(fixture.log, fixture.services()).error().display(),
            "audio: system audio: The sound server could not open the source \"speakers.monitor\": Entity killed.");
  fixture.devices.failure = Error{"Could not reach the sound server: Connection refused."};
  EXPECT_EQ(start_system_audio_recorder(fixture.log, fixture.services()).error().display(),
            "audio: system audio: Could not reach the sound server: Connection refused.");
}

// A recording folder and log with the real ffmpeg, for the live tests.
struct LiveFixture {
  kr::test::TempFolder folder;
  RecorderLog log;
  ScopedEnv ffmpeg{"KR_FFMPEG", "/usr/bin/ffmpeg"};
  LiveFixture() { log = *open_recorder_log(folder.path()); }
  std::string log_text() const { return test::read_whole_file(folder.path() / "ravazavizire.log"); }
};

TEST(AudioRecordersLive, ThreeSecondsOfTheSineSource) {
  KR_TEST_SERVICES_OR_FAIL(services);
  (void)services;
  LiveFixture fixture;
  const auto opened = std::chrono::steady_clock::now();
  auto recorder = start_microphone_recorder("kr_sine", fixture.log);
  ASSERT_TRUE(recorder.has_value()) << recorder.error().display();
  EXPECT_EQ(recorder->id, "kr_sine");
  EXPECT_EQ(recorder->sample_rate, 44100u);
  EXPECT_EQ(recorder->channels, 1);
  // The sine source sends two seconds at a time, the first block as the
  // stream opens; a session of three seconds from one second or more after
  // the opening has all its sound a quarter of a second after its end.
  std::this_thread::sleep_until(opened + 1050ms);
  const auto file = fixture.folder.path() / audio_channel_file_name(2, "microphone", 0);
  // The file begins at the session's own start, which the writer takes once
  // its encoder runs; the answer may come a while later on a busy machine.
  auto started = start_audio_session(recorder->writer.commands(), file);
  ASSERT_TRUE(started.has_value()) << started.error().display();
  align_audio_session(recorder->writer.commands(), *started);
  const double start = *started;
  const auto sound_in = process_start_instant() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      std::chrono::duration<double, std::milli>(start + 3250));
  std::this_thread::sleep_until(sound_in);
  ASSERT_TRUE(end_audio_session(recorder->writer.commands(), start + 3000).has_value());
  stop_microphone_recorder(*recorder);

  const auto duration = test::probe_channel_file(file);
  ASSERT_TRUE(duration.has_value());
  EXPECT_NEAR(*duration, 3.0, 0.1);
  const double rms = test::rms_of(test::decode_channel_file(file));
  EXPECT_NEAR(rms, 0.354, 0.02) << fixture.log_text();
  std::printf("duration %.3f s, RMS %.4f\n", *duration, rms);
}

TEST(AudioRecordersLive, ThePipeSourceIsRecordedInItsOwnLayout) {
  KR_TEST_SERVICES_OR_FAIL(services);
  LiveFixture fixture;
  auto recorder = start_microphone_recorder("kr_pipe", fixture.log);
  ASSERT_TRUE(recorder.has_value()) << recorder.error().display();
  EXPECT_EQ(recorder->sample_rate, 48000u);
  // A 16-bit sine of amplitude 0.5 fed in real time, 10 ms at a time, from
  // before the session to after it.
  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    const int fd = ::open(services.pulse_pipe.c_str(), O_WRONLY);
    if (fd < 0) return;
    std::size_t frame = 0;
    auto next = std::chrono::steady_clock::now();
    while (feeding.load()) {
      std::vector<std::int16_t> block(480);
      for (auto& sample : block)
        sample = static_cast<std::int16_t>(16384 * std::sin(2 * std::numbers::pi * 440.0 * double(frame++) / 48000.0));
      if (::write(fd, block.data(), block.size() * 2) < 0) break;
      next += 10ms;
      std::this_thread::sleep_until(next);
    }
    ::close(fd);
  });
  std::this_thread::sleep_for(300ms);
  const auto file = fixture.folder.path() / "channel-2-microphone-0.m4a";
  auto started = start_audio_session(recorder->writer.commands(), file);
  ASSERT_TRUE(started.has_value()) << started.error().display();
  align_audio_session(recorder->writer.commands(), *started);
  const double start = *started;
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(end_audio_session(recorder->writer.commands(), start + 1500).has_value());
  feeding = false;
  feeder.join();
  stop_microphone_recorder(*recorder);

  const auto duration = test::probe_channel_file(file);
  ASSERT_TRUE(duration.has_value());
  EXPECT_NEAR(*duration, 1.5, 0.1);
  EXPECT_NEAR(test::rms_of(test::decode_channel_file(file)), 0.354, 0.03) << fixture.log_text();
}

// A microphone that stalls for 800 ms: the tone after the stall lies where
// it was captured, not 800 ms early.
TEST(AudioRecordersLive, AToneAfterAStalledMicrophoneKeepsItsTime) {
  KR_TEST_SERVICES_OR_FAIL(services);
  LiveFixture fixture;
  auto recorder = start_microphone_recorder("kr_pipe", fixture.log);
  ASSERT_TRUE(recorder.has_value()) << recorder.error().display();
  test::PipeMicrophone microphone(services.pulse_pipe);
  ASSERT_TRUE(microphone.ok());
  std::this_thread::sleep_for(300ms);
  const auto file = fixture.folder.path() / "channel-2-microphone-0.m4a";
  auto started = start_audio_session(recorder->writer.commands(), file);
  ASSERT_TRUE(started.has_value()) << started.error().display();
  align_audio_session(recorder->writer.commands(), *started);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point origin = process_start_instant() + std::chrono::duration_cast<Clock::duration>(
                                                                 std::chrono::duration<double, std::milli>(*started));
  microphone.stall(origin + 400ms, 800ms);
  microphone.tone(origin + 1500ms, 200ms);
  std::this_thread::sleep_until(origin + 2000ms);
  ASSERT_TRUE(end_audio_session(recorder->writer.commands(), process_time_ms()).has_value());
  stop_microphone_recorder(*recorder);

  const auto onset = test::first_loud_sample(test::decode_channel_file(file));
  ASSERT_TRUE(onset);
  const double late_ms = double(*onset) / 48.0 - 1500;
  std::printf("the tone after the stall lies %.1f ms from its time\n", late_ms);
  EXPECT_LE(std::abs(late_ms), 20.0) << fixture.log_text();
  EXPECT_NE(fixture.log_text().find("Sound resumed after a gap; silence fills it. gapMs="), std::string::npos);
}

TEST(AudioRecordersLive, AToneIntoTheNullSinkReachesTheSystemSoundFile) {
  KR_TEST_SERVICES_OR_FAIL(services);
  (void)services;
  LiveFixture fixture;
  auto recorder = start_system_audio_recorder(fixture.log);
  ASSERT_TRUE(recorder.has_value()) << recorder.error().display();
  EXPECT_NE(fixture.log_text().find("[SystemAudioRecorder] System audio loopback opened. device=\""),
            std::string::npos);
  const auto file = fixture.folder.path() / audio_channel_file_name(3, "systemAudio", 0);
  auto started = start_audio_session(recorder->writer.commands(), file);
  ASSERT_TRUE(started.has_value()) << started.error().display();
  align_audio_session(recorder->writer.commands(), *started);
  const double start = *started;

  // A 1 kHz tone of amplitude 0.25 in both channels, played for three
  // seconds; the mono file holds their mix, 0.25 times the square root of 2.
  std::uint64_t frame = 0;
  platform::PlaybackStreamRequest tone;
  tone.sink = "kr_null";
  tone.format = {SampleFormat::Float32, 48000, 2};
  tone.buffer = 100ms;
  tone.on_fill = [&frame](std::span<std::byte> bytes) {
    const auto samples = test::sine_frames(bytes.size() / 8, 2, 48000, 1000, 0.25, frame);
    frame += bytes.size() / 8;
    std::memcpy(bytes.data(), samples.data(), bytes.size());
  };
  auto player = platform::system_audio_streams().open_playback_stream(std::move(tone));
  ASSERT_TRUE(player.has_value()) << player.error().text();
  std::this_thread::sleep_for(3s);
  player->reset();
  const double end = process_time_ms();
  ASSERT_TRUE(end_audio_session(recorder->writer.commands(), end).has_value());
  stop_system_audio_recorder(*recorder);

  const auto duration = test::probe_channel_file(file);
  ASSERT_TRUE(duration.has_value());
  EXPECT_NEAR(*duration, (end - start) / 1000.0, 0.2);
  // Most of the file is the tone: its 95th percentile of magnitudes is
  // about the tone's amplitude (a gap in the playback of a loaded machine
  // makes the encoder ring above it for a moment).
  auto magnitudes = test::decode_channel_file(file);
  for (float& sample : magnitudes) sample = std::abs(sample);
  ASSERT_FALSE(magnitudes.empty());
  const auto at = magnitudes.begin() + long(magnitudes.size() * 95 / 100);
  std::nth_element(magnitudes.begin(), at, magnitudes.end());
  EXPECT_NEAR(*at, 0.354f, 0.05f) << fixture.log_text();
}

}  // namespace
}  // namespace kr::recording
