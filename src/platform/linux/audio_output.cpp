#include "platform/audio_output.hpp"

namespace kr::platform {
namespace {

// The device listing and the playback streams of one PulseAudio server.
class PulseAudioOutput final : public AudioOutputService {
 public:
  explicit PulseAudioOutput(const std::string& server)
      : devices_(pulse_audio_device_service(server)),
        streams_(pulse_audio_stream_service(server)),
        output_(audio_output_over(*devices_, *streams_)) {}

  Result<OutputDevice> default_output_device() const override { return output_->default_output_device(); }

  Result<std::unique_ptr<AudioStream>> open_output_stream(const OutputDevice& device,
                                                          OutputStreamRequest request) const override {
    return output_->open_output_stream(device, std::move(request));
  }

 private:
  std::unique_ptr<AudioDeviceService> devices_;
  std::unique_ptr<AudioStreamService> streams_;
  std::unique_ptr<AudioOutputService> output_;
};

}  // namespace

const AudioOutputService& system_audio_output() {
  static const auto output = audio_output_over(system_audio_devices(), system_audio_streams());
  return *output;
}

std::unique_ptr<AudioOutputService> pulse_audio_output_service(std::string server) {
  return std::make_unique<PulseAudioOutput>(server);
}

}  // namespace kr::platform
