#include "project/merge/recording_markers.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/id.hpp"
#include "core/instant.hpp"

namespace kr::project {
namespace {

using core::Json;

// The date text moved by `shift_ms`, or nothing when it does not read or
// leaves the 64-bit millisecond range.
std::optional<std::string> shifted_date(const std::string& text, std::int64_t shift_ms) {
  auto date = core::parse_rfc3339(text);
  if (!date) return std::nullopt;
  std::int64_t ms = 0;
  if (__builtin_add_overflow(date->unix_ms(), shift_ms, &ms)) return std::nullopt;
  return marker_date_text(core::Instant::from_unix_ms(ms));
}

}  // namespace

std::string marker_date_text(core::Instant instant) {
  instant.nanos -= instant.nanos % 1'000'000;
  std::string out = core::format_rfc3339(instant);
  // The formatter leaves out a zero fraction; markers always carry three digits.
  if (instant.nanos == 0) out.insert(out.size() - 1, ".000");
  return out;
}

std::int64_t marker_shift_ms(double shift_ms) {
  if (std::isnan(shift_ms)) return 0;
  // 2^63: the first value above the range; -2^63 itself is in it.
  constexpr double kLimit = 9223372036854775808.0;
  const double rounded = std::round(shift_ms);
  if (rounded >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (rounded < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

Json shifted_recording_marker(Json marker, std::int64_t shift_ms) {
  auto* object = marker.get_ptr<Json::object_t*>();
  if (!object) return marker;
  if (auto date = object->find("date"); date != object->end()) {
    if (const auto* text = date->second.get_ptr<const std::string*>()) {
      if (auto shifted = shifted_date(*text, shift_ms)) date->second = std::move(*shifted);
    }
  }
  if (auto id = object->find("id"); id != object->end()) id->second = core::new_id();
  return marker;
}

}  // namespace kr::project
