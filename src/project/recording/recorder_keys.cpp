#include "project/recording/recorder_keys.hpp"

#include <algorithm>
#include <array>
#include <compare>

namespace kr::project {
namespace {

using core::Json;

template <std::size_t N>
std::optional<std::array<double, N>> number_tuple(const Json& value) {
  if (!value.is_array() || value.size() != N) return std::nullopt;
  std::array<double, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    if (!value[i].is_number()) return std::nullopt;
    out[i] = value[i].get<double>();
  }
  return out;
}

std::optional<Part> part_from(const Json& value) {
  const Json* start = nullptr;
  const Json* rect = nullptr;
  if (value.is_array()) {
    if (value.size() != 2) return std::nullopt;
    start = &value[0];
    rect = &value[1];
  } else if (value.is_object()) {
    auto s = value.find("startMs");
    auto r = value.find("rect01");
    if (s == value.end() || r == value.end()) return std::nullopt;
    start = &*s;
    rect = &*r;
  } else {
    return std::nullopt;
  }
  if (!start->is_number()) return std::nullopt;
  auto rect01 = deserialize_rect(*rect);
  if (!rect01) return std::nullopt;
  return Part{start->get<double>(), *rect01};
}

// Converts every element of the array under `key`; one bad element (or a
// value that is no array) gives the empty list.
template <class T, class Convert>
std::vector<T> read_list(const Recorder& recorder, std::string_view key, Convert convert) {
  const Json* value = recorder.configuration.find_value(key);
  if (!value || !value->is_array()) return {};
  std::vector<T> out;
  out.reserve(value->size());
  for (const Json& element : *value) {
    std::optional<T> item = convert(element);
    if (!item) return {};
    out.push_back(*item);
  }
  return out;
}

// Stable, in the total order of 64-bit floats (-0 before +0).
template <class T, class Key>
void sort_by(std::vector<T>& items, Key key) {
  std::stable_sort(items.begin(), items.end(),
                   [&](const T& a, const T& b) { return std::strong_order(key(a), key(b)) < 0; });
}

}  // namespace

std::vector<BoundsMove> recording_bounds_moves(const Recorder& recorder) {
  auto moves = read_list<BoundsMove>(recorder, "krBoundsMoves", [](const Json& v) -> std::optional<BoundsMove> {
    auto n = number_tuple<3>(v);
    if (!n) return std::nullopt;
    return BoundsMove{(*n)[0], (*n)[1], (*n)[2]};
  });
  sort_by(moves, [](const BoundsMove& m) { return m.time_ms; });
  return moves;
}

std::vector<Part> recording_parts(const Recorder& recorder) {
  auto parts = read_list<Part>(recorder, "krParts", part_from);
  sort_by(parts, [](const Part& p) { return p.startMs; });
  return parts;
}

std::vector<AppendedRange> recording_appended_ranges(const Recorder& recorder) {
  return read_list<AppendedRange>(recorder, "krAppended", [](const Json& v) -> std::optional<AppendedRange> {
    auto n = number_tuple<2>(v);
    if (!n) return std::nullopt;
    return AppendedRange{(*n)[0], (*n)[1]};
  });
}

std::optional<Rect> recording_crop_rect(const Recorder& recorder) {
  const Json* value = recorder.configuration.find_value("cropRect");
  if (!value) return std::nullopt;
  auto rect = deserialize_rect(*value);
  if (!rect) return std::nullopt;
  return *rect;
}

}  // namespace kr::project
