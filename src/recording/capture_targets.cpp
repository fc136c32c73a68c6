#include "recording/capture_targets.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/unicode_case.hpp"
#include "recording/debug_form.hpp"

namespace kr::recording {
namespace {

Rect in_points(const platform::Rect& pixels, double scale) {
  return Rect{pixels.x / scale, pixels.y / scale, pixels.width / scale, pixels.height / scale};
}

// A whole number of pixels: rounded, limited to 0 .. 2^32 - 1 (not a number
// gives 0).
std::uint32_t pixel_count(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::uint32_t>(
      std::clamp(std::round(value), 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

std::uint32_t even_at_least_two(std::uint32_t value) { return std::max<std::uint32_t>(value & ~1u, 2); }

bool contains(const Rect& r, double x, double y) {
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

RecordingError plan_error(std::string text) { return RecordingError::invalid_config(std::move(text)); }

// The display that holds the window's centre; else the first primary one;
// else the first.
const platform::Display* display_of_window(const std::vector<platform::Display>& displays, const Rect& window) {
  const double cx = window.x + window.width / 2;
  const double cy = window.y + window.height / 2;
  return platform::chosen_display(displays, [&](const platform::Display& d) { return contains(d.points(), cx, cy); });
}

// The candidate clipped to the display, with its left and top edges floored
// and its size rounded (at least 2 points each way).
Result<Rect, RecordingError> clip_to_display(const Rect& candidate, const Rect& display) {
  // fmax and fmin take the other value when one is not a number.
  const double left = std::fmax(candidate.x, display.x);
  const double right = std::fmin(candidate.x + candidate.width, display.x + display.width);
  const double top = std::fmax(candidate.y, display.y);
  const double bottom = std::fmin(candidate.y + candidate.height, display.y + display.height);
  if (!(right > left) || !(bottom > top)) return fail(plan_error("capture area is outside the display"));
  return Rect{std::floor(left), std::floor(top), std::max(std::round(right - left), 2.0),
              std::max(std::round(bottom - top), 2.0)};
}

DisplayPlan sized_plan(const platform::Display& display, std::optional<Rect> crop, const Rect& bounds) {
  DisplayPlan plan;
  plan.display_id = display.id;
  plan.crop = crop;
  plan.bounds = bounds;
  plan.scale = std::max(display.scale, 1.0);
  std::uint32_t width = pixel_count(bounds.width * plan.scale);
  std::uint32_t height = pixel_count(bounds.height * plan.scale);
  // The encoders take at most 4096 pixels across: a wider picture keeps its
  // shape at that width.
  if (width > 4096) {
    height = pixel_count(static_cast<double>(height) * 4096.0 / static_cast<double>(width));
    width = 4096;
  }
  plan.width_px = even_at_least_two(width);
  plan.height_px = even_at_least_two(height);
  plan.recording_scale = bounds.width / plan.width_px;
  plan.refresh_rate = display.refresh_rate;
  return plan;
}

Result<DisplayPlan, RecordingError> plan_rect(const platform::Display& display, const Rect& candidate) {
  const Rect points = display.points();
  KR_TRY_ASSIGN(const Rect recorded, clip_to_display(candidate, points));
  const Rect crop{recorded.x - points.x, recorded.y - points.y, recorded.width, recorded.height};
  return sized_plan(display, crop, recorded);
}

}  // namespace

CaptureServices CaptureServices::system() {
  return CaptureServices{platform::system_displays(), platform::system_windows(), platform::system_audio_devices(),
                         platform::system_cameras()};
}

CaptureSources discover_capture_sources(const CaptureServices& services) {
  CaptureSources sources;
  sources.displays = services.displays.list_displays();
  sources.windows = list_windows(true, services.windows);
  sources.microphones = list_microphones(services.audio);
  sources.cameras = list_cameras(services.cameras);
  return sources;
}

std::vector<WindowInfo> list_windows(bool on_screen_only, const platform::WindowService& windows) {
  const std::uint32_t self = windows.own_process_id();
  std::vector<WindowInfo> out;
  for (auto& window : windows.enumerate_windows()) {
    if (window.pid == self || (on_screen_only && window.minimized)) continue;
    WindowInfo info;
    info.title = std::move(window.title);
    info.app_id = core::unicode_lower(window.app_name);
    info.app_name = std::move(window.app_name);
    info.bounds = in_points(window.bounds, window.scale);
    info.id = static_cast<std::uint32_t>(window.handle);
    info.pid = window.pid;
    info.on_screen = !window.minimized;
    out.push_back(std::move(info));
  }
  return out;
}

std::vector<MicrophoneInfo> list_microphones(const platform::AudioDeviceService& audio) {
  auto devices = audio.list_audio_devices();
  if (!devices) return {};
  std::vector<MicrophoneInfo> out;
  for (auto& source : devices->sources) {
    if (source.is_monitor) continue;
    const bool is_default = !source.name.empty() && source.name == devices->default_source;
    out.push_back(MicrophoneInfo{std::move(source.name), std::move(source.description), is_default});
  }
  return out;
}

std::vector<CameraInfo> list_cameras(const platform::CameraService& cameras) {
  std::vector<CameraInfo> out;
  for (auto& device : cameras.list_video_capture_devices())
    out.push_back(CameraInfo{std::move(device.path), std::move(device.name), out.empty()});
  return out;
}

Result<DisplayPlan, RecordingError> plan_display(const CaptureSource& source, const CaptureSources& sources) {
  const auto& displays = sources.displays;
  if (const auto* d = std::get_if<CaptureSource::Display>(&source.value)) {
    const platform::Display* display = platform::find_display(displays, d->display_id);
    if (display == nullptr) return fail(plan_error("unknown display " + std::to_string(d->display_id)));
    return sized_plan(*display, std::nullopt, display->points());
  }
  if (const auto* a = std::get_if<CaptureSource::Area>(&source.value)) {
    const platform::Display* display = platform::find_display(displays, a->display_id);
    if (display == nullptr) return fail(plan_error("unknown display " + std::to_string(a->display_id)));
    return plan_rect(*display, a->rect_points);
  }
  if (const auto* w = std::get_if<CaptureSource::Window>(&source.value)) {
    auto window = std::find_if(sources.windows.begin(), sources.windows.end(),
                               [&](const WindowInfo& info) { return info.id == w->window_id; });
    if (window == sources.windows.end()) return fail(plan_error("unknown window " + std::to_string(w->window_id)));
    const platform::Display* display = display_of_window(displays, window->bounds);
    if (display == nullptr) return fail(plan_error("no display"));
    return plan_rect(*display, window->bounds);
  }
  if (std::holds_alternative<CaptureSource::PortalWindow>(source.value))
    return fail(plan_error("the window is picked in the screen-sharing dialog (see window_stream_plan)"));
  return fail(plan_error("a device recording is sized by the device, not planned"));
}

std::string debug_text(const DisplayPlan& plan) {
  return "DisplayPlan { display_id: " + std::to_string(plan.display_id) +
         ", crop: " + (plan.crop ? "Some(" + debug_text(*plan.crop) + ")" : std::string("None")) +
         ", bounds: " + debug_text(plan.bounds) + ", scale: " + debug_float(plan.scale) +
         ", width_px: " + std::to_string(plan.width_px) + ", height_px: " + std::to_string(plan.height_px) +
         ", recording_scale: " + debug_float(plan.recording_scale) +
         ", refresh_rate: " + debug_float(plan.refresh_rate) + " }";
}

}  // namespace kr::recording
