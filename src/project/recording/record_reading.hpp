#pragma once
// Shared pieces of the readers of a recording's JSON files: the field table
// that drives each record's reader, typed value readers over the pull reader,
// and the whole-file rules (I/O and UTF-8 failures are Io, the rest Json).
// Internal to the recording metadata model.

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_reader.hpp"
#include "core/json/read_errors.hpp"
#include "core/project_error.hpp"
#include "core/result.hpp"
#include "project/record.hpp"

namespace kr::project::recording_detail {

using core::JsonError;
using core::JsonReader;
using Status = Result<void, JsonError>;

struct NoContext {};

// One named key of a record: its reader, and whether the record requires it.
// A table lists the keys in the record's field order, which is also the order
// in which missing required keys are reported.
template <class Record, class Context = NoContext>
struct Field {
  std::string_view key;
  bool required;
  Status (*read)(JsonReader& reader, Record& record, Context& context);
};

// Equality of two texts of the same length `n`, inline: the texts compared
// while reading are short (keys, event kinds), where a call to memcmp costs
// more than the comparison.
inline bool same_bytes(const char* a, const char* b, std::size_t n) {
  auto word = [](const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (word(a + i) != word(b + i)) return false;
    return word(a + n - 8) == word(b + n - 8);
  }
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

inline bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && same_bytes(a.data(), b.data(), a.size());
}

template <class Record, class Context, std::size_t N>
bool is_field(const std::array<Field<Record, Context>, N>& fields, std::size_t i, std::string_view key) {
  const std::string_view name = fields[i].key;  // never empty
  return name.size() == key.size() && name[0] == key[0] && same_bytes(name.data(), key.data(), key.size());
}

// The order in which the keys of a record's objects came last time: files
// written by one program repeat it, so the key after a given one is usually
// found at the first guess.
template <std::size_t N>
struct KeyOrder {
  static constexpr std::size_t kStart = N;        // before the first key
  static constexpr std::size_t kUnnamed = N + 1;  // after a key no field names
  // after[i]: the field that followed field i (N when unknown).
  std::array<std::uint8_t, N + 2> after = make_unknown();

  static constexpr std::array<std::uint8_t, N + 2> make_unknown() {
    std::array<std::uint8_t, N + 2> a{};
    a.fill(static_cast<std::uint8_t>(N));
    return a;
  }
};

template <class Record, class Context, std::size_t N>
constexpr std::uint32_t required_mask(const std::array<Field<Record, Context>, N>& fields) {
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < N; ++i)
    if (fields[i].required) mask |= 1u << i;
  return mask;
}

// Reads the members of an object whose "{" has been consumed, through its
// "}". Named keys go to their readers (a second occurrence fails with
// "duplicate field"); other keys go to `extra` when given, else are skipped.
// Then the first required key that was absent fails with "missing field".
// `order` may be kept from one object to the next.
template <class Record, class Context, std::size_t N>
Status read_members(JsonReader& reader, Record& record, Context& context,
                    const std::array<Field<Record, Context>, N>& fields, JsonMap* extra, KeyOrder<N>& order) {
  static_assert(N <= 32 && N < 255);
  std::uint32_t seen = 0;
  std::size_t previous = KeyOrder<N>::kStart;
  while (true) {
    // The result is looked at in place: copying the optional out of it would
    // read its flag wider than it was written, which stalls the processor.
    const auto next = reader.next_key();
    if (!next) return fail(next.error());
    if (!next->has_value()) break;
    const std::string_view key = **next;
    std::size_t i = order.after[previous];
    if (i >= N || !is_field(fields, i, key)) {
      i = 0;
      while (i < N && !is_field(fields, i, key)) ++i;
      order.after[previous] = static_cast<std::uint8_t>(i);
    }
    previous = i < N ? i : KeyOrder<N>::kUnnamed;
    if (i < N) {
      if (seen & (1u << i)) return fail(reader.error_at_last(core::duplicate_field(key).message));
      seen |= 1u << i;
      KR_TRY(fields[i].read(reader, record, context));
    } else if (extra) {
      std::string name(key);  // the view ends with the next call on the reader
      KR_TRY_ASSIGN(core::Json value, reader.read_value());
      (*extra)[std::move(name)] = std::move(value);  // a repeated key keeps its first place
    } else {
      KR_TRY(reader.skip_value());
    }
  }
  if (const std::uint32_t required = required_mask(fields); (seen & required) != required) {
    for (std::size_t i = 0; i < N; ++i)
      if (fields[i].required && !(seen & (1u << i)))
        return fail(reader.error_at_last(core::missing_field(fields[i].key).message));
  }
  return {};
}

template <class Record, class Context, std::size_t N>
Status read_members(JsonReader& reader, Record& record, Context& context,
                    const std::array<Field<Record, Context>, N>& fields, JsonMap* extra) {
  KeyOrder<N> order;
  return read_members(reader, record, context, fields, extra, order);
}

template <class Record, std::size_t N>
Status read_members(JsonReader& reader, Record& record, const std::array<Field<Record>, N>& fields,
                    JsonMap* extra) {
  NoContext none;
  return read_members(reader, record, none, fields, extra);
}

// Consumes the "{" of a record's object; any other value fails with
// "invalid type: <found>, expected struct <name>".
Status begin_record(JsonReader& reader, std::string_view name);

// Typed values.
Status read_text(JsonReader& reader, std::string& out);
Status read_optional_text(JsonReader& reader, std::optional<std::string>& out);
Status read_f64(JsonReader& reader, double& out);
Status read_optional_f64(JsonReader& reader, std::optional<double>& out);

// Reads a JSON array whose elements are records of the struct `name`, each
// read through `read_body` after its "{" (which must close the object).
template <class Element, class ReadBody>
Status read_record_list(JsonReader& reader, std::vector<Element>& out, std::string_view name,
                        ReadBody&& read_body) {
  KR_TRY(reader.begin_array());
  while (true) {
    KR_TRY_ASSIGN(bool more, reader.next_element());
    if (!more) return {};
    KR_TRY(begin_record(reader, name));
    Element element;
    KR_TRY(read_body(reader, element));
    out.push_back(std::move(element));
  }
}

// A record of N numbers written as an object with `keys` (other keys are
// skipped; all N are required, reported missing in key order) or as an array
// of exactly N numbers (fewer: "invalid length <n>, expected struct <name>
// with N elements"; more: "trailing characters"). Any other value fails with
// "invalid type: <found>, expected struct <name>".
template <std::size_t N>
Result<std::array<double, N>, JsonError> read_number_record(JsonReader& reader, std::string_view name,
                                                            const std::array<std::string_view, N>& keys) {
  std::array<double, N> out{};
  KR_TRY_ASSIGN(auto token, reader.peek());
  if (token == JsonReader::Token::Object) {
    KR_TRY(reader.begin_object());
    std::uint32_t seen = 0;
    while (true) {
      KR_TRY_ASSIGN(auto key, reader.next_key());
      if (!key) break;
      std::size_t i = 0;
      while (i < N && keys[i] != *key) ++i;
      if (i == N) {
        KR_TRY(reader.skip_value());
        continue;
      }
      if (seen & (1u << i)) return fail(reader.error_at_last(core::duplicate_field(*key).message));
      seen |= 1u << i;
      KR_TRY_ASSIGN(out[i], reader.read_f64());
    }
    for (std::size_t i = 0; i < N; ++i)
      if (!(seen & (1u << i))) return fail(reader.error_at_last(core::missing_field(keys[i]).message));
    return out;
  }
  if (token == JsonReader::Token::Array) {
    KR_TRY(reader.begin_array());
    for (std::size_t i = 0; i < N; ++i) {
      KR_TRY_ASSIGN(bool more, reader.next_element());
      if (!more)
        return fail(reader.error_at_last(core::invalid_length(i, core::struct_with_elements(name, N)).message));
      KR_TRY_ASSIGN(out[i], reader.read_f64());
    }
    KR_TRY_ASSIGN(bool more, reader.next_element());
    if (more) return fail(reader.error_at_next("trailing characters"));
    return out;
  }
  if (token == JsonReader::Token::End) return fail(reader.error_at_next("EOF while parsing a value"));
  return fail(reader.invalid_type(core::struct_expected(name)));
}

// The whole text of a regular file, or Io with its path: the file itself
// may not be a link, and may hold at most core::kJsonFileLimit bytes (see
// core::read_file_below).
Result<std::string, core::ProjectError> read_text_file(const std::filesystem::path& path);

// The error for a file whose text failed to parse with `error`. A text that
// parses completely is valid UTF-8 (the reader checks every string, and
// everything else must be ASCII), so the UTF-8 check runs only on failure:
// ill-formed UTF-8 anywhere gives Io ("stream did not contain valid UTF-8"),
// otherwise the parse error gives Json.
core::ProjectError parse_failure(const std::filesystem::path& path, std::string_view text, JsonError error);

// Parses a whole file with `parse` (which reads one value); only white space
// may follow the value.
template <class T, class Parse>
Result<T, core::ProjectError> read_json_file(const std::filesystem::path& path, Parse&& parse) {
  KR_TRY_ASSIGN(std::string text, read_text_file(path));
  JsonReader reader(text);
  auto value = parse(reader);
  if (!value) return fail(parse_failure(path, text, std::move(value).error()));
  if (auto end = reader.finish(); !end) return fail(parse_failure(path, text, std::move(end).error()));
  return std::move(*value);
}

}  // namespace kr::project::recording_detail
