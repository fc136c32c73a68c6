#include "core/json/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kr::core {
namespace {

// The shortest round-trip digits of a finite, non-zero-or-zero float and the
// decimal exponent of its first digit: value = 0.d1d2d3... * 10^(exponent+1).
struct Digits {
  bool negative = false;
  char digits[24];
  int count = 0;
  int exponent = 0;
};

Digits shortest_digits(double value) {
  char buf[40];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  Digits d;
  const char* p = buf;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p != '.') d.digits[d.count++] = *p;
  // Drop trailing zeros of the mantissa ("1.0e+16" cannot occur with shortest
  // form, but "0e+00" keeps its single zero).
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  int exponent = 0;
  if (p < res.ptr && *p == 'e') {
    ++p;
    std::from_chars(*p == '+' ? p + 1 : p, res.ptr, exponent);
  }
  d.exponent = exponent;
  return d;
}

void append_fixed(std::string& out, const Digits& d) {
  if (d.negative) out.push_back('-');
  const int point = d.exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out.append(d.digits, static_cast<std::size_t>(d.count));
  } else if (point >= d.count) {
    out.append(d.digits, static_cast<std::size_t>(d.count));
    out.append(static_cast<std::size_t>(point - d.count), '0');
    out += ".0";
  } else {
    out.append(d.digits, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(d.digits + point, static_cast<std::size_t>(d.count - point));
  }
}

void append_indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

void append_compact(std::string& out, const Json& value);

void append_scalar(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: out += "null"; break;
    case Json::value_t::boolean: out += value.get_ref<const bool&>() ? "true" : "false"; break;
    case Json::value_t::number_unsigned: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, value.get_ref<const Json::number_unsigned_t&>());
      out.append(buf, r.ptr);
      break;
    }
    case Json::value_t::number_integer: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, value.get_ref<const Json::number_integer_t&>());
      out.append(buf, r.ptr);
      break;
    }
    case Json::value_t::number_float:
      append_json_float(out, value.get_ref<const Json::number_float_t&>());
      break;
    case Json::value_t::string: append_json_string(out, value.get_ref<const std::string&>()); break;
    default:
      // Binary and discarded values never come from our readers; write null.
      out += "null";
      break;
  }
}

void append_compact(std::string& out, const Json& value) {
  if (value.is_object()) {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
      if (!first) out.push_back(',');
      first = false;
      append_json_string(out, key);
      out.push_back(':');
      append_compact(out, member);
    }
    out.push_back('}');
  } else if (value.is_array()) {
    out.push_back('[');
    bool first = true;
    for (const auto& element : value.get_ref<const Json::array_t&>()) {
      if (!first) out.push_back(',');
      first = false;
      append_compact(out, element);
    }
    out.push_back(']');
  } else {
    append_scalar(out, value);
  }
}

}  // namespace

void append_json_float(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  const double magnitude = std::fabs(value);
  const Digits d = shortest_digits(value);
  if (magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e16)) {
    append_fixed(out, d);
    return;
  }
  if (d.negative) out.push_back('-');
  out.push_back(d.digits[0]);
  if (d.count > 1) {
    out.push_back('.');
    out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
  }
  out.push_back('e');
  char buf[8];
  auto r = std::to_chars(buf, buf + sizeof buf, d.exponent);
  out.append(buf, r.ptr);
}

std::string format_float_plain(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out;
  append_fixed(out, shortest_digits(value));
  return out;
}

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
}

void append_json_pretty(std::string& out, const Json& value, int depth) {
  if (value.is_object()) {
    const auto& members = value.get_ref<const Json::object_t&>();
    if (members.empty()) {
      out += "{}";
      return;
    }
    out.push_back('{');
    bool first = true;
    for (const auto& [key, member] : members) {
      out += first ? "\n" : ",\n";
      first = false;
      append_indent(out, depth + 1);
      append_json_string(out, key);
      out += ": ";
      append_json_pretty(out, member, depth + 1);
    }
    out.push_back('\n');
    append_indent(out, depth);
    out.push_back('}');
  } else if (value.is_array()) {
    const auto& elements = value.get_ref<const Json::array_t&>();
    if (elements.empty()) {
      out += "[]";
      return;
    }
    out.push_back('[');
    bool first = true;
    for (const auto& element : elements) {
      out += first ? "\n" : ",\n";
      first = false;
      append_indent(out, depth + 1);
      append_json_pretty(out, element, depth + 1);
    }
    out.push_back('\n');
    append_indent(out, depth);
    out.push_back(']');
  } else {
    append_scalar(out, value);
  }
}

std::string write_json_pretty(const Json& value) {
  std::string out;
  append_json_pretty(out, value, 0);
  return out;
}

void append_json_compact(std::string& out, const Json& value) { append_compact(out, value); }

std::string write_json_compact(const Json& value) {
  std::string out;
  append_compact(out, value);
  return out;
}

}  // namespace kr::core
