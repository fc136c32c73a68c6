#pragma once
// An audio device service that reports a test's device list, or a test's
// error.

#include <optional>

#include "platform/audio_devices.hpp"

namespace kr::platform::fake {

class FakeAudioDeviceService final : public AudioDeviceService {
 public:
  AudioDeviceList devices;
  // When set, the listing fails with it.
  std::optional<Error> failure;

  Result<AudioDeviceList> list_audio_devices() const override {
    if (failure) return fail(*failure);
    return devices;
  }
};

}  // namespace kr::platform::fake
