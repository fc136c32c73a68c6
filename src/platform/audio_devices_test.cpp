#include "platform/audio_devices.hpp"

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "platform/testing/services.hpp"

namespace kr::platform {
namespace {

TEST(AudioDevices, NoServerIsAnErrorAndStartsNone) {
  test::TempFolder folder;
  const std::string server = "unix:" + (folder.path() / "no-server").string();
  const auto started = std::chrono::steady_clock::now();
  auto devices = pulse_audio_device_service(server)->list_audio_devices();
  ASSERT_FALSE(devices.has_value());
  EXPECT_EQ(devices.error().text(), "Could not reach the sound server: Connection refused.");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST(AudioDevices, NamesTheKindOfSampleOfADevice) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"s16le", "I16"}, {"s16be", "I16"},     {"float32le", "F32"}, {"s24le", "I24"}, {"s24-32le", "I24"},
      {"s32le", "I32"}, {"u8", "U8"},         {"aLaw", "I16"},      {"", ""},         {"invalid", ""},
  };
  for (const auto& [name, kind] : cases) {
    DeviceFormat format;
    format.sample_format_name = name;
    EXPECT_EQ(device_sample_kind(format), kind) << name;
  }
}

TEST(AudioDevicesLive, ListsTheTestServersSourcesAndSinks) {
  KR_TEST_SERVICES_OR_FAIL(services);
  for (const std::string& server : {std::string(), services.pulse_server}) {
    SCOPED_TRACE(server.empty() ? "PULSE_SERVER" : server);
    auto devices = pulse_audio_device_service(server)->list_audio_devices();
    ASSERT_TRUE(devices.has_value()) << devices.error().text();
    EXPECT_EQ(devices->default_source, "kr_sine");
    EXPECT_EQ(devices->default_sink, "kr_null");
    auto source = [&](const std::string& name) {
      return std::find_if(devices->sources.begin(), devices->sources.end(), [&](auto& s) { return s.name == name; });
    };
    ASSERT_NE(source("kr_sine"), devices->sources.end());
    EXPECT_FALSE(source("kr_sine")->is_monitor);
    EXPECT_FALSE(source("kr_sine")->description.empty());
    EXPECT_EQ(source("kr_sine")->format,
              (DeviceFormat{SampleFormat::Float32, "float32le", 44100, 1}));
    ASSERT_NE(source("kr_pipe"), devices->sources.end());
    EXPECT_FALSE(source("kr_pipe")->is_monitor);
    EXPECT_EQ(source("kr_pipe")->format, (DeviceFormat{SampleFormat::Signed16, "s16le", 48000, 1}));
    ASSERT_NE(source("kr_null.monitor"), devices->sources.end());
    EXPECT_TRUE(source("kr_null.monitor")->is_monitor);
    EXPECT_EQ(source("kr_null.monitor")->monitor_of_sink, "kr_null");
    ASSERT_EQ(devices->sinks.size(), 1u);
    EXPECT_EQ(devices->sinks[0].name, "kr_null");
    EXPECT_EQ(devices->sinks[0].monitor_source, "kr_null.monitor");
    EXPECT_EQ(devices->sinks[0].format.channels, 2);
    EXPECT_GT(devices->sinks[0].format.rate, 0u);
  }
}

}  // namespace
}  // namespace kr::platform
