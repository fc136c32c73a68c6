#pragma once
// The flat editing configuration of version-3 project documents: one JSON
// object with seventy settings side by side instead of the sectioned `Config`.
//
// The flat form is only read, then migrated (project/flat/migrate.hpp). The
// reader checks the JSON kind of each setting and nothing else: it fills in no
// default, tests no range and compares no text with a list of names. Every
// setting is optional; a missing key and a null value both leave it absent.
// Every other key of the object is kept, with its value, in `otherKeys`.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "project/config/values.hpp"
#include "project/record.hpp"

namespace kr::project {

// The seventy settings in declaration order. Each member carries the name of
// its JSON key, misspellings included (`removeCurshorShakeTreshold`).
struct FlatConfig {
  std::optional<std::string> backgroundType;
  std::optional<std::string> backgroundColor;
  std::optional<Gradient> backgroundGradient;
  std::optional<std::string> backgroundSystemName;
  std::optional<Json> backgroundImage;
  std::optional<double> backgroundBlur;
  std::optional<double> backgroundPaddingRatio;
  std::optional<Json> insetPadding;
  std::optional<std::string> insetColor;
  std::optional<double> insetAlpha;
  std::optional<double> motionBlurAmount;
  std::optional<double> cursorSize;
  std::optional<CursorSet> cursorSet;
  std::optional<double> cursorRotateOnXMovementRatio;
  std::optional<double> cursorBaseRotation;
  std::optional<bool> useDefaultCursorIfAppCursorHasLowResolution;
  std::optional<bool> alwaysUseDefaultCursor;
  std::optional<double> hideNotMovingCursorAfterMs;
  std::optional<double> loopCursorPositionBeforeEndMs;
  std::optional<double> removeCurshorShakeTreshold;
  std::optional<bool> optimizeOriginalCursorTypes;
  std::optional<std::string> clickEffect;
  std::optional<std::string> clickSoundEffect;
  std::optional<double> clickSoundEffectVolume;
  std::optional<bool> hideCursor;
  std::optional<Spring> mouseMovementSpring;
  std::optional<Spring> screenMovementSpring;
  std::optional<Spring> mouseClickSpring;
  std::optional<bool> disableMouseMovementSpring;
  std::optional<Json> defaultOutputAspectRatio;
  std::optional<double> windowBorderRadius;
  std::optional<bool> alwaysKeepZoomedIn;
  std::optional<double> shadowIntensity;
  std::optional<double> shadowAngle;
  std::optional<double> shadowDistance;
  std::optional<double> shadowBlur;
  std::optional<bool> shadowIsDirectional;
  std::optional<bool> hideCamera;
  std::optional<bool> mirrorCamera;
  std::optional<double> cameraRoundness;
  std::optional<double> cameraSize;
  std::optional<std::string> cameraPosition;
  std::optional<Point> cameraPositionPoint;
  std::optional<double> cameraScaleDuringZoom;
  std::optional<Json> cameraAspectRatio;
  std::optional<double> stopCursorMovementInLastPartMs;
  std::optional<bool> showShortcuts;
  std::optional<JsonMap> hiddenShortcuts;  // shortcut -> any value, null included
  std::optional<bool> showShortcutsWithSingleLetters;
  std::optional<bool> showTranscript;
  std::optional<double> transcriptSizeRatio;
  std::optional<double> shortcutsSizeRatio;
  std::optional<double> audioVolume;
  std::optional<bool> muteMicrophone;
  std::optional<bool> muteSystemAudio;
  std::optional<bool> muteExternalDeviceAudio;
  std::optional<bool> improveMicrophoneAudio;
  std::optional<std::string> backgroundAudioFileName;
  std::optional<bool> muteBackgroundAudio;
  std::optional<double> backgroundAudioVolume;
  std::optional<bool> microphoneInStereoMode;
  std::optional<std::string> deviceFrameKey;
  std::optional<Json> defaultLayout;
  std::optional<bool> enableDeviceMockup;
  std::optional<bool> adjustDeviceFrameToRecordingSize;
  std::optional<std::array<double, 2>> recordingRange;  // first, second; unchecked
  std::optional<Rect> recordingCrop;
  std::optional<std::string> cursorType;
  std::optional<std::string> backgroundAudio;
  std::optional<Json> defaultCameraMode;
  // Every key of the object that names no setting, the empty key included,
  // with its value (null included), in document order.
  JsonMap otherKeys;
};

// What a setting holds. Number: a 64-bit float (any JSON number; integers
// converted to the nearest float). Flag: true or false only. Text: a string,
// unchanged. JsonValue: any JSON value but null, unchanged. Record: a value
// record read by its own reader. Container: `hiddenShortcuts` (an object, kept
// as a map in its order) or `recordingRange` (an array of exactly two numbers).
enum class FlatKind { Number, Flag, Text, JsonValue, Record, Container };

// The settings fall into three groups: how the recording is framed
// (background, inset, shadow, device frame), the cursor and its motion, and
// the camera, shortcut and transcript overlays, sound and the recorded range.
enum class FlatGroup { Frame, Cursor, Camera };

struct FlatKey {
  std::string_view name;
  FlatKind kind;
  FlatGroup group;
  std::string_view record;  // "Gradient", "CursorSet", "Spring", "Point", "Rect"; else empty
};

// The seventy keys in declaration order: the same table the reader runs on.
std::span<const FlatKey> flat_config_keys();

// Reads a flat configuration object. Keys match byte for byte; a key naming a
// setting is read by its kind, failing with "invalid type: <found>, expected
// f64" (number), "... a boolean" (flag), "... a string" (text), the record
// reader's own message (record), "... a map" (`hiddenShortcuts`), or for
// `recordingRange`, in this order: "... an array of length 2" for a non-array,
// the element's "... f64" error, "invalid length 0|1, expected an array of
// length 2", "invalid length N, expected fewer elements in array". The first
// failing member ends the read and nothing is returned. A value that is not an
// object fails with "invalid type: <found>, expected struct Config". (Parsed
// values never hold a key twice, so no key can be met twice here.)
ReadResult<FlatConfig> deserialize_flat_config(Json value);

// The present settings in declaration order, then `otherKeys`: the reader's
// view of the object, for diagnostics and tests. Nothing stores the flat form.
Json serialize_flat_config(const FlatConfig& config);

template <>
struct JsonCodec<FlatConfig> : CodecOf<deserialize_flat_config, serialize_flat_config> {};

}  // namespace kr::project
