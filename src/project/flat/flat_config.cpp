#include "project/flat/flat_config.hpp"

#include <tuple>
#include <type_traits>
#include <utility>

namespace kr::project {

namespace {

template <class T>
constexpr FlatKind kind_of() {
  if constexpr (std::is_same_v<T, double>) return FlatKind::Number;
  if constexpr (std::is_same_v<T, bool>) return FlatKind::Flag;
  if constexpr (std::is_same_v<T, std::string>) return FlatKind::Text;
  if constexpr (std::is_same_v<T, Json>) return FlatKind::JsonValue;
  if constexpr (std::is_same_v<T, JsonMap> || std::is_same_v<T, std::array<double, 2>>)
    return FlatKind::Container;
  return FlatKind::Record;
}

template <class T>
constexpr std::string_view record_name() {
  if constexpr (std::is_same_v<T, Gradient>) return "Gradient";
  if constexpr (std::is_same_v<T, CursorSet>) return "CursorSet";
  if constexpr (std::is_same_v<T, Spring>) return "Spring";
  if constexpr (std::is_same_v<T, Point>) return "Point";
  if constexpr (std::is_same_v<T, Rect>) return "Rect";
  return {};
}

// One setting of the table: an optional member read by the codec of its type
// (null: absent) and written only when present. Its kind follows from the
// member's type, its group is given.
template <class T>
struct FlatSetting {
  std::string_view key;
  std::optional<T> FlatConfig::*member;
  FlatGroup group;

  static constexpr bool required = false;
  static constexpr FlatKind kind = kind_of<T>();
  static constexpr std::string_view record = record_name<T>();

  Result<void, JsonError> read(FlatConfig& config, Json&& value) const {
    if (value.is_null()) {
      (config.*member).reset();
      return {};
    }
    KR_TRY_ASSIGN(config.*member, JsonCodec<T>::read(std::move(value)));
    return {};
  }
  void fill_absent(FlatConfig& config) const { (config.*member).reset(); }
  void write(const FlatConfig& config, Json::object_t& out) const {
    if (const auto& value = config.*member)
      append_member(out, key, JsonCodec<T>::write(*value));
  }
};

template <class T>
constexpr FlatSetting<T> setting(std::string_view key, std::optional<T> FlatConfig::*member,
                                 FlatGroup group) {
  return {key, member, group};
}

constexpr FlatGroup kFrame = FlatGroup::Frame;
constexpr FlatGroup kCursor = FlatGroup::Cursor;
constexpr FlatGroup kCamera = FlatGroup::Camera;

}  // namespace

template <>
struct RecordSchema<FlatConfig> {
  using F = FlatConfig;
  // The project reader names the configuration `Config` in its messages,
  // whichever form it holds.
  static constexpr std::string_view name = "Config";
  static constexpr auto extra = &F::otherKeys;
  static constexpr auto fields = std::tuple{
      setting("backgroundType", &F::backgroundType, kFrame),
      setting("backgroundColor", &F::backgroundColor, kFrame),
      setting("backgroundGradient", &F::backgroundGradient, kFrame),
      setting("backgroundSystemName", &F::backgroundSystemName, kFrame),
      setting("backgroundImage", &F::backgroundImage, kFrame),
      setting("backgroundBlur", &F::backgroundBlur, kFrame),
      setting("backgroundPaddingRatio", &F::backgroundPaddingRatio, kFrame),
      setting("insetPadding", &F::insetPadding, kFrame),
      setting("insetColor", &F::insetColor, kFrame),
      setting("insetAlpha", &F::insetAlpha, kFrame),
      setting("motionBlurAmount", &F::motionBlurAmount, kCursor),
      setting("cursorSize", &F::cursorSize, kCursor),
      setting("cursorSet", &F::cursorSet, kCursor),
      setting("cursorRotateOnXMovementRatio", &F::cursorRotateOnXMovementRatio, kCursor),
      setting("cursorBaseRotation", &F::cursorBaseRotation, kCursor),
      setting("useDefaultCursorIfAppCursorHasLowResolution",
              &F::useDefaultCursorIfAppCursorHasLowResolution, kCursor),
      setting("alwaysUseDefaultCursor", &F::alwaysUseDefaultCursor, kCursor),
      setting("hideNotMovingCursorAfterMs", &F::hideNotMovingCursorAfterMs, kCursor),
      setting("loopCursorPositionBeforeEndMs", &F::loopCursorPositionBeforeEndMs, kCursor),
      setting("removeCurshorShakeTreshold", &F::removeCurshorShakeTreshold, kCursor),
      setting("optimizeOriginalCursorTypes", &F::optimizeOriginalCursorTypes, kCursor),
      setting("clickEffect", &F::clickEffect, kCursor),
      setting("clickSoundEffect", &F::clickSoundEffect, kCamera),
      setting("clickSoundEffectVolume", &F::clickSoundEffectVolume, kCamera),
      setting("hideCursor", &F::hideCursor, kCursor),
      setting("mouseMovementSpring", &F::mouseMovementSpring, kCursor),
      setting("screenMovementSpring", &F::screenMovementSpring, kCursor),
      setting("mouseClickSpring", &F::mouseClickSpring, kCursor),
      setting("disableMouseMovementSpring", &F::disableMouseMovementSpring, kCursor),
      setting("defaultOutputAspectRatio", &F::defaultOutputAspectRatio, kFrame),
      setting("windowBorderRadius", &F::windowBorderRadius, kFrame),
      setting("alwaysKeepZoomedIn", &F::alwaysKeepZoomedIn, kCursor),
      setting("shadowIntensity", &F::shadowIntensity, kFrame),
      setting("shadowAngle", &F::shadowAngle, kFrame),
      setting("shadowDistance", &F::shadowDistance, kFrame),
      setting("shadowBlur", &F::shadowBlur, kFrame),
      setting("shadowIsDirectional", &F::shadowIsDirectional, kFrame),
      setting("hideCamera", &F::hideCamera, kCamera),
      setting("mirrorCamera", &F::mirrorCamera, kCamera),
      setting("cameraRoundness", &F::cameraRoundness, kCamera),
      setting("cameraSize", &F::cameraSize, kCamera),
      setting("cameraPosition", &F::cameraPosition, kCamera),
      setting("cameraPositionPoint", &F::cameraPositionPoint, kCamera),
      setting("cameraScaleDuringZoom", &F::cameraScaleDuringZoom, kCamera),
      setting("cameraAspectRatio", &F::cameraAspectRatio, kCamera),
      setting("stopCursorMovementInLastPartMs", &F::stopCursorMovementInLastPartMs, kCursor),
      setting("showShortcuts", &F::showShortcuts, kCamera),
      setting("hiddenShortcuts", &F::hiddenShortcuts, kCamera),
      setting("showShortcutsWithSingleLetters", &F::showShortcutsWithSingleLetters, kCamera),
      setting("showTranscript", &F::showTranscript, kCamera),
      setting("transcriptSizeRatio", &F::transcriptSizeRatio, kCamera),
      setting("shortcutsSizeRatio", &F::shortcutsSizeRatio, kCamera),
      setting("audioVolume", &F::audioVolume, kCamera),
      setting("muteMicrophone", &F::muteMicrophone, kCamera),
      setting("muteSystemAudio", &F::muteSystemAudio, kCamera),
      setting("muteExternalDeviceAudio", &F::muteExternalDeviceAudio, kCamera),
      setting("improveMicrophoneAudio", &F::improveMicrophoneAudio, kCamera),
      setting("backgroundAudioFileName", &F::backgroundAudioFileName, kCamera),
      setting("muteBackgroundAudio", &F::muteBackgroundAudio, kCamera),
      setting("backgroundAudioVolume", &F::backgroundAudioVolume, kCamera),
      setting("microphoneInStereoMode", &F::microphoneInStereoMode, kCamera),
      setting("deviceFrameKey", &F::deviceFrameKey, kFrame),
      setting("defaultLayout", &F::defaultLayout, kCamera),
      setting("enableDeviceMockup", &F::enableDeviceMockup, kFrame),
      setting("adjustDeviceFrameToRecordingSize", &F::adjustDeviceFrameToRecordingSize, kFrame),
      setting("recordingRange", &F::recordingRange, kCamera),
      setting("recordingCrop", &F::recordingCrop, kCamera),
      setting("cursorType", &F::cursorType, kCursor),
      setting("backgroundAudio", &F::backgroundAudio, kCamera),
      setting("defaultCameraMode", &F::defaultCameraMode, kCamera),
  };
};

namespace {

constexpr auto kKeys = std::apply(
    [](const auto&... s) {
      return std::array<FlatKey, sizeof...(s)>{FlatKey{s.key, s.kind, s.group, s.record}...};
    },
    RecordSchema<FlatConfig>::fields);
static_assert(kKeys.size() == 70);

}  // namespace

std::span<const FlatKey> flat_config_keys() { return kKeys; }

ReadResult<FlatConfig> deserialize_flat_config(Json value) {
  return read_record<FlatConfig>(std::move(value));
}

Json serialize_flat_config(const FlatConfig& config) { return write_record(config); }

}  // namespace kr::project
