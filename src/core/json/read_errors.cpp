#include "core/json/read_errors.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include <unicode/uchar.h>

#include "core/json/json_writer.hpp"
#include "core/utf8.hpp"

namespace kr::core {
namespace {

// "<what><found>, expected <expected>"
JsonError found_but_expected(std::string_view what, std::string_view found, std::string_view expected) {
  std::string m(what);
  m += found;
  m += ", expected ";
  m += expected;
  return JsonError{std::move(m)};
}

// "<what> `<key>`"
JsonError about_field(std::string_view what, std::string_view key) {
  std::string m(what);
  m += " `";
  m += key;
  m += '`';
  return JsonError{std::move(m)};
}

}  // namespace

std::string JsonError::display() const {
  if (line == 0) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string describe_float(double value) {
  std::string out = "floating point `";
  if (std::isfinite(value)) append_json_float(out, value);
  else out += format_float_plain(value);
  out += '`';
  return out;
}

namespace {

// Characters that do not print: controls, format characters, surrogates,
// private use, unassigned code points and separators other than the space;
// and combining marks, which would join the quote before them.
bool shown_escaped(char32_t c) {
  if (c == U' ') return false;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR: return true;
    default: return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND) != 0;
  }
}

void append_code_escape(std::string& out, char32_t c) {
  char buf[16];
  const int n = std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
  out.append(buf, static_cast<std::size_t>(n));
}

}  // namespace

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; ++i; continue;
      case '\\': out += "\\\\"; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      case '\0': out += "\\0"; ++i; continue;
      default: break;
    }
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    const std::size_t start = i;
    const char32_t code = next_code_point(text, i);
    if (shown_escaped(code)) append_code_escape(out, code);
    else out.append(text.substr(start, i - start));  // as it stood, ill-formed bytes too
  }
  out.push_back('"');
  return out;
}

std::string describe_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return *value.get_ptr<const bool*>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(*value.get_ptr<const Json::number_unsigned_t*>()) + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(*value.get_ptr<const Json::number_integer_t*>()) + "`";
    case Json::value_t::number_float: return describe_float(*value.get_ptr<const double*>());
    case Json::value_t::string: return describe_string(*value.get_ptr<const std::string*>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "unit value";
  }
}

JsonError invalid_type_found(std::string_view found, std::string_view expected) {
  return found_but_expected("invalid type: ", found, expected);
}

JsonError invalid_type(const Json& found, std::string_view expected) {
  return invalid_type_found(describe_value(found), expected);
}

JsonError invalid_value(std::string_view found, std::string_view expected) {
  return found_but_expected("invalid value: ", found, expected);
}

JsonError invalid_length(std::size_t count, std::string_view expected) {
  std::string m = "invalid length " + std::to_string(count) + ", expected ";
  m += expected;
  return JsonError{std::move(m)};
}

JsonError missing_field(std::string_view key) { return about_field("missing field", key); }

JsonError duplicate_field(std::string_view key) { return about_field("duplicate field", key); }

JsonError unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string m = "unknown variant `";
  m += name;
  m += "`, ";
  auto quoted = [](std::string_view n) { return "`" + std::string(n) + "`"; };
  if (names.empty()) {
    m += "there are no variants";
  } else if (names.size() == 1) {
    m += "expected " + quoted(names[0]);
  } else if (names.size() == 2) {
    m += "expected " + quoted(names[0]) + " or " + quoted(names[1]);
  } else {
    m += "expected one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i) m += ", ";
      m += quoted(names[i]);
    }
  }
  return JsonError{std::move(m)};
}

JsonError unknown_variant(std::string_view name, std::initializer_list<std::string_view> names) {
  return unknown_variant(name, std::span<const std::string_view>(names.begin(), names.size()));
}

std::string struct_expected(std::string_view name) { return "struct " + std::string(name); }

std::string struct_with_elements(std::string_view name, std::size_t count) {
  return "struct " + std::string(name) + " with " + std::to_string(count) +
         (count == 1 ? " element" : " elements");
}

}  // namespace kr::core
