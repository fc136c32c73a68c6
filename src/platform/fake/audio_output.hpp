#pragma once
// A speaker that a test drives: the devices come from a fake listing the test
// fills (set `devices.devices.default_sink` and a sink to have a default
// output), and the streams are fake playback streams whose `fill` the test
// calls in place of the audio layer's thread.

#include <memory>

#include "platform/audio_output.hpp"
#include "platform/fake/audio_devices.hpp"
#include "platform/fake/audio_streams.hpp"

namespace kr::platform::fake {

class FakeAudioOutputService final : public AudioOutputService {
 public:
  FakeAudioDeviceService devices;
  FakeAudioStreamService streams;

  // A listing with one default sink `name` in float32 stereo at 48 kHz.
  void add_default_sink(std::string name = "fake_speaker") {
    AudioSink sink;
    sink.name = name;
    sink.description = "Fake speaker";
    sink.monitor_source = name + ".monitor";
    sink.format = DeviceFormat{SampleFormat::Float32, "float32le", 48000, 2};
    devices.devices.sinks.push_back(sink);
    devices.devices.default_sink = std::move(name);
  }

  Result<OutputDevice> default_output_device() const override { return output_->default_output_device(); }

  Result<std::unique_ptr<AudioStream>> open_output_stream(const OutputDevice& device,
                                                          OutputStreamRequest request) const override {
    return output_->open_output_stream(device, std::move(request));
  }

 private:
  std::unique_ptr<AudioOutputService> output_ = audio_output_over(devices, streams);
};

}  // namespace kr::platform::fake
