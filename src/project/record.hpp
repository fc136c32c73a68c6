#pragma once
// Records of the project document and their JSON form, driven by one field
// table per record.
//
// Every record of the document model (the configuration and its sections, the
// small value records, and later scenes, slices, tracks, clips, chapters,
// transcripts, presets) is read from a parsed `core::Json` value and written
// back to one. Instead of a hand-written reader and writer per record, a record
// declares its fields once, in a `RecordSchema` specialisation, and the generic
// `read_record` / `write_record` below do the rest. Reader and writer therefore
// cannot drift apart: the same table says which key goes with which member, in
// which order the keys are written, what happens when a key is missing or null,
// and how an absent optional value is written.
//
// Declaring a record
// ------------------
//   struct Point { double x = 0; double y = 0; };
//
//   template <> struct RecordSchema<Point> {
//     static constexpr std::string_view name = "Point";   // "struct Point" in errors
//     static inline const auto fields = std::tuple{
//         field("x", &Point::x),
//         field("y", &Point::y),
//     };
//   };
//
// Members carry their JSON key as their name (`hideNotMovingAfterMs`), so code,
// documents and JSON read alike. The order of `fields` is the declaration
// order: keys are written in it, and when several required keys are missing the
// first one in it is reported.
//
// Field kinds (the null-or-omit rule is part of every field):
//   field(key, &R::m)                     required; a missing key fails with
//                                         "missing field `key`"; null goes to the
//                                         codec, which refuses it ("invalid type:
//                                         null, expected f64").
//   field(key, &R::opt, Absent::WriteNull) `opt` is a std::optional: a missing key
//   field(key, &R::opt, Absent::Omit)      and null both read as absent; an absent
//                                         value is written as null, or its key is
//                                         left out.
//   defaulted(key, &R::m, value)          a missing key reads as `value`; null
//                                         goes to the codec. Always written.
//   defaulted(key, &R::m, value, kSkipDefault)  the same, but the key is left
//                                         out while the member equals `value`
//                                         (by ==, so 0 and -0 alike).
// Each kind takes an optional codec as its first template argument
// (`field<MyCodec>(...)`); otherwise `JsonCodec<M>` of the member type is used.
// A further kind of field is any type with the members of RequiredField below:
// `key`, `static constexpr bool required`, `read(R&, Json&&)` for a present
// key, `fill_absent(R&)` for a missing one, and `write(const R&,
// Json::object_t&)`, which appends its key or nothing.
//
// Extras and the two record forms
// -------------------------------
// A record whose schema names an extra-keys member (a section record):
//     static constexpr auto extra = &CursorConfig::extra;   // a JsonMap
// is read from an object only. Every key it does not declare is kept there,
// with its value untouched (integer and float kinds kept), in document order,
// and written back after the declared keys. An extra key spelled like a
// declared key replaces that key's value in its place (the reader never makes
// such an entry).
//
// A record without `extra` (a value record) drops keys it does not declare and
// may also be given as an array of its field values in declaration order:
//   - fewer elements than the required fields:
//       "invalid length N, expected struct X with K elements" (K = all fields);
//   - more elements than fields: "invalid length N, expected fewer elements in
//     array" (after the fields present were read; a bad element comes first);
//   - optional or defaulted fields at the end may be left out or given as null
//     (defaulted: left out only).
// Any other kind of value fails with "invalid type: <found>, expected struct X".
//
// Reading rules shared by every record
// ------------------------------------
// - Members are visited in document order; a declared key's value is read at
//   once and the first failure ends the read (so a bad value is reported before
//   any missing key). Keys match byte for byte, case-sensitive.
// - After the last member the fields not met are taken in declaration order:
//   optional ones become absent, defaulted ones take their value, and the first
//   required one fails with "missing field `key`".
// - Parsed values never hold a key twice, so there is no duplicate-key check.
// - Readers take their value by value and move strings, arrays and objects out
//   of it; a failed read returns no part of the record.
// - All error texts come from core/json/read_errors.hpp and carry no position.
//
// Value codecs
// ------------
// `JsonCodec<T>` turns one JSON value into a T and back:
//     static ReadResult<T> read(Json&& value);
//     static Json write(const T& value);
// Provided here: bool ("a boolean"), double ("f64"; any finite number, see
// finite_number; a non-finite value is written as null), std::string ("a string"), std::uint32_t ("u32";
// whole numbers 0..4294967295, a negative or larger one is an invalid value),
// JsonMap ("a map"), Json (anything), core::Instant (an RFC 3339 string,
// "an RFC 3339 formatted date and time string"), std::vector<T> ("a sequence";
// at most kListReserveBytes reserved up front, whatever the array's length),
// std::array<double, N> ("an array of length N", with the length messages
// above), every record with a RecordSchema, and every enumeration with an
// EnumSchema. A record whose schema lives in a .cpp file exposes its codec in
// its header with
//     template <> struct JsonCodec<Point> : CodecOf<deserialize_point, point_to_json> {};
// so that other records can nest it.
//
// Enumerations
// ------------
//   template <> struct EnumSchema<TrackKind> {
//     static constexpr std::array<EnumName<TrackKind>, 5> names{{{"video", TrackKind::Video}, ...}};
//     static constexpr TrackKind fallback = TrackKind::Other;   // optional
//   };
// An enumeration reads from a string naming a variant, or from an object with
// exactly one key, the name, whose value is null. An unknown name fails with
// "unknown variant `x`, expected one of `a`, `b`, `c`", or reads as `fallback`
// when the schema has one; an object with no key or several keys fails with
// "invalid value: map, expected map with a single key"; a non-null value under
// the name with "invalid type: <found>, expected unit"; any other kind of value
// with "invalid type: <found>, expected string or map". It is written as its name.

#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/instant.hpp"
#include "core/json/json.hpp"
#include "core/json/read_errors.hpp"
#include "core/result.hpp"

namespace kr::project {

using core::Json;
using core::JsonError;

// Removes `key` from `map` and says whether it was there. The last entry
// moves into the removed entry's place; the others keep their order. (The
// scene's extension lists and a voice-over's source object drop keys this
// way, and stored files rely on the resulting key order.)
inline bool swap_remove(Json::object_t& map, std::string_view key) {
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (it->first != key) continue;
    auto last = std::prev(map.end());
    if (it != last) {
      // Keys are const inside the map: rebuild the entry in place.
      std::destroy_at(&*it);
      std::construct_at(&*it, std::move(*last));
    }
    map.pop_back();
    return true;
  }
  return false;
}

// Appends `key: value` to an object, its key made in place: GCC 12 reports a
// key string made first and moved in as copied out of bounds (a false
// -Warray-bounds report), depending on what it inlines.
inline void append_member(Json::object_t& out, std::string_view key, Json value) {
  out.emplace_back(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple(std::move(value)));
}

// The extra-keys map of a record, and any map from key to JSON value: keys
// unique, in insertion order; `map[key] = value` on a present key replaces its
// value in its place, on a new key appends it. It is nlohmann's ordered map
// (a vector of pairs) made copy-assignable, so that records holding one can be
// assigned like any value.
class JsonMap : public Json::object_t {
 public:
  JsonMap() = default;
  JsonMap(const JsonMap&) = default;
  JsonMap(JsonMap&&) noexcept = default;
  explicit JsonMap(Json::object_t entries) : Json::object_t(std::move(entries)) {}
  JsonMap(std::initializer_list<value_type> entries) : Json::object_t(entries) {}

  JsonMap& operator=(const JsonMap& other) {
    if (this != &other) {
      JsonMap copy(other);
      swap(copy);
    }
    return *this;
  }
  JsonMap& operator=(JsonMap&& other) noexcept {
    swap(other);
    return *this;
  }

  // The value under `key`, or null when the key is absent.
  const Json* find_value(std::string_view key) const {
    for (const auto& [k, v] : *this) {
      if (k == key) return &v;
    }
    return nullptr;
  }

  // Removes `key` and says whether it was there (see the free swap_remove).
  bool swap_remove(std::string_view key) { return project::swap_remove(*this, key); }

  // The map as a JSON object (a copy).
  Json to_json() const { return Json(static_cast<const Json::object_t&>(*this)); }
};

template <class T>
using ReadResult = Result<T, JsonError>;

// ---------------------------------------------------------------------------
// Value codecs

template <class T>
struct JsonCodec;

// A codec made of a reader `ReadResult<T> read(Json)` and a writer
// `Json write(const T&)`.
template <auto Read, auto Write>
struct CodecOf {
  static auto read(Json&& value) { return Read(std::move(value)); }
  template <class T>
  static Json write(const T& value) {
    return Write(value);
  }
};

namespace detail {
inline thread_local int keep_non_finite_numbers = 0;
inline thread_local int read_non_finite_numbers = 0;
}  // namespace detail

// JSON text has no NaN or infinities, so written values hold null in their
// place. A writer of files that must refuse such numbers instead (the package
// saver) writes its records while one of these is alive on its thread: the
// numbers are then kept in the value as they are, to be found and reported.
class KeepNonFiniteNumbers {
 public:
  KeepNonFiniteNumbers() { ++detail::keep_non_finite_numbers; }
  ~KeepNonFiniteNumbers() { --detail::keep_non_finite_numbers; }
  KeepNonFiniteNumbers(const KeepNonFiniteNumbers&) = delete;
  KeepNonFiniteNumbers& operator=(const KeepNonFiniteNumbers&) = delete;
};

// A value that goes from a record to JSON and back in memory only, never
// through a file (a section laid over with overrides for one frame), keeps
// its non-finite numbers: while one of these is alive on this thread,
// records read them as they are (written while a KeepNonFiniteNumbers is
// alive, they reach the value as numbers).
class ReadNonFiniteNumbers {
 public:
  ReadNonFiniteNumbers() { ++detail::read_non_finite_numbers; }
  ~ReadNonFiniteNumbers() { --detail::read_non_finite_numbers; }
  ReadNonFiniteNumbers(const ReadNonFiniteNumbers&) = delete;
  ReadNonFiniteNumbers& operator=(const ReadNonFiniteNumbers&) = delete;
};

// A float as a JSON value: the number, or null when it is not finite (unless
// a KeepNonFiniteNumbers is alive on this thread).
inline Json f64_to_json(double value) {
  return std::isfinite(value) || detail::keep_non_finite_numbers > 0 ? Json(value) : Json(nullptr);
}

template <>
struct JsonCodec<bool> {
  static ReadResult<bool> read(Json&& value) {
    if (const bool* b = value.get_ptr<const bool*>()) return *b;
    return fail(core::invalid_type(value, "a boolean"));
  }
  static Json write(bool value) { return Json(value); }
};

// The one rule for every number a record holds: it is finite. JSON text
// cannot spell anything else, but numbers a reader computes (the quotient of
// an aspect ratio's text) and values built in memory can be; a record never
// takes one, since it would be written as null and fail to read again.
// Errors: "invalid value: floating point `inf`, expected a finite f64" (also
// `-inf`, `NaN`).
inline ReadResult<double> finite_number(double value) {
  if (std::isfinite(value) || detail::read_non_finite_numbers > 0) return value;
  const char* name = std::isnan(value) ? "NaN" : value > 0 ? "inf" : "-inf";
  return fail(core::invalid_value(std::string("floating point `") + name + "`", "a finite f64"));
}

template <>
struct JsonCodec<double> {
  static ReadResult<double> read(Json&& value) {
    switch (value.type()) {
      case Json::value_t::number_float: return finite_number(*value.get_ptr<const double*>());
      case Json::value_t::number_unsigned:
        return static_cast<double>(*value.get_ptr<const Json::number_unsigned_t*>());
      case Json::value_t::number_integer:
        return static_cast<double>(*value.get_ptr<const Json::number_integer_t*>());
      default: return fail(core::invalid_type(value, "f64"));
    }
  }
  static Json write(double value) { return f64_to_json(value); }
};

template <>
struct JsonCodec<std::string> {
  static ReadResult<std::string> read(Json&& value) {
    if (auto* s = value.get_ptr<std::string*>()) return std::move(*s);
    return fail(core::invalid_type(value, "a string"));
  }
  static Json write(const std::string& value) { return Json(value); }
};

template <>
struct JsonCodec<std::uint32_t> {
  static ReadResult<std::uint32_t> read(Json&& value) {
    constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
    if (auto* u = value.get_ptr<const Json::number_unsigned_t*>()) {
      if (*u <= kMax) return static_cast<std::uint32_t>(*u);
      return fail(core::invalid_value(core::describe_value(value), "u32"));
    }
    if (value.is_number_integer()) return fail(core::invalid_value(core::describe_value(value), "u32"));
    return fail(core::invalid_type(value, "u32"));
  }
  static Json write(std::uint32_t value) { return Json(value); }
};

template <>
struct JsonCodec<JsonMap> {
  static ReadResult<JsonMap> read(Json&& value) {
    if (auto* object = value.get_ptr<Json::object_t*>()) return JsonMap(std::move(*object));
    return fail(core::invalid_type(value, "a map"));
  }
  static Json write(const JsonMap& value) { return value.to_json(); }
};

template <>
struct JsonCodec<Json> {
  static ReadResult<Json> read(Json&& value) { return std::move(value); }
  static Json write(const Json& value) { return value; }
};

// A date: an RFC 3339 string, written back in UTC (core/instant.hpp).
template <>
struct JsonCodec<core::Instant> {
  static ReadResult<core::Instant> read(Json&& value) { return core::deserialize_instant(value); }
  static Json write(core::Instant value) { return core::serialize_instant(value); }
};

// The most memory a list reader sets aside before its first element is read.
inline constexpr std::size_t kListReserveBytes = 1 << 20;

template <class T>
struct JsonCodec<std::vector<T>> {
  static ReadResult<std::vector<T>> read(Json&& value) {
    auto* array = value.get_ptr<Json::array_t*>();
    if (!array) return fail(core::invalid_type(value, "a sequence"));
    std::vector<T> out;
    // Room for the whole list, but never more than kListReserveBytes up front:
    // a longer list grows while it is read.
    out.reserve(std::min(array->size(), std::max<std::size_t>(1, kListReserveBytes / sizeof(T))));
    for (Json& element : *array) {
      KR_TRY_ASSIGN(auto item, JsonCodec<T>::read(std::move(element)));
      out.push_back(std::move(item));
    }
    return out;
  }
  static Json write(const std::vector<T>& value) {
    Json out = Json::array();
    auto& array = *out.get_ptr<Json::array_t*>();
    array.reserve(value.size());
    for (const T& item : value) array.push_back(JsonCodec<T>::write(item));
    return out;
  }
};

// A fixed run of N numbers, such as a colour wheel.
template <std::size_t N>
struct JsonCodec<std::array<double, N>> {
  static std::string expected() { return "an array of length " + std::to_string(N); }
  static ReadResult<std::array<double, N>> read(Json&& value) {
    auto* array = value.get_ptr<Json::array_t*>();
    if (!array) return fail(core::invalid_type(value, expected()));
    std::array<double, N> out{};
    const std::size_t present = std::min(array->size(), N);
    for (std::size_t i = 0; i < present; ++i) {
      KR_TRY_ASSIGN(out[i], JsonCodec<double>::read(std::move((*array)[i])));
    }
    if (array->size() < N) return fail(core::invalid_length(array->size(), expected()));
    if (array->size() > N) return fail(core::invalid_length(array->size(), core::kFewerElements));
    return out;
  }
  static Json write(const std::array<double, N>& value) {
    Json out = Json::array();
    for (double v : value) out.push_back(f64_to_json(v));
    return out;
  }
};

// ---------------------------------------------------------------------------
// Fields

// How an absent optional value is written.
enum class Absent { WriteNull, Omit };
// Asks a defaulted field to leave its key out while it holds its default.
struct SkipDefault {};
inline constexpr SkipDefault kSkipDefault{};

template <class Codec, class M>
using CodecFor = std::conditional_t<std::is_void_v<Codec>, JsonCodec<M>, Codec>;

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// A field that must be present.
template <class R, class M, class Codec>
struct RequiredField {
  std::string_view key;
  M R::*member;

  static constexpr bool required = true;
  Result<void, JsonError> read(R& record, Json&& value) const {
    KR_TRY_ASSIGN(record.*member, Codec::read(std::move(value)));
    return {};
  }
  void fill_absent(R&) const {}
  void write(const R& record, Json::object_t& out) const {
    append_member(out, key, Codec::write(record.*member));
  }
};

// A std::optional field: missing and null read as absent.
template <class R, class T, class Codec>
struct OptionalField {
  std::string_view key;
  std::optional<T> R::*member;
  Absent absent;

  static constexpr bool required = false;
  Result<void, JsonError> read(R& record, Json&& value) const {
    if (value.is_null()) {
      (record.*member).reset();
      return {};
    }
    KR_TRY_ASSIGN(record.*member, Codec::read(std::move(value)));
    return {};
  }
  void fill_absent(R& record) const { (record.*member).reset(); }
  void write(const R& record, Json::object_t& out) const {
    const auto& value = record.*member;
    if (value) {
      append_member(out, key, Codec::write(*value));
    } else if (absent == Absent::WriteNull) {
      append_member(out, key, Json(nullptr));
    }
  }
};

// A field whose missing key reads as a fixed value; with `kSkip` it is left out
// while it equals that value.
template <class R, class M, class Codec, bool kSkip>
struct DefaultedField {
  std::string_view key;
  M R::*member;
  M fallback;

  static constexpr bool required = false;
  Result<void, JsonError> read(R& record, Json&& value) const {
    KR_TRY_ASSIGN(record.*member, Codec::read(std::move(value)));
    return {};
  }
  void fill_absent(R& record) const { record.*member = fallback; }
  void write(const R& record, Json::object_t& out) const {
    if constexpr (kSkip) {
      if (record.*member == fallback) return;
    }
    append_member(out, key, Codec::write(record.*member));
  }
};

template <class Codec = void, class R, class M>
constexpr auto field(std::string_view key, M R::*member) {
  static_assert(!is_optional<M>::value,
                "an optional field must say how an absent value is written: "
                "field(key, member, Absent::WriteNull) or Absent::Omit");
  return RequiredField<R, M, CodecFor<Codec, M>>{key, member};
}

template <class Codec = void, class R, class T>
constexpr auto field(std::string_view key, std::optional<T> R::*member, Absent absent) {
  return OptionalField<R, T, CodecFor<Codec, T>>{key, member, absent};
}

template <class Codec = void, class R, class M>
auto defaulted(std::string_view key, M R::*member, M fallback) {
  return DefaultedField<R, M, CodecFor<Codec, M>, false>{key, member, std::move(fallback)};
}

template <class Codec = void, class R, class M>
auto defaulted(std::string_view key, M R::*member, M fallback, SkipDefault) {
  return DefaultedField<R, M, CodecFor<Codec, M>, true>{key, member, std::move(fallback)};
}

// ---------------------------------------------------------------------------
// Records

template <class R>
struct RecordSchema;

template <class R>
concept HasRecordSchema = requires {
  { RecordSchema<R>::name } -> std::convertible_to<std::string_view>;
  RecordSchema<R>::fields;
};

// True for a record that keeps the keys it does not declare.
template <class R>
concept KeepsExtras = requires { RecordSchema<R>::extra; };

// True when `key` is one of the keys R's field table declares. Code that fills
// a record's extras from elsewhere (a migration, a merge) uses it to leave the
// declared keys out: an extra key spelled like a declared key would replace
// that key's value when the record is written.
template <class R>
bool record_declares_key(std::string_view key) {
  return std::apply([&](const auto&... f) { return ((f.key == key) || ...); }, RecordSchema<R>::fields);
}

namespace detail {

template <class R>
constexpr std::size_t field_count() {
  return std::tuple_size_v<std::remove_cvref_t<decltype(RecordSchema<R>::fields)>>;
}

// Reads `value` into the field named `key`. Returns false when no field has
// that name, true when one read it, or that field's error.
template <class R, std::size_t... I>
Result<bool, JsonError> read_named(R& record, std::string_view key, Json&& value,
                                   std::array<bool, sizeof...(I)>& seen,
                                   std::index_sequence<I...>) {
  const auto& fields = RecordSchema<R>::fields;
  Result<bool, JsonError> result = false;
  auto try_field = [&](const auto& f, bool& was_seen) {
    if (f.key != key) return false;
    was_seen = true;
    auto read = f.read(record, std::move(value));
    result = read ? Result<bool, JsonError>(true) : fail(std::move(read).error());
    return true;
  };
  (try_field(std::get<I>(fields), seen[I]) || ...);
  return result;
}

// After the last member: fills the fields not met, or names the first
// required one among them.
template <class R, std::size_t... I>
Result<void, JsonError> finish_missing(R& record, const std::array<bool, sizeof...(I)>& seen,
                                       std::index_sequence<I...>) {
  const auto& fields = RecordSchema<R>::fields;
  Result<void, JsonError> result;
  auto check = [&](const auto& f, bool was_seen) {
    if (was_seen) return false;
    if (f.required) {
      result = fail(core::missing_field(f.key));
      return true;
    }
    f.fill_absent(record);
    return false;
  };
  (check(std::get<I>(fields), seen[I]) || ...);
  return result;
}

template <class R>
ReadResult<R> read_object(Json::object_t& object) {
  constexpr std::size_t n = field_count<R>();
  R record{};
  std::array<bool, n> seen{};
  for (auto& [key, value] : object) {
    KR_TRY_ASSIGN(bool named,
                  read_named(record, key, std::move(value), seen, std::make_index_sequence<n>{}));
    if constexpr (KeepsExtras<R>) {
      if (!named) (record.*RecordSchema<R>::extra).emplace_back(key, std::move(value));
    }
  }
  KR_TRY(finish_missing(record, seen, std::make_index_sequence<n>{}));
  return record;
}

template <class R, std::size_t... I>
Result<void, JsonError> read_elements(R& record, Json::array_t& array, std::index_sequence<I...>) {
  const auto& fields = RecordSchema<R>::fields;
  constexpr std::size_t n = sizeof...(I);
  Result<void, JsonError> result;
  auto take = [&](const auto& f, std::size_t index) {
    if (index < array.size()) {
      result = f.read(record, std::move(array[index]));
      return !result;
    }
    if (f.required) {
      result = fail(core::invalid_length(
          array.size(), core::struct_with_elements(RecordSchema<R>::name, n)));
      return true;
    }
    f.fill_absent(record);
    return false;
  };
  (take(std::get<I>(fields), I) || ...);
  return result;
}

template <class R>
ReadResult<R> read_array(Json::array_t& array) {
  constexpr std::size_t n = field_count<R>();
  R record{};
  KR_TRY(read_elements(record, array, std::make_index_sequence<n>{}));
  if (array.size() > n) return fail(core::invalid_length(array.size(), core::kFewerElements));
  return record;
}

}  // namespace detail

// Reads a record from `value` by its field table (rules at the top of this file).
template <HasRecordSchema R>
ReadResult<R> read_record(Json value) {
  if (auto* object = value.get_ptr<Json::object_t*>()) return detail::read_object<R>(*object);
  if constexpr (!KeepsExtras<R>) {
    if (auto* array = value.get_ptr<Json::array_t*>()) return detail::read_array<R>(*array);
  }
  return fail(core::invalid_type(value, core::struct_expected(RecordSchema<R>::name)));
}

// Writes a record as an object: the declared keys in declaration order (by
// each field's rule), then the extra keys in their stored order.
template <HasRecordSchema R>
Json write_record(const R& record) {
  Json out = Json::object();
  auto& object = *out.get_ptr<Json::object_t*>();
  std::size_t size = std::tuple_size_v<std::decay_t<decltype(RecordSchema<R>::fields)>>;
  if constexpr (KeepsExtras<R>) size += (record.*RecordSchema<R>::extra).size();
  object.reserve(size);
  std::apply([&](const auto&... f) { (f.write(record, object), ...); }, RecordSchema<R>::fields);
  if constexpr (KeepsExtras<R>) {
    for (const auto& [key, value] : record.*RecordSchema<R>::extra) object[key] = value;
  }
  return out;
}

template <HasRecordSchema R>
struct JsonCodec<R> {
  static ReadResult<R> read(Json&& value) { return read_record<R>(std::move(value)); }
  static Json write(const R& value) { return write_record(value); }
};

// ---------------------------------------------------------------------------
// Enumerations

template <class E>
struct EnumName {
  std::string_view name;
  E value;
};

template <class E>
struct EnumSchema;

template <class E>
concept HasEnumSchema = std::is_enum_v<E> && requires { EnumSchema<E>::names; };

template <HasEnumSchema E>
struct JsonCodec<E> {
  static constexpr auto& names = EnumSchema<E>::names;

  static ReadResult<E> by_name(std::string_view name) {
    for (const auto& n : names) {
      if (n.name == name) return n.value;
    }
    if constexpr (requires { EnumSchema<E>::fallback; }) {
      return EnumSchema<E>::fallback;
    } else {
      std::array<std::string_view, std::tuple_size_v<std::remove_cvref_t<decltype(names)>>> all{};
      for (std::size_t i = 0; i < all.size(); ++i) all[i] = names[i].name;
      return fail(core::unknown_variant(name, all));
    }
  }

  static ReadResult<E> read(Json&& value) {
    if (auto* s = value.get_ptr<const std::string*>()) return by_name(*s);
    if (auto* object = value.get_ptr<Json::object_t*>()) {
      if (object->size() != 1) return fail(core::invalid_value("map", "map with a single key"));
      auto& [name, content] = object->front();
      KR_TRY_ASSIGN(E result, by_name(name));
      if (!content.is_null()) return fail(core::invalid_type(content, "unit"));
      return result;
    }
    return fail(core::invalid_type(value, "string or map"));
  }

  static Json write(E value) {
    for (const auto& n : names) {
      if (n.value == value) return Json(n.name);
    }
    return Json(nullptr);
  }
};

}  // namespace kr::project
