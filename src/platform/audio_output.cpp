#include "platform/audio_output.hpp"

#include <algorithm>

namespace kr::platform {
namespace {

class OutputOverStreams final : public AudioOutputService {
 public:
  OutputOverStreams(const AudioDeviceService& devices, const AudioStreamService& streams)
      : devices_(devices), streams_(streams) {}

  Result<OutputDevice> default_output_device() const override {
    KR_TRY_ASSIGN(auto list, devices_.list_audio_devices());
    if (list.default_sink.empty()) return fail(Error{std::string(kNoOutputDevice)});
    const auto found = std::find_if(list.sinks.begin(), list.sinks.end(),
                                    [&](const AudioSink& sink) { return sink.name == list.default_sink; });
    if (found == list.sinks.end()) return fail(Error{std::string(kNoOutputDevice)});
    return OutputDevice{found->name, found->description, found->format};
  }

  Result<std::unique_ptr<AudioStream>> open_output_stream(const OutputDevice& device,
                                                          OutputStreamRequest request) const override {
    PlaybackStreamRequest playback;
    // The default device is opened as "the default", so that the stream
    // moves along when the user picks another speaker.
    auto current = devices_.list_audio_devices();
    const bool is_default = current && current->default_sink == device.name;
    if (!is_default) playback.sink = device.name;
    playback.format = AudioStreamFormat{SampleFormat::Float32, request.sample_rate, request.channels};
    playback.buffer = request.latency;
    playback.name = std::move(request.name);
    playback.on_fill = [on_data = std::move(request.on_data)](std::span<std::byte> bytes) {
      // The stream hands over whole frames of 32-bit floats in memory the
      // server aligned for them.
      std::span<float> samples(reinterpret_cast<float*>(bytes.data()), bytes.size() / sizeof(float));
      if (on_data) {
        on_data(samples);
      } else {
        std::fill(samples.begin(), samples.end(), 0.0f);
      }
    };
    playback.on_error = std::move(request.on_error);
    return streams_.open_playback_stream(std::move(playback));
  }

 private:
  const AudioDeviceService& devices_;
  const AudioStreamService& streams_;
};

}  // namespace

OutputConfig default_output_config(const OutputDevice& device) {
  return OutputConfig{device.format.channels, device.format.rate, std::string(device_sample_kind(device.format))};
}

std::unique_ptr<AudioOutputService> audio_output_over(const AudioDeviceService& devices,
                                                      const AudioStreamService& streams) {
  return std::make_unique<OutputOverStreams>(devices, streams);
}

}  // namespace kr::platform
