#pragma once
// Keeping a level meter open on the microphone a view wants, for the views
// that show a live level (the own-voice recorder, the voice-over recorder
// window): the meter follows the wanted device, and a device that does not
// open is tried again at most once a second instead of every frame.
// GUI thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "audio/mic_meter.hpp"

namespace kr::app {

// Opens a meter on a device key (`audio::open_level_meter` by default).
using MeterOpener = std::function<std::optional<audio::LevelMeter>(std::string_view device_key)>;

// What a view keeps between frames to pace its meter's opening.
struct MeterKeeper {
  audio::MeterRetryGate gate;
  // The key of the last open tried; another key forgets the failure.
  std::string tried_key;
};

// Makes sure `meter` is open on `wanted`: a meter on another device is
// closed first; a new one is opened unless an open failed less than
// `audio::kMeterRetryInterval` before `now_s` (seconds of a steady clock)
// for the same key. `open` empty: `audio::open_level_meter`.
void keep_meter_open(std::optional<audio::LevelMeter>& meter, MeterKeeper& keeper, std::string_view wanted,
                     double now_s, const MeterOpener& open = {});

// The level a meter shows on its bars: its linear level mapped from -50 dB
// (0) to 0 dB (1), clamped; 0 without a level.
float meter_bar_level(float linear);

}  // namespace kr::app
