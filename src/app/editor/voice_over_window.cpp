#include "app/editor/voice_over_window.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <system_error>

#include <fmt/format.h>

#include "core/files.hpp"
#include "core/log.hpp"
#include "platform/paths.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

constexpr float kHalfWidthRoom = kVoiceOverWindowWidth / 2 + 4;    // 260
constexpr float kHalfHeightRoom = kVoiceOverWindowHeight / 2 + 4;  // 26

float clamp_axis(float value, float start, float size, float room) {
  if (size > 2 * room) return std::clamp(value, start + room, start + size - room);
  return start + size / 2;
}

// Reads one number from the front of `text`, skipping white space first.
std::optional<float> read_number(std::string_view& text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

}  // namespace

PointPos clamp_voice_over_window(const PointRect& area, PointPos centre) {
  return {clamp_axis(centre.x, area.x, area.width, kHalfWidthRoom),
          clamp_axis(centre.y, area.y, area.height, kHalfHeightRoom)};
}

PointPos voice_over_window_centre(const PointRect& area, const std::optional<WindowFraction>& place) {
  const PointPos wanted = place ? PointPos{area.x + place->x * area.width, area.y + place->y * area.height}
                                : PointPos{area.x + area.width / 2, area.y + kVoiceOverWindowTop};
  return clamp_voice_over_window(area, wanted);
}

WindowFraction voice_over_window_fraction(const PointRect& area, PointPos centre) {
  return {area.width > 0 ? (centre.x - area.x) / area.width : 0.5f,
          area.height > 0 ? (centre.y - area.y) / area.height : 0.5f};
}

PointRect voice_over_window_rect(PointPos centre) {
  return {centre.x - kVoiceOverWindowWidth / 2, centre.y - kVoiceOverWindowHeight / 2, kVoiceOverWindowWidth,
          kVoiceOverWindowHeight};
}

WindowFraction dragged_voice_over_window(const PointRect& area, PointPos centre, float dx, float dy) {
  return voice_over_window_fraction(area, clamp_voice_over_window(area, {centre.x + dx, centre.y + dy}));
}

std::string take_elapsed_text(double elapsed_ms) {
  const auto seconds = static_cast<long long>(std::floor(std::max(elapsed_ms, 0.0) / 1000.0));
  return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

float record_dot_strength(double elapsed_s) {
  const double wave = std::cos(2 * std::numbers::pi * elapsed_s) * 0.5 + 0.5;
  return static_cast<float>(wave * 0.45 + 0.55);
}

std::optional<fs::path> voice_over_window_file() {
  const auto& data = platform::user_folders().data;
  if (!data) return std::nullopt;
  return *data / "voice-over-window";
}

std::optional<WindowFraction> read_voice_over_window_place(const std::optional<fs::path>& file) {
  if (!file) return std::nullopt;
  auto text = core::read_file(*file);
  if (!text) return std::nullopt;
  std::string_view rest = *text;
  const auto x = read_number(rest);
  if (!x) return std::nullopt;
  const auto y = read_number(rest);
  if (!y) return std::nullopt;
  if (std::any_of(rest.begin(), rest.end(), [](char c) { return !std::isspace(static_cast<unsigned char>(c)); })) {
    return std::nullopt;
  }
  return WindowFraction{*x, *y};
}

void write_voice_over_window_place(const std::optional<WindowFraction>& place, const std::optional<fs::path>& file) {
  if (!file) return;
  const auto log = core::logger("kestrova::voice_over");
  std::error_code error;
  if (!place) {
    fs::remove(*file, error);
    if (error) log->warn("The voice-over window's place could not be reset: {}", error.message());
    return;
  }
  fs::create_directories(file->parent_path(), error);
  if (auto written = core::atomic_write(*file, fmt::format("{} {}\n", place->x, place->y)); !written) {
    log->warn("The voice-over window's place could not be saved: {}", written.error().display());
  }
}

}  // namespace kr::app
