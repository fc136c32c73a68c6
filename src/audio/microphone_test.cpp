#include "audio/microphone.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/audio_devices.hpp"
#include "platform/fake/audio_streams.hpp"
#include "audio/mic_meter.hpp"

namespace kr::audio {
namespace {

using platform::AudioSource;
using platform::DeviceFormat;
using platform::SampleFormat;

// --- choices ---------------------------------------------------------------

std::vector<std::string> labels(const std::vector<MicrophoneInfo>& choices) {
  std::vector<std::string> out;
  for (const auto& c : choices) out.push_back(c.name);
  return out;
}
std::vector<std::string> ids(const std::vector<MicrophoneInfo>& choices) {
  std::vector<std::string> out;
  for (const auto& c : choices) out.push_back(c.id);
  return out;
}

TEST(MicrophoneChoices, LabelsAndRowsOfTheMenu) {
  struct Case {
    const char* what;
    std::vector<MicrophoneInfo> devices;
    std::vector<std::string> labels;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"A is the default",
       {{"a", "Desk Mic", true}, {"b", "Headset", false}},
       {"System default (Desk Mic)", "Desk Mic", "Headset"},
       {"default", "a", "b"}},
      {"no default",
       {{"a", "Desk Mic", false}, {"b", "Headset", false}},
       {"System default", "Desk Mic", "Headset"},
       {"default", "a", "b"}},
      {"a device named by the id default",
       {{"b", "Headset", true}, {"default", "PipeWire Default", false}},
       {"PipeWire Default", "Headset"},
       {"default", "b"}},
      {"equal names", {{"x1", "USB Mic", false}, {"x2", "USB Mic", false}}, {"System default", "USB Mic", "USB Mic"},
       {"default", "x1", "x2"}},
      {"no devices", {}, {"System default"}, {"default"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto choices = capture_device_choices(c.devices);
    EXPECT_EQ(labels(choices), c.labels);
    EXPECT_EQ(ids(choices), c.ids);
    EXPECT_TRUE(choices.front().is_default);
    EXPECT_EQ(default_capture_device_label(c.devices), c.labels.front());
  }
}

TEST(MicrophoneChoices, ChoosingMovesTheCheckMarkAndIsRememberedProcessWide) {
  const std::vector<MicrophoneInfo> devices{{"a", "Desk Mic", true}, {"x1", "USB Mic", false}, {"x2", "USB Mic", false}};
  const auto choices = capture_device_choices(devices);
  CaptureDeviceMemory memory;
  std::optional<MicrophoneInfo> chosen;
  auto checked = [&] {
    std::vector<std::string> out;
    for (const auto& c : choices)
      if (capture_device_checked(chosen, c)) out.push_back(c.id);
    return out;
  };
  EXPECT_EQ(checked(), std::vector<std::string>{"default"});

  choose_capture_device(chosen, choices[3], memory);  // the second "USB Mic"
  EXPECT_EQ(checked(), std::vector<std::string>{"x2"});
  EXPECT_EQ(chosen, (MicrophoneInfo{"x2", "USB Mic", false}));
  EXPECT_EQ(memory.remembered(), chosen);

  choose_capture_device(chosen, choices[0], memory);
  EXPECT_EQ(chosen, std::nullopt);
  EXPECT_EQ(memory.remembered(), std::nullopt);
  EXPECT_EQ(checked(), std::vector<std::string>{"default"});

  // The "default" choice itself is never stored.
  remember_capture_device(choices[0], memory);
  EXPECT_EQ(memory.remembered(), std::nullopt);
  remember_capture_device(devices[0], memory);
  EXPECT_EQ(memory.remembered(), devices[0]);
}

// --- injected buffers ------------------------------------------------------

// A take's cell at `rate`.
struct CellAt : TakeCaptureCell {
  explicit CellAt(std::uint32_t rate) { capture = new_take_capture(rate); }
};

TEST(MicrophoneTakeSamples, SixteenBitSamplesClipAtTheThresholdAndFullScaleIsMinusOne) {
  CellAt cell(48000);
  InputLevel level;
  const std::vector<std::int16_t> samples{32736, -32736, 32735, -32735, -32768, 0};
  capture_take_samples(samples, 1, cell, level);
  EXPECT_EQ(cell.capture.clipped_samples, 3u);  // 32736, -32736, -32768
  ASSERT_EQ(cell.capture.samples.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    EXPECT_EQ(cell.capture.samples[i], static_cast<float>(samples[i]) / 32768.0f) << i;
  EXPECT_EQ(cell.capture.samples[4], -1.0f);
  EXPECT_EQ(level.load(), 1.0f);
}

TEST(MicrophoneTakeSamples, TheSixteenthClipMarksTheTakeAndLaterClipsMoveTheMark) {
  CellAt cell(48000);
  InputLevel level;
  const std::vector<float> fifteen(15, 1.0f);
  capture_take_samples(fifteen, 1, cell, level);
  EXPECT_EQ(cell.capture.clipped_samples, 15u);
  EXPECT_FALSE(cell.capture.last_clip_at.has_value());

  const std::vector<float> one{-0.9995f};
  capture_take_samples(one, 1, cell, level);
  ASSERT_TRUE(cell.capture.last_clip_at.has_value());
  const auto first_mark = *cell.capture.last_clip_at;
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  capture_take_samples(one, 1, cell, level);
  EXPECT_GT(*cell.capture.last_clip_at, first_mark);
  EXPECT_EQ(cell.capture.clipped_samples, 17u);
}

TEST(MicrophoneTakeSamples, WindowsOfFiftyMillisecondsAndOnlyWholeOnesAreJudged) {
  EXPECT_EQ(new_take_capture(48000).window_len, 2400u);
  EXPECT_EQ(new_take_capture(44100).window_len, 2205u);
  EXPECT_EQ(new_take_capture(30).window_len, 1u);
  EXPECT_EQ(new_take_capture(0).window_len, 1u);
  EXPECT_EQ(new_take_capture(48000).samples.capacity(), 48000u * 60);

  CellAt cell(48000);
  InputLevel level;
  // Two windows: one at -40 dBFS (voiced), one at -50 dBFS (not), then a loud
  // partial window that the take never judges.
  std::vector<float> voiced(2400, 0.01f), quiet(2400, 0.00316f), partial(2399, 0.5f);
  capture_take_samples(voiced, 1, cell, level);
  capture_take_samples(quiet, 1, cell, level);
  capture_take_samples(partial, 1, cell, level);
  EXPECT_EQ(cell.capture.voiced_windows, 1u);
  EXPECT_EQ(cell.capture.window_count, 2399u);
  EXPECT_EQ(cell.capture.samples.size(), 2400u * 2 + 2399);

  // Reaching the threshold counts (0.00562f is a little below 0.00562).
  CellAt edge(30);  // one-sample windows
  const std::vector<float> at{0.005621f, 0.0056f};
  capture_take_samples(at, 1, edge, level);
  EXPECT_EQ(edge.capture.voiced_windows, 1u);
}

TEST(MicrophoneTakeSamples, KeepsTheFirstChannelOfEachFrame) {
  CellAt cell(48000);
  InputLevel level;
  const std::vector<std::int16_t> stereo{100, -9, 200, -9, 300};  // a shorter last frame counts too
  capture_take_samples(stereo, 2, cell, level);
  EXPECT_EQ(cell.capture.samples, (std::vector<float>{100 / 32768.0f, 200 / 32768.0f, 300 / 32768.0f}));
  const std::vector<float> loud_right{0.1f, 0.9f};
  InputLevel second;
  capture_take_samples(loud_right, 2, cell, second);
  EXPECT_EQ(second.load(), 0.1f);
}

TEST(MicrophoneLevel, TheMeterReadsDecibelsFromMinusFiftyToZero) {
  struct Case {
    float amplitude;
    float fraction;
  };
  for (const Case& c : {Case{0, 0}, Case{0.003f, 0}, Case{0.00316f, 0}, Case{0.1f, 0.6f}, Case{1, 1}, Case{2, 1},
                        Case{4, 1}, Case{-1, 0}}) {
    EXPECT_NEAR(meter_fraction(c.amplitude), c.fraction, 1e-5) << c.amplitude;
  }
  // The ends are exact, so a silent or a full-scale meter reads 0 or 1.
  EXPECT_EQ(meter_fraction(0), 0);
  EXPECT_EQ(meter_fraction(1), 1);
}

TEST(MicrophoneLevel, JumpsToLouderPeaksAndDecaysByAFactorPerBuffer) {
  for (const bool take : {true, false}) {
    SCOPED_TRACE(take ? "take" : "meter");
    CellAt cell(48000);
    InputLevel level;
    auto feed = [&](std::vector<float> samples) {
      if (take) {
        capture_take_samples(samples, 1, cell, level);
      } else {
        meter_level_samples(samples, 1, level);
      }
    };
    feed({0.2f, -1.0f});
    EXPECT_EQ(level.load(), 1.0f);
    feed({0.0f, 0.0f});
    EXPECT_FLOAT_EQ(level.load(), 0.85f);
    feed({});  // an empty buffer decays too
    EXPECT_FLOAT_EQ(level.load(), 0.7225f);
    feed({0.0f});
    EXPECT_FLOAT_EQ(level.load(), 0.614125f);
    feed({0.4f});  // quieter than the level: it moves towards the peak
    EXPECT_FLOAT_EQ(level.load(), 0.15f * 0.4f + 0.85f * 0.614125f);
    feed({0.95f});
    EXPECT_EQ(level.load(), 0.95f);
    // A NaN sample leaves the peak alone, and neither clips nor voices.
    feed({std::numeric_limits<float>::quiet_NaN(), 0.1f});
    EXPECT_FLOAT_EQ(level.load(), 0.15f * 0.1f + 0.85f * 0.95f);
    EXPECT_FALSE(std::isnan(level.load()));
  }
  InputLevel full;
  const std::vector<std::int16_t> full_scale{-32768, 5};
  meter_level_samples(full_scale, 2, full);
  EXPECT_EQ(full.load(), 1.0f);
}

// --- devices and streams through the fake audio layer ----------------------

const DeviceFormat kS16Stereo{SampleFormat::Signed16, "s16le", 48000, 2};
const DeviceFormat kF32Mono{SampleFormat::Float32, "float32le", 44100, 1};
const DeviceFormat kS24Mono{std::nullopt, "s24le", 96000, 1};

struct FakeAudio {
  platform::fake::FakeAudioDeviceService devices;
  platform::fake::FakeAudioStreamService streams;
  recording::AudioServices services{devices, streams};

  FakeAudio() {
    devices.devices.sources = {
        AudioSource{"usb-a", "USB Mic", false, "", kS16Stereo},
        AudioSource{"speakers.monitor", "Monitor of Speakers", true, "speakers", kF32Mono},
        AudioSource{"built-in", "Built-in Mic", false, "", kF32Mono},
        AudioSource{"studio", "Studio Mic", false, "", kS24Mono},
    };
    devices.devices.default_source = "built-in";
  }
};

TEST(MicrophoneDevices, AChoiceOpensByIdThenByNameThenTheDefault) {
  FakeAudio audio;
  struct Case {
    std::optional<MicrophoneInfo> choice;
    std::string opened;
  };
  const Case cases[] = {
      {MicrophoneInfo{"usb-a", "Renamed", false}, "usb-a"},
      {MicrophoneInfo{"gone", "USB Mic", false}, "usb-a"},
      {MicrophoneInfo{"gone", "Nothing like it", false}, "built-in"},
      {MicrophoneInfo{"speakers.monitor", "Monitor of Speakers", false}, "built-in"},  // monitors are no microphones
      {std::nullopt, "built-in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opened);
    auto found = find_take_microphone(c.choice, audio.devices.devices);
    ASSERT_TRUE(found.has_value()) << found.error().text();
    EXPECT_EQ(found->name, c.opened);
  }

  audio.devices.devices.default_source = "speakers.monitor";
  auto none = find_take_microphone(std::nullopt, audio.devices.devices);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().text(), "no microphone found");
  audio.devices.devices.default_source.clear();
  auto taken = open_microphone(std::nullopt, 0, "System default", audio.services);
  ASSERT_FALSE(taken.has_value());
  EXPECT_EQ(taken.error().text(), "no microphone found");
  EXPECT_FALSE(open_level_meter("default", audio.services).has_value());
}

TEST(MicrophoneDevices, StreamsAskForTheDevicesRateAndChannelsInSixteenBitsOrFloats) {
  struct Case {
    DeviceFormat device;
    std::optional<platform::AudioStreamFormat> stream;
    std::string error;
  };
  const Case cases[] = {
      {kS16Stereo, platform::AudioStreamFormat{SampleFormat::Signed16, 48000, 2}, ""},
      {kF32Mono, platform::AudioStreamFormat{SampleFormat::Float32, 44100, 1}, ""},
      {kS24Mono, platform::AudioStreamFormat{SampleFormat::Float32, 96000, 1}, ""},
      {DeviceFormat{std::nullopt, "s16be", 8000, 1}, platform::AudioStreamFormat{SampleFormat::Float32, 8000, 1}, ""},
      {DeviceFormat{std::nullopt, "", 48000, 2}, std::nullopt, "unsupported microphone sample format invalid"},
      {DeviceFormat{SampleFormat::Float32, "float32le", 0, 0}, std::nullopt,
       "the microphone has no usable format: the sound server reports 0 channels at 0 Hz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device.sample_format_name);
    auto format = microphone_stream_format(c.device);
    if (c.stream) {
      ASSERT_TRUE(format.has_value()) << format.error().text();
      EXPECT_EQ(*format, *c.stream);
    } else {
      ASSERT_FALSE(format.has_value());
      EXPECT_EQ(format.error().text(), c.error);
    }
  }
}

void deliver(platform::fake::FakeAudioStream& stream, const void* data, std::size_t frames) {
  const auto* bytes = static_cast<const std::byte*>(data);
  const auto now = std::chrono::steady_clock::now();
  stream.deliver({std::span(bytes, frames * stream.format.bytes_per_frame()), frames, now, now});
}

TEST(MicrophoneTake, CapturesTheStreamUntilStoppedAndKeepsGoingAfterAStreamError) {
  FakeAudio audio;
  auto take = open_microphone(MicrophoneInfo{"usb-a", "USB Mic", false}, 1234.5, "USB Mic", audio.services);
  ASSERT_TRUE(take.has_value()) << take.error().text();
  EXPECT_EQ(take->sample_rate, 48000u);
  EXPECT_EQ(take->anchor_ms, 1234.5);
  EXPECT_EQ(take->device_name, "USB Mic");
  EXPECT_LE(take->started_at, std::chrono::steady_clock::now());
  const auto stream = audio.streams.wait_for_stream();
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->capture);
  EXPECT_EQ(stream->device, "usb-a");
  EXPECT_EQ(stream->format, (platform::AudioStreamFormat{SampleFormat::Signed16, 48000, 2}));

  const std::int16_t frames[] = {16384, 1, -8192, 2};
  deliver(*stream, frames, 2);
  EXPECT_FLOAT_EQ(take->level->load(), 0.5f);
  EXPECT_TRUE(stream->fail(Error{"The source \"usb-a\" stopped: Entity killed."}));
  deliver(*stream, frames, 1);

  const TakeCapture captured = stop_microphone_take(std::move(*take));
  EXPECT_FALSE(stream->is_open());
  EXPECT_EQ(captured.samples, (std::vector<float>{0.5f, -0.25f, 0.5f}));
  EXPECT_EQ(captured.window_len, 2400u);
}

TEST(MicrophoneTake, AFloatOrTwentyFourBitMicrophoneRecordsInFloats) {
  FakeAudio audio;
  auto take = open_microphone(MicrophoneInfo{"studio", "Studio Mic", false}, 0, "Studio Mic", audio.services);
  ASSERT_TRUE(take.has_value()) << take.error().text();
  const auto stream = audio.streams.wait_for_stream();
  EXPECT_EQ(stream->format, (platform::AudioStreamFormat{SampleFormat::Float32, 96000, 1}));
  const float frames[] = {0.25f, -0.75f};
  deliver(*stream, frames, 2);
  EXPECT_EQ(stop_microphone_take(std::move(*take)).samples, (std::vector<float>{0.25f, -0.75f}));

  audio.streams.open_failure = Error{"The sound server refused the stream."};
  auto refused = open_microphone(std::nullopt, 0, "System default", audio.services);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "The sound server refused the stream.");
  audio.streams.open_failure.reset();
  audio.devices.failure = Error{"Could not reach the sound server: Connection refused."};
  auto unlisted = open_microphone(std::nullopt, 0, "System default", audio.services);
  ASSERT_FALSE(unlisted.has_value());
  EXPECT_EQ(unlisted.error().text(), "Could not reach the sound server: Connection refused.");
}

TEST(MicrophoneMeter, OpensByIdOrNameElseTheDefaultAndFollowsItsStream) {
  FakeAudio audio;
  const std::pair<std::string, std::string> cases[] = {
      {"usb-a", "usb-a"}, {"Studio Mic", "studio"}, {"default", "built-in"}, {"gone", "built-in"}};
  std::size_t opened = 0;
  for (const auto& [key, device] : cases) {
    SCOPED_TRACE(key);
    auto meter = open_level_meter(key, audio.services);
    ASSERT_TRUE(meter.has_value());
    EXPECT_EQ(meter->device_key, key);
    const auto stream = audio.streams.wait_for_stream(++opened);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->device, device);
    EXPECT_EQ(meter->level->load(), 0.0f);
  }

  auto meter = open_level_meter("usb-a", audio.services);
  ASSERT_TRUE(meter.has_value());
  const auto stream = audio.streams.wait_for_stream(++opened);
  const std::int16_t frames[] = {-32768, 0, 0, 0};
  deliver(*stream, frames, 2);
  EXPECT_EQ(meter->level->load(), 1.0f);
  EXPECT_TRUE(stream->fail(Error{"The source \"usb-a\" stopped: Entity killed."}));
  EXPECT_TRUE(stream->is_open());  // only logged
  meter.reset();
  EXPECT_FALSE(stream->is_open());

  audio.streams.open_failure = Error{"The sound server refused the stream."};
  EXPECT_FALSE(open_level_meter("usb-a", audio.services).has_value());
  audio.streams.open_failure.reset();
  audio.devices.devices.sources[0].format = DeviceFormat{std::nullopt, "", 48000, 2};
  EXPECT_FALSE(open_level_meter("usb-a", audio.services).has_value());
}

}  // namespace
}  // namespace kr::audio
