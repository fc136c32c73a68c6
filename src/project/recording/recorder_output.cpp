#include "project/recording/recorder_output.hpp"

#include <algorithm>
#include <compare>
#include <system_error>

#include "core/files.hpp"
#include "core/log.hpp"
#include "project/recording/recorder_keys.hpp"

namespace kr::project {
namespace {

bool entry_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::status(path, ec));
}

const Recorder* screen_recorder(const RecordingMetadata& metadata) {
  for (const char* type : {"display", "window"})
    for (const Recorder& r : metadata.recorders)
      if (r.type == type) return &r;
  return nullptr;
}

}  // namespace

std::optional<std::filesystem::path> resolve_recorder_output(const RecorderSession& session,
                                                             const std::filesystem::path& recording_folder) {
  if (!session.outputFilename) return std::nullopt;
  const std::string& name = *session.outputFilename;
  auto named = core::join_confined(recording_folder, name);
  if (!named) {
    core::logger("kr_project::recording")->warn("Ignoring the output file name \"{}\": {}", name, named.error().text());
    return std::nullopt;
  }
  if (entry_exists(*named)) return *named;
  const auto dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  for (const char* extension : {"m3u8", "mp4", "m4a", "mov"}) {
    std::filesystem::path candidate = recording_folder / (stem + "." + extension);
    if (entry_exists(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<double> recording_extend_check(const RecordingMetadata* metadata, std::span<const SourceRange> used) {
  if (!metadata) return std::nullopt;
  const Recorder* screen = screen_recorder(*metadata);
  if (!screen) return std::nullopt;
  std::vector<AppendedRange> stretches = recording_appended_ranges(*screen);
  if (stretches.empty()) return std::nullopt;
  std::stable_sort(stretches.begin(), stretches.end(), [](const AppendedRange& a, const AppendedRange& b) {
    return std::strong_order(a.start_ms, b.start_ms) < 0;
  });
  if (used.empty()) return stretches.front().start_ms;

  // Touching a stretch, or overlapping it by at most 1 ms at either end,
  // does not use it.
  auto is_used = [&](const AppendedRange& s) {
    return std::any_of(used.begin(), used.end(), [&](const SourceRange& u) {
      return u.end_ms > s.start_ms + 1 && s.start_ms + s.length_ms - 1 > u.start_ms;
    });
  };
  if (is_used(stretches.back())) return std::nullopt;
  double cut = stretches.back().start_ms;
  for (auto it = stretches.rbegin() + 1; it != stretches.rend() && !is_used(*it); ++it) cut = it->start_ms;

  // Nothing used may lie after the cut (a slice between or after stretches).
  for (const SourceRange& u : used)
    if (!(u.end_ms <= cut + 1)) return std::nullopt;
  return cut;
}

}  // namespace kr::project
