#include "platform/audio_output.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "core/testing/watched.hpp"
#include "platform/fake/audio_output.hpp"
#include "platform/testing/services.hpp"

namespace kr::platform {
namespace {

using namespace std::chrono_literals;

TEST(AudioOutput, TheDefaultDeviceIsTheDefaultSink) {
  fake::FakeAudioOutputService output;
  auto none = output.default_output_device();
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().text(), "no output device");

  // A default naming no listed sink is no device either.
  output.devices.devices.default_sink = "gone";
  EXPECT_FALSE(output.default_output_device().has_value());

  output.add_default_sink("speaker");
  auto device = output.default_output_device();
  ASSERT_TRUE(device.has_value());
  EXPECT_EQ(device->name, "speaker");
  EXPECT_EQ(default_output_config(*device), (OutputConfig{2, 48000, "F32"}));

  output.devices.failure = Error{"Could not reach the sound server: Connection refused."};
  EXPECT_EQ(output.default_output_device().error().text(), "Could not reach the sound server: Connection refused.");
}

TEST(AudioOutput, StreamsAskForFloatSamplesAtTheRequestedLatency) {
  fake::FakeAudioOutputService output;
  output.add_default_sink("speaker");
  AudioSink other;
  other.name = "headphones";
  output.devices.devices.sinks.push_back(other);
  std::vector<std::size_t> asked;
  OutputStreamRequest request;
  request.channels = 2;
  request.sample_rate = 44100;
  request.on_data = [&](std::span<float> samples) {
    asked.push_back(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i);
  };
  auto stream = output.open_output_stream(*output.default_output_device(), request);
  ASSERT_TRUE(stream.has_value());
  auto on_headphones = output.open_output_stream(OutputDevice{"headphones", "", {}}, request);
  ASSERT_TRUE(on_headphones.has_value());

  const auto streams = output.streams.streams();
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0]->device, "");  // the default: followed when it changes
  EXPECT_EQ(streams[1]->device, "headphones");
  EXPECT_EQ(streams[0]->format, (AudioStreamFormat{SampleFormat::Float32, 44100, 2}));
  std::vector<float> samples(6, -1.0f);
  streams[0]->fill(std::as_writable_bytes(std::span(samples)));
  EXPECT_EQ(samples, (std::vector<float>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(asked, std::vector<std::size_t>{6});
}

TEST(AudioOutputLive, PlaysFloatSamplesOnTheDefaultSink) {
  KR_TEST_SERVICES_OR_FAIL(services);
  const auto output = pulse_audio_output_service(services.pulse_server);
  auto device = output->default_output_device();
  ASSERT_TRUE(device.has_value()) << device.error().text();
  EXPECT_EQ(device->name, "kr_null");
  EXPECT_GT(default_output_config(*device).sample_rate, 0u);

  test::Watched<std::size_t> samples_asked;
  OutputStreamRequest request;
  request.on_data = [&](std::span<float> samples) {
    std::fill(samples.begin(), samples.end(), 0.0f);
    samples_asked.change([&](std::size_t& asked) { asked += samples.size(); });
  };
  auto stream = output->open_output_stream(*device, request);
  ASSERT_TRUE(stream.has_value()) << stream.error().text();
  EXPECT_TRUE(samples_asked.wait_until([](std::size_t asked) { return asked >= 2 * 48000 / 10; }));
  stream->reset();
  EXPECT_GE(samples_asked.get(), 2u * 48000 / 10);
  EXPECT_EQ(samples_asked.get() % 2, 0u);  // whole stereo frames

  const auto nowhere = pulse_audio_output_service("unix:/nonexistent/kestrova/pulse");
  EXPECT_FALSE(nowhere->default_output_device().has_value());
}

}  // namespace
}  // namespace kr::platform
