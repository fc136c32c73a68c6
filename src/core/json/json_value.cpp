#include "core/json/json_value.hpp"

#include <utility>

#include <charconv>
#include <cmath>

namespace kr::core {

void integerize_json_numbers(Json& value) {
  switch (value.type()) {
    case Json::value_t::number_float: {
      const double d = *value.get_ptr<const double*>();
      constexpr double kLimit = 9007199254740992.0;  // 2^53
      if (std::isfinite(d) && std::fabs(d) < kLimit && std::trunc(d) == d) {
        if (d >= 0) value = static_cast<std::uint64_t>(d);  // -0.0 lands here as 0
        else value = static_cast<std::int64_t>(d);
      }
      break;
    }
    case Json::value_t::array:
      for (auto& element : *value.get_ptr<Json::array_t*>()) integerize_json_numbers(element);
      break;
    case Json::value_t::object:
      for (auto& member : *value.get_ptr<Json::object_t*>()) integerize_json_numbers(member.second);
      break;
    default:
      break;
  }
}

namespace {

bool parse_index(std::string_view segment, std::uint64_t& index) {
  if (!segment.empty() && segment.front() == '+') segment.remove_prefix(1);
  if (segment.empty()) return false;
  for (char c : segment)
    if (c < '0' || c > '9') return false;
  auto [ptr, ec] = std::from_chars(segment.data(), segment.data() + segment.size(), index);
  return ec == std::errc() && ptr == segment.data() + segment.size();
}

}  // namespace

bool json_path_is_set(const Json& value, std::string_view path) {
  const Json* current = &value;
  while (true) {
    const std::size_t dot = path.find('.');
    const std::string_view segment = path.substr(0, dot);
    if (current->is_array()) {
      std::uint64_t index;
      const auto& elements = *current->get_ptr<const Json::array_t*>();
      if (!parse_index(segment, index) || index >= elements.size()) return false;
      current = &elements[static_cast<std::size_t>(index)];
    } else if (current->is_object()) {
      const auto& members = *current->get_ptr<const Json::object_t*>();
      const Json* found = nullptr;
      for (const auto& member : members) {
        if (member.first == segment) {
          found = &member.second;
          break;
        }
      }
      if (!found) return false;
      current = found;
    } else {
      return false;
    }
    if (dot == std::string_view::npos) return !current->is_null();
    path.remove_prefix(dot + 1);
  }
}

bool json_identical(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::array: {
      const auto& x = *a.get_ptr<const Json::array_t*>();
      const auto& y = *b.get_ptr<const Json::array_t*>();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!json_identical(x[i], y[i])) return false;
      return true;
    }
    case Json::value_t::object: {
      const auto& x = *a.get_ptr<const Json::object_t*>();
      const auto& y = *b.get_ptr<const Json::object_t*>();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        const auto& mx = *(x.begin() + static_cast<std::ptrdiff_t>(i));
        const auto& my = *(y.begin() + static_cast<std::ptrdiff_t>(i));
        if (mx.first != my.first || !json_identical(mx.second, my.second)) return false;
      }
      return true;
    }
    case Json::value_t::number_float: {
      // Bitwise-equal values, so NaN equals NaN and -0.0 differs from 0.0.
      const double x = *a.get_ptr<const double*>();
      const double y = *b.get_ptr<const double*>();
      return std::signbit(x) == std::signbit(y) && (x == y || (std::isnan(x) && std::isnan(y)));
    }
    default:
      return a == b;
  }
}

std::string_view json_kind_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer: return "integer";
    case Json::value_t::number_float: return "float";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    default: return "other";
  }
}

const Json* json_member(const Json& value, std::string_view key) {
  const auto* object = value.get_ptr<const Json::object_t*>();
  if (!object) return nullptr;
  for (const auto& [name, member] : *object)
    if (name == key) return &member;
  return nullptr;
}

Json* json_member(Json& value, std::string_view key) {
  return const_cast<Json*>(json_member(std::as_const(value), key));
}

}  // namespace kr::core
