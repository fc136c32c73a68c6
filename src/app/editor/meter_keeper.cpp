#include "app/editor/meter_keeper.hpp"

#include <algorithm>
#include <cmath>

namespace kr::app {

void keep_meter_open(std::optional<audio::LevelMeter>& meter, MeterKeeper& keeper, std::string_view wanted,
                     double now_s, const MeterOpener& open) {
  if (meter && meter->device_key == wanted) return;
  meter.reset();  // the device is free before another stream asks for it
  if (keeper.tried_key != wanted) {
    keeper.gate.reset();
    keeper.tried_key = std::string(wanted);
  }
  if (!keeper.gate.may_open(now_s)) return;
  meter = open ? open(wanted) : audio::open_level_meter(wanted);
  if (!meter) keeper.gate.failed(now_s);
}

float meter_bar_level(float linear) {
  const float db = 20.0f * std::log10(std::max(linear, 0.000001f));
  return std::clamp((db + 50.0f) / 50.0f, 0.0f, 1.0f);
}

}  // namespace kr::app
