#include "project/config/config.hpp"

namespace kr::project {

template <>
struct RecordSchema<Config> {
  using R = Config;
  static constexpr std::string_view name = "Config";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("crop", &R::crop),
      field("cursor", &R::cursor),
      field("captions", &R::captions),
      field("audio", &R::audio),
      field("camera", &R::camera),
      field("animations", &R::animations),
      field("processing", &R::processing),
      field("zooms", &R::zooms),
      field("defaultLayout", &R::defaultLayout),
      field("device", &R::device),
      field("output", &R::output),
      field("styles", &R::styles),
  };
};

ReadResult<Config> deserialize_config(Json value) { return read_record<Config>(std::move(value)); }

Json serialize_config(const Config& config) { return write_record(config); }

namespace {

CameraConfig default_camera_config() {
  CameraConfig camera;
  camera.hide = false;
  camera.mirror = false;
  camera.aspectRatio = 1;
  camera.enableFaceTracking = false;
  camera.lutIntensity = 1;
  camera.grain = 0;
  camera.sharpen01 = 0;
  camera.background.blurAmount01 = 0;
  camera.background.edgeFalloff01 = 0.2;
  return camera;
}

AudioConfig default_audio_config() {
  AudioConfig audio;
  audio.volume = 1;
  audio.muteMicrophone = false;
  audio.microphoneAudioPreset = "voice";
  audio.muteSystemAudio = false;
  audio.backgroundAudioVolume = 0.05;
  audio.muteBackgroundAudio = false;
  audio.muteExternalDeviceAudio = false;
  audio.clickSoundEffectVolume = 0.25;
  return audio;
}

Spring default_movement_spring() { return Spring{125, 12, 1.5, true, 0.002}; }

}  // namespace

Config default_config() {
  Config config;
  config.crop.rect01 = {0, 0, 1, 1};
  config.cursor = default_cursor_config();
  config.captions = default_captions_config();
  config.audio = default_audio_config();
  config.camera = default_camera_config();
  config.animations.mouseMovementSpring = default_movement_spring();
  config.animations.screenMovementSpring = default_movement_spring();
  config.animations.motionBlurAmount = 1;
  config.processing.improveRecordingQuality01 = 0.5;
  config.zooms.startAnimationEarly = false;
  config.defaultLayout = default_layout_config();
  config.device.enableMockup = true;
  config.output.aspectRatio = AspectRatio::automatic();
  config.output.paddingRatio01 = 0.1;
  config.output.avoidEmptyZoomArea = false;
  config.styles = default_styles_config();
  return config;
}

Config clone_config(const Config& config) { return config; }

std::string default_voice_over_source() { return "first-frame"; }

}  // namespace kr::project
