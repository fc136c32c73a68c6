#pragma once
// The field tables behind the music files' records (tracks, credits) and the
// Unsplash photo records: one table per record drives both its reader, which
// runs on the pull reader so that a key given twice is seen, and its writer.
// Internal to the studio.
//
// Reading rules: the record is one JSON object whose keys may come in any
// order; keys match byte for byte; a key no field names is skipped with its
// value; a named key given twice fails with "duplicate field `key`"; after the
// object the first required field that was absent fails with "missing field
// `key`". Fields not met keep the record's default member values.
//
// Writing: every field appends its key and value in table order, or nothing
// (a key left out while it holds its default).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/read_errors.hpp"
#include "core/result.hpp"

namespace kr::library::music_detail {

using core::Json;
using core::JsonError;
using core::JsonReader;
using Status = Result<void, JsonError>;

template <class R>
struct MusicField {
  std::string_view key;
  bool required;
  Status (*read)(JsonReader& reader, R& record);
  void (*write)(const R& record, std::string_view key, Json::object_t& out);
};

template <class R, std::size_t N>
Result<R, JsonError> read_music_record(JsonReader& reader, std::string_view name,
                                       const std::array<MusicField<R>, N>& fields) {
  static_assert(N <= 32);
  KR_TRY_ASSIGN(JsonReader::Token token, reader.peek());
  if (token == JsonReader::Token::End) return fail(reader.error_at_next("EOF while parsing a value"));
  if (token != JsonReader::Token::Object) return fail(reader.invalid_type(core::struct_expected(name)));
  KR_TRY(reader.begin_object());
  R record{};
  std::uint32_t seen = 0;
  while (true) {
    KR_TRY_ASSIGN(auto key, reader.next_key());
    if (!key) break;
    std::size_t i = 0;
    while (i < N && fields[i].key != *key) ++i;
    if (i == N) {
      KR_TRY(reader.skip_value());
      continue;
    }
    if (seen & (1u << i)) return fail(reader.error_at_last(core::duplicate_field(fields[i].key).message));
    seen |= 1u << i;
    KR_TRY(fields[i].read(reader, record));
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (fields[i].required && !(seen & (1u << i)))
      return fail(reader.error_at_last(core::missing_field(fields[i].key).message));
  }
  return record;
}

template <class R, std::size_t N>
Json write_music_record(const R& record, const std::array<MusicField<R>, N>& fields) {
  Json out = Json::object();
  auto& object = *out.get_ptr<Json::object_t*>();
  object.reserve(N);
  for (const auto& f : fields) f.write(record, f.key, object);
  return out;
}

// Field kinds.

template <class R, std::string R::*M>
Status read_text(JsonReader& reader, R& record) {
  KR_TRY_ASSIGN(record.*M, reader.read_string_owned());
  return {};
}
template <class R, std::string R::*M>
void write_text(const R& record, std::string_view key, Json::object_t& out) {
  out.emplace_back(std::string(key), record.*M);
}

// A required JSON string.
template <class R, std::string R::*M>
constexpr MusicField<R> text_field(std::string_view key) {
  return {key, true, &read_text<R, M>, &write_text<R, M>};
}

template <class R, std::optional<std::string> R::*M>
Status read_optional_text(JsonReader& reader, R& record) {
  KR_TRY_ASSIGN(bool is_null, reader.take_null());
  if (is_null) {
    (record.*M).reset();
    return {};
  }
  KR_TRY_ASSIGN(record.*M, reader.read_string_owned());
  return {};
}
template <class R, std::optional<std::string> R::*M>
void write_optional_text(const R& record, std::string_view key, Json::object_t& out) {
  const auto& value = record.*M;
  out.emplace_back(std::string(key), value ? Json(*value) : Json(nullptr));
}

// A JSON string or null; null and absent both read as absent, which is
// written as null.
template <class R, std::optional<std::string> R::*M>
constexpr MusicField<R> optional_text_field(std::string_view key) {
  return {key, false, &read_optional_text<R, M>, &write_optional_text<R, M>};
}

template <class R, std::uint32_t R::*M>
Status read_u32(JsonReader& reader, R& record) {
  KR_TRY_ASSIGN(record.*M, reader.read_u32());
  return {};
}
template <class R, std::uint32_t R::*M>
void write_u32(const R& record, std::string_view key, Json::object_t& out) {
  out.emplace_back(std::string(key), record.*M);
}

// A whole number from 0 to 4294967295, absent meaning the member's default;
// always written.
template <class R, std::uint32_t R::*M>
constexpr MusicField<R> u32_field(std::string_view key) {
  return {key, false, &read_u32<R, M>, &write_u32<R, M>};
}

}  // namespace kr::library::music_detail
