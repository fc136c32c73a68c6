#pragma once
// What the start picker offers to record and what it asks a recording for.
//
// `PickerSources` is the picker's cache of displays, windows, cameras,
// phones and tablets and microphones. `refresh_capture_sources` reads the
// displays at once, on the calling (GUI) thread, and starts the capture probe
// on a thread of its own for everything slower; the picker takes the probe's
// answer with `poll_capture_probe` once per frame. `build_record_request`
// turns the picker's choices into the `RecordRequest` that the selection
// overlays complete and `prepare_recording` (app/recorder/prepare.hpp)
// starts.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/jobs.hpp"
#include "platform/displays.hpp"
#include "project/config/values.hpp"
#include "recording/capture_targets.hpp"
#include "app/picker/window_selection.hpp"

namespace kr::app {

struct PickerState;  // app/picker/picker_state.hpp

// What a recording captures. The numbers are the kinds' own.
enum class SourceKind : std::uint8_t { Display = 0, Window = 1, Area = 2, Device = 3 };

// A camera, phone or tablet, or microphone: `id` is what a request carries,
// `label` what the picker shows.
struct DeviceChoice {
  std::string id;
  std::string label;
  friend bool operator==(const DeviceChoice&, const DeviceChoice&) = default;
};

// The picker's lists, each in the order its listing gives.
struct PickerSources {
  std::vector<DeviceChoice> cameras;
  // Phones and tablets on a cable; no probe on this platform finds any.
  std::vector<DeviceChoice> devices;
  // The "default" entry first, then one per input device.
  std::vector<DeviceChoice> microphones;
  // Listed once when the picker is shown; the request carries the chosen one.
  std::vector<platform::Display> displays;
  // The pickable windows (`list_pickable_windows`), minimised ones included.
  std::vector<WindowChoice> windows;
  // Enables the picker's system-audio row.
  bool system_audio_available = false;
  friend bool operator==(const PickerSources&, const PickerSources&) = default;
};

// The picker's countdown when it is shown anew.
inline constexpr std::uint64_t kDefaultCountdownMs = 5000;

// What the user chose in the picker for the next recording. A camera or
// microphone id stays chosen while its device is gone from the lists.
struct CaptureChoices {
  std::optional<std::string> camera;
  std::optional<std::string> microphone;
  bool system_audio = false;
  std::uint64_t countdown_ms = kDefaultCountdownMs;
  friend bool operator==(const CaptureChoices&, const CaptureChoices&) = default;
};

// The request for one recording: built by `build_record_request`, completed
// by the selection overlays (an area's or a window's `area`, a window's
// `window_id`, the covered display) or the device chooser
// (`device_id`), then moved whole into the recording screen.
struct RecordRequest {
  // Desktop points: the area to record (Area), or the window's bounds
  // (Window).
  std::optional<project::Rect> area;
  // The display to record, as the picker listed it; none without displays.
  // The recorder's start finds it again by its id in a fresh listing.
  std::optional<platform::Display> display;
  // The window's id in decimal (Window).
  std::optional<std::string> window_id;
  std::optional<std::string> camera;
  std::optional<std::string> microphone;
  // The phone or tablet to record (Device).
  std::optional<std::string> device_id;
  std::uint64_t countdown_ms = 0;
  bool system_audio = false;
  // Record input events, keystrokes included.
  bool capture_input = true;
  SourceKind kind = SourceKind::Display;
  friend bool operator==(const RecordRequest&, const RecordRequest&) = default;
};

// Where the picker's lists come from; `system_source_listings()` gives the
// machine's own. The probe thread gets its own copy, so whatever a listing
// captures must stay usable until that thread has ended.
struct SourceListings {
  std::function<std::vector<platform::Display>()> displays;
  std::function<std::vector<recording::CameraInfo>()> cameras;
  std::function<std::vector<recording::MicrophoneInfo>()> microphones;
  std::function<std::vector<WindowChoice>()> windows;
};

// The cameras also list the test camera that the environment variable
// `KR_TEST_CAMERA` names, as "Test camera" (live tests).
SourceListings system_source_listings();

// How long the picker waits before it looks for the probe's answer again.
inline constexpr std::chrono::milliseconds kProbeRepaint{30};

// Replaces the picker's lists with the displays, read now, and empty
// camera, device, microphone and window lists (system audio available),
// then starts the probe for the rest (`spawn_capture_probe`). Run when a
// picker is shown anew and when the permissions window closes over it.
void refresh_capture_sources(PickerState& picker, const SourceListings& listings = system_source_listings());

// Starts `run_capture_probe` on the thread "capture-probe" and keeps the
// receiving end of its answer in `picker.sources_probe`, dropping an earlier
// one (a probe still running then answers nobody); clears
// `picker.texts_warmed`. When no thread can be started the picker is left
// as it was.
void spawn_capture_probe(PickerState& picker, const SourceListings& listings = system_source_listings());

// The probe thread's body: lists the cameras, the microphones (the
// "default" choice first, `audio::capture_device_choices`) and the pickable
// windows, and sends them with no displays, no devices and system audio
// unavailable. A receiver that is gone gets nothing.
void run_capture_probe(core::Sender<PickerSources> sender, const SourceListings& listings);

// The picker's look for the probe's answer, once per frame, without
// waiting. An answer replaces the camera, device, microphone and window
// lists (the displays and the system-audio flag stay the picker's own),
// drops the receiver and clears `texts_warmed`; a closed channel drops the
// receiver. True while the answer is still to come: the picker then asks
// for a repaint after `kProbeRepaint`.
bool poll_capture_probe(PickerState& picker);

// The request for a recording of `kind`, with the picker's choices (camera,
// microphone, countdown, system audio) and input capture on, and
// `area` and `window_id` as given. The display: the first that contains the
// centre of `area` (left and top edges inside, right and bottom outside),
// else the first primary one, else the first; none without displays.
// `device_id` stays none (the device chooser sets it).
RecordRequest build_record_request(const PickerState& picker, SourceKind kind,
                                   std::optional<project::Rect> area = std::nullopt,
                                   std::optional<std::string> window_id = std::nullopt);

}  // namespace kr::app
