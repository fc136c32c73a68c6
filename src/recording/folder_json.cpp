#include "recording/folder_json.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "recording/metadata_writer.hpp"

namespace kr::recording {

using core::Json;

Json recording_integerize_json_numbers(Json value) {
  switch (value.type()) {
    case Json::value_t::number_float: {
      const double f = *value.get_ptr<const double*>();
      constexpr double kLimit = 9e15;
      if (std::fabs(f) < kLimit && std::trunc(f) == f) {
        if (f >= 0) return Json(static_cast<std::uint64_t>(f));  // -0.0 lands here as 0
        return Json(static_cast<std::int64_t>(f));
      }
      return value;
    }
    case Json::value_t::array: {
      for (Json& element : *value.get_ptr<Json::array_t*>()) element = recording_integerize_json_numbers(std::move(element));
      return value;
    }
    case Json::value_t::object: {
      auto& members = *value.get_ptr<Json::object_t*>();
      std::vector<std::pair<std::string, Json>> sorted;
      sorted.reserve(members.size());
      for (auto& [key, member] : members) sorted.emplace_back(key, recording_integerize_json_numbers(std::move(member)));
      // std::string compares its bytes as unsigned characters.
      std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      Json rebuilt = Json::object();
      auto& out = *rebuilt.get_ptr<Json::object_t*>();
      for (auto& [key, member] : sorted) out.emplace(std::move(key), std::move(member));
      return rebuilt;
    }
    default:
      return value;
  }
}

Json recording_json_number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

Json recording_rect_to_json(const Rect& rect) {
  Json object = Json::object();
  object["x"] = recording_json_number(rect.x);
  object["y"] = recording_json_number(rect.y);
  object["width"] = recording_json_number(rect.width);
  object["height"] = recording_json_number(rect.height);
  return object;
}

std::optional<double> json_number(const Json* value) {
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

const std::string* json_text(const Json* value) {
  if (!value) return nullptr;
  return value->get_ptr<const std::string*>();
}

std::optional<std::string> recording_file_name(const Json* value) {
  const std::string* name = json_text(value);
  if (!name || !core::is_plain_name(*name)) return std::nullopt;
  return *name;
}

Result<Json, RecordingError> read_metadata_document(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kMetadataFileName;
  auto text = core::read_file(path);
  if (!text) return fail(RecordingError::io(path, text.error()));
  auto parsed = core::parse_json(*text);
  if (!parsed) return fail(RecordingError::json(std::move(parsed.error())));
  return std::move(*parsed);
}

}  // namespace kr::recording
