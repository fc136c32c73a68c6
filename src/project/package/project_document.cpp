#include "project/package/project_document.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "project/flat/flat_project.hpp"
#include "project/flat/migrate.hpp"

namespace kr::project {
namespace {

// The text before the first ".", or the whole text.
std::string_view major_part(std::string_view version) {
  return version.substr(0, version.find('.'));
}

Result<Project, core::ProjectError> read_current_project(Json document) {
  auto project = deserialize_current_project(std::move(document));
  if (!project) return fail(core::ProjectError::super_json(std::move(project).error().message));
  return std::move(*project);
}

Result<Project, core::ProjectError> read_flat_project(Json document) {
  auto flat = deserialize_flat_project(std::move(document));
  if (!flat) return fail(core::ProjectError::super_json(std::move(flat).error().message));
  return migrate_flat_project(std::move(*flat));
}

// The keys of the document whose numbers are times on the timeline, in
// milliseconds: places and lengths in a recording or in the output.
constexpr std::array<std::string_view, 13> kTimeKeys{
    "sourceStartMs", "sourceEndMs", "outputStartMs", "durationMs", "sourceMs", "startMs", "endMs",
    "atMs", "fadeInMs", "fadeOutMs", "krFileOffsetMs", "fileOffsetMs", "voiceoverDurationMs"};

// The longest time a project may hold, about 115 days: no recording comes
// near it, and every time the editor draws or walks stays well inside what
// its numbers can tell apart.
constexpr double kLongestTimeMs = 1e10;
// How far a slice's time scale (output per source time) or a clip's speed
// (source per output time) may stretch a piece: a stretch beyond makes an
// hour of output from milliseconds, or years from an hour.
constexpr double kLongestStretch = 1e4;

bool is_time_key(std::string_view key) {
  for (std::string_view time_key : kTimeKeys)
    if (key == time_key) return true;
  return false;
}

// Why `value` under `key` is not a value a recording can give, or nothing.
std::optional<std::string> impossible_value(std::string_view key, double value) {
  char text[160];
  if (is_time_key(key)) {
    if (std::abs(value) <= kLongestTimeMs) return std::nullopt;
    std::snprintf(text, sizeof text, "is %g ms, longer than any recording (a project's times are at most %.0f ms)",
                  value, kLongestTimeMs);
    return text;
  }
  if (key == "timeScale" && value > kLongestStretch) {
    std::snprintf(text, sizeof text, "is %g, a stretch no recording is edited with (at most %.0f)", value,
                  kLongestStretch);
    return text;
  }
  if (key == "speed" && value > 0 && value < 1 / kLongestStretch) {
    std::snprintf(text, sizeof text, "is %g, a slowing no recording is edited with (at least %g)", value,
                  1 / kLongestStretch);
    return text;
  }
  return std::nullopt;
}

// Walks the stored document for the first time or stretch that no recording
// can hold (1e15 ms, 1e308 ms), which would make the timeline's lengths and
// every walk over them unbounded; its field and place, as a sentence.
class ImpossibleValues {
 public:
  std::optional<std::string> find(const Json& value) {
    if (const auto* object = value.get_ptr<const Json::object_t*>()) {
      for (const auto& [key, member] : *object) {
        if (member.is_number()) {
          if (auto why = impossible_value(key, member.get<double>())) return sentence(key, *why);
          continue;
        }
        path_.push_back(key);
        if (auto found = find(member)) return found;
        path_.pop_back();
      }
    } else if (const auto* array = value.get_ptr<const Json::array_t*>()) {
      for (std::size_t i = 0; i < array->size(); ++i) {
        path_.push_back(std::to_string(i));
        if (auto found = find((*array)[i])) return found;
        path_.pop_back();
      }
    }
    return std::nullopt;
  }

 private:
  std::string sentence(std::string_view key, const std::string& why) const {
    std::string text = "the field `";
    text.append(key).append("`");
    if (!path_.empty()) {
      text.append(" of ");
      for (std::size_t i = 0; i < path_.size(); ++i) text.append(i ? "." : "").append(path_[i]);
    }
    return text.append(" ").append(why);
  }

  std::vector<std::string> path_;
};

}  // namespace

std::optional<std::string> impossible_recording_value(const Json& document) {
  return ImpossibleValues{}.find(document);
}

std::string project_version(const Json& document) {
  const auto* object = document.get_ptr<const Json::object_t*>();
  if (!object) return "3.0.0";
  if (auto version = object->find("version"); version != object->end()) {
    if (const auto* text = version->second.get_ptr<const std::string*>()) return *text;
  }
  if (auto config = object->find("config"); config != object->end()) {
    if (const auto* settings = config->second.get_ptr<const Json::object_t*>()) {
      if (settings->find("recordingCrop") != settings->end()) return "3.0.0";
      if (settings->find("crop") != settings->end()) return "4.0.0";
    }
  }
  return "3.0.0";
}

Result<Project, core::ProjectError> deserialize_project(Json document) {
  const std::string version = project_version(document);
  const std::string_view major = major_part(version);
  // Looked for before the document is read (and moved from); a reading
  // problem is still the one reported first.
  std::optional<std::string> impossible = impossible_recording_value(document);
  Result<Project, core::ProjectError> project = fail(core::ProjectError::unsupported_version(version));
  if (major == "4") {
    project = read_current_project(std::move(document));
  } else if (major == "3") {
    project = read_flat_project(std::move(document));
  }
  if (!project) return project;
  if (impossible) return fail(core::ProjectError::super_json(impossible->append("; the project was not opened")));
  normalize_loaded_project(*project);
  return project;
}

}  // namespace kr::project
