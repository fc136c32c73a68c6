#include "core/json/json_value.hpp"

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"

namespace kr::core {
namespace {

TEST(JsonValue, PathIsSet) {
  const Json doc = parse_json(R"({"a": [1, 2, 3], "n": null, "o": {"": 1, "x": {"y": false}}})").value();
  struct Case {
    const char* path;
    bool set;
  };
  const Case cases[] = {
      {"a", true},      {"a.2", true},    {"a.3", false},   {"a.+1", true},  {"a.-1", false},
      {"a.x", false},   {"a.", false},    {"a.2.b", false}, {"n", false},    {"missing", false},
      {"o.", true},     {"o.x.y", true},  {"o.x.y.z", false}, {"a.01", true},
      {"a.18446744073709551616", false},
  };
  for (const auto& c : cases) EXPECT_EQ(json_path_is_set(doc, c.path), c.set) << c.path;
  EXPECT_FALSE(json_path_is_set(Json(5), "a"));
}

TEST(JsonValue, MembersOfObjectsOnly) {
  Json doc = parse_json(R"({"a": 1, "": null, "list": ["a"]})").value();
  ASSERT_NE(json_member(doc, "a"), nullptr);
  EXPECT_EQ(write_json_compact(*json_member(doc, "a")), "1");
  ASSERT_NE(json_member(doc, ""), nullptr);
  EXPECT_TRUE(json_member(doc, "")->is_null());
  EXPECT_EQ(json_member(doc, "b"), nullptr);
  EXPECT_EQ(json_member(doc, "A"), nullptr);
  // An array, a string or a number has no members, and asking adds none.
  EXPECT_EQ(json_member(*json_member(doc, "list"), "0"), nullptr);
  EXPECT_EQ(json_member(Json("a"), "a"), nullptr);
  // The mutable form points into the document.
  *json_member(doc, "a") = 2;
  EXPECT_EQ(write_json_compact(doc), R"({"a":2,"":null,"list":["a"]})");
}

TEST(JsonValue, IntegerizeWalksEverything) {
  Json v = parse_json(R"({"a": [3.0, 2.5, -2.0, -0.0, 9007199254740991.0, 9007199254740992.0, 1e300],
                          "b": {"c": 48.0, "d": "1.0", "e": 7}})").value();
  integerize_json_numbers(v);
  EXPECT_EQ(write_json_compact(v),
            R"({"a":[3,2.5,-2,0,9007199254740991,9007199254740992.0,1e300],"b":{"c":48,"d":"1.0","e":7}})");
  EXPECT_TRUE(v["a"][0].is_number_unsigned());
  EXPECT_TRUE(v["a"][2].is_number_integer());
}

TEST(JsonValue, IdenticalTellsNumberKinds) {
  EXPECT_FALSE(json_identical(Json(1), Json(1.0)));
  EXPECT_TRUE(Json(1) == Json(1.0));  // why json_identical exists
  EXPECT_TRUE(json_identical(parse_json(R"({"a":[1,2.5]})").value(), parse_json(R"({"a":[1,2.5]})").value()));
  EXPECT_FALSE(json_identical(parse_json(R"({"a":1,"b":2})").value(), parse_json(R"({"b":2,"a":1})").value()));
}

}  // namespace
}  // namespace kr::core
