#include "project/record.hpp"

#include <limits>
#include <utility>

#include <gtest/gtest.h>

#include "project/test_support.hpp"

namespace kr::project {

// Test records: a lane with an enumeration, defaults and a list of items.
enum class Kind { Video, Audio, Other };
enum class Strict { Ripple, Circle, Wave };

struct Item {
  std::uint32_t layer = 0;
  std::optional<std::string> note;
};

struct Lane {
  std::string id;
  Kind kind = Kind::Other;
  bool hidden = false;
  double corner = 0;
  std::vector<Item> items;
  std::optional<Strict> strict;
  JsonMap extra;
};

template <>
struct EnumSchema<Kind> {
  static constexpr std::array<EnumName<Kind>, 3> names{
      {{"video", Kind::Video}, {"audio", Kind::Audio}, {"other", Kind::Other}}};
  static constexpr Kind fallback = Kind::Other;
};

template <>
struct EnumSchema<Strict> {
  static constexpr std::array<EnumName<Strict>, 3> names{
      {{"ripple", Strict::Ripple}, {"circle", Strict::Circle}, {"wave", Strict::Wave}}};
};

template <>
struct RecordSchema<Item> {
  static constexpr std::string_view name = "Item";
  static inline const auto fields = std::tuple{
      field("layer", &Item::layer),
      field("note", &Item::note, Absent::Omit),
  };
};

template <>
struct RecordSchema<Lane> {
  static constexpr std::string_view name = "Lane";
  static constexpr auto extra = &Lane::extra;
  static inline const auto fields = std::tuple{
      field("id", &Lane::id),
      field("kind", &Lane::kind),
      defaulted("hidden", &Lane::hidden, false, kSkipDefault),
      defaulted("corner", &Lane::corner, 0.0, kSkipDefault),
      defaulted("items", &Lane::items, std::vector<Item>{}),
      field("strict", &Lane::strict, Absent::Omit),
  };
};

namespace {

using testing::canonical;
using testing::compact;
using testing::parse;

std::string lane(std::string_view text) {
  return testing::round_trip(text, read_record<Lane>, write_record<Lane>);
}

TEST(Record, DefaultsEnumsAndLists) {
  struct Case {
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      // Defaults fill missing keys; values equal to a skipped default are left out.
      {R"({"id": "a", "kind": "video"})", R"({"id":"a","kind":"video","items":[]})"},
      {R"({"kind": {"audio": null}, "id": "a", "hidden": true, "corner": -0.0})",
       R"({"id":"a","kind":"audio","hidden":true,"items":[]})"},
      {R"({"id": "a", "kind": "Text", "corner": 0.03, "strict": {"wave": null}})",
       R"({"id":"a","kind":"other","corner":0.03,"items":[],"strict":"wave"})"},
      {R"({"id": "a", "kind": {"gif": null}})", R"({"id":"a","kind":"other","items":[]})"},
      // Value records nest in either form; their unknown keys are dropped.
      {R"({"id": "a", "kind": "video", "items": [[1], {"layer": 4294967295, "note": "n", "x": 1}]})",
       R"({"id":"a","kind":"video","items":[{"layer":1},{"layer":4294967295,"note":"n"}]})"},
      // An extra key spelled like a declared key replaces it in place (only
      // records built in memory can hold one); other extras follow in order.
      {R"({"z": 1, "Id": "other", "id": "a", "kind": "video", "a": 2.0})",
       R"({"id":"a","kind":"video","items":[],"z":1,"Id":"other","a":2.0})"},
      // Errors.
      {R"({"id": "a"})", "error: missing field `kind`"},
      {R"({"id": "a", "kind": {}})", "error: invalid value: map, expected map with a single key"},
      {R"({"id": "a", "kind": {"video": null, "audio": null}})",
       "error: invalid value: map, expected map with a single key"},
      {R"({"id": "a", "kind": {"video": 5}})", "error: invalid type: integer `5`, expected unit"},
      {R"({"id": "a", "kind": 3})", "error: invalid type: integer `3`, expected string or map"},
      {R"({"id": "a", "kind": "video", "strict": "gif"})",
       "error: unknown variant `gif`, expected one of `ripple`, `circle`, `wave`"},
      {R"({"id": "a", "kind": "video", "hidden": null})",
       "error: invalid type: null, expected a boolean"},
      {R"({"id": "a", "kind": "video", "items": {}})", "error: invalid type: map, expected a sequence"},
      {R"({"id": "a", "kind": "video", "items": [1]})",
       "error: invalid type: integer `1`, expected struct Item"},
      {R"({"id": "a", "kind": "video", "items": [[-1]]})",
       "error: invalid value: integer `-1`, expected u32"},
      {R"({"id": "a", "kind": "video", "items": [[4294967296]]})",
       "error: invalid value: integer `4294967296`, expected u32"},
      {R"({"id": "a", "kind": "video", "items": [[1.0]]})",
       "error: invalid type: floating point `1.0`, expected u32"},
      {R"({"id": "a", "kind": "video", "items": [[]]})",
       "error: invalid length 0, expected struct Item with 2 elements"},
      {R"([])", "error: invalid type: sequence, expected struct Lane"},
  };
  for (const Case& c : cases) {
    std::string expected = std::string(c.output).starts_with("error:") ? c.output : canonical(c.output);
    EXPECT_EQ(lane(c.input), expected) << c.input;
  }
}

// JSON text never spells a number that is not finite, but a value built in
// memory can hold one: a record never takes it, since it would be written as
// null and fail to read again.
TEST(Record, NumbersThatAreNotFiniteAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, const char*> cases[] = {
      {inf, "invalid value: floating point `inf`, expected a finite f64"},
      {-inf, "invalid value: floating point `-inf`, expected a finite f64"},
      {nan, "invalid value: floating point `NaN`, expected a finite f64"},
  };
  for (const auto& [number, message] : cases) {
    Json value = parse(R"({"id": "a", "kind": "video"})");
    value["corner"] = number;
    auto read = read_record<Lane>(std::move(value));
    ASSERT_FALSE(read) << message;
    EXPECT_EQ(read.error().message, message);
  }
  EXPECT_EQ(finite_number(-1.7976931348623157e308).value(), -1.7976931348623157e308);
}

TEST(Record, InMemoryExtraReplacesADeclaredKeyInPlace) {
  Lane record{.id = "a", .kind = Kind::Audio};
  record.extra["kind"] = "custom";
  record.extra["more"] = 1;
  EXPECT_EQ(compact(write_record(record)), R"({"id":"a","kind":"custom","items":[],"more":1})");
}

TEST(Record, RecordsWithMapsAreAssignableDeepCopies) {
  auto read = read_record<Lane>(testing::parse(R"({"id": "a", "kind": "video", "x": {"y": [1]}})"));
  ASSERT_TRUE(read);
  Lane copy;
  copy = *read;
  copy.extra["x"]["y"].push_back(2);
  EXPECT_EQ(compact(write_record(*read)), R"({"id":"a","kind":"video","items":[],"x":{"y":[1]}})");
  EXPECT_EQ(compact(copy.extra.to_json()), R"({"x":{"y":[1,2]}})");
}

TEST(Record, SwapRemoveMovesTheLastEntryIntoTheGap) {
  struct Case {
    const char* key;
    const char* after;
    bool removed;
  };
  const Case cases[] = {
      {"a", R"({"d":4,"b":2,"c":3})", true},
      {"b", R"({"a":1,"d":4,"c":3})", true},
      {"d", R"({"a":1,"b":2,"c":3})", true},
      {"x", R"({"a":1,"b":2,"c":3,"d":4})", false},
  };
  for (const Case& c : cases) {
    JsonMap map{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
    EXPECT_EQ(map.swap_remove(c.key), c.removed) << c.key;
    EXPECT_EQ(compact(map.to_json()), c.after) << c.key;
  }
  JsonMap single{{"only", Json::array({1})}};
  EXPECT_TRUE(single.swap_remove("only"));
  EXPECT_TRUE(single.empty());
}

}  // namespace
}  // namespace kr::project
