#include "agent/tools/json_text.hpp"

#include <charconv>
#include <cmath>
#include <utility>

#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"

namespace kr::agent {

void JsonText::separate() {
  if (after_value_) out_.push_back(',');
}

JsonText& JsonText::begin_object() {
  separate();
  out_.push_back('{');
  after_value_ = false;
  return *this;
}

JsonText& JsonText::end_object() {
  out_.push_back('}');
  after_value_ = true;
  return *this;
}

JsonText& JsonText::begin_array() {
  separate();
  out_.push_back('[');
  after_value_ = false;
  return *this;
}

JsonText& JsonText::end_array() {
  out_.push_back(']');
  after_value_ = true;
  return *this;
}

JsonText& JsonText::key(std::string_view name) {
  separate();
  out_.push_back('"');
  out_.append(name);
  out_ += "\":";
  after_value_ = false;
  return *this;
}

JsonText& JsonText::string(std::string_view text) {
  separate();
  core::append_json_string(out_, text);
  after_value_ = true;
  return *this;
}

JsonText& JsonText::number(double value) {
  separate();
  core::append_json_float(out_, value);
  after_value_ = true;
  return *this;
}

JsonText& JsonText::tenths(double ms) {
  const double tenths = std::round(ms * 10);
  // Below 10^15 tenths a double holds every tenth exactly enough that its
  // shortest digits are those of the whole number of tenths, so they can be
  // written with integer arithmetic: 12346 -> "1234.6", 15000 -> "1500.0".
  if (!(std::fabs(tenths) < 1e15)) return number(tenths / 10 + 0.0);
  separate();
  auto whole = static_cast<std::int64_t>(tenths);
  if (whole < 0) {
    out_.push_back('-');
    whole = -whole;
  }
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, whole / 10);
  out_.append(digits, written.ptr);
  out_.push_back('.');
  out_.push_back(static_cast<char>('0' + whole % 10));
  after_value_ = true;
  return *this;
}

JsonText& JsonText::count(std::uint64_t value) {
  separate();
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  out_.append(digits, written.ptr);
  after_value_ = true;
  return *this;
}

JsonText& JsonText::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
  after_value_ = true;
  return *this;
}

JsonText& JsonText::null() {
  separate();
  out_ += "null";
  after_value_ = true;
  return *this;
}

JsonText& JsonText::value(const core::Json& value) {
  separate();
  out_ += core::write_json_compact(value);
  after_value_ = true;
  return *this;
}

std::string JsonText::take() {
  after_value_ = false;
  return std::exchange(out_, std::string());
}

core::Json json_text_value(std::string_view text) {
  auto value = core::parse_json(text);
  return value ? std::move(*value) : core::Json(nullptr);
}

}  // namespace kr::agent
