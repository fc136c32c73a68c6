#include "core/json/json_pointer.hpp"

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"

namespace kr::core {
namespace {

TEST(JsonPointer, FindsByTheStandardRules) {
  const Json document = parse_json(R"({
    "config": {"cursor": {"size": 48.0}, "a/b": 1, "~1": 2, "": 3, "m~n": 4},
    "scenes": [{"id": "s0"}, {"id": "s1"}],
    "name": "Demo"})").value();
  struct Case {
    const char* pointer;
    const char* found;  // compact JSON text, or nullptr for nothing
  };
  const Case cases[] = {
      {"", nullptr},  // checked below: the whole document
      {"/config/cursor/size", "48.0"},
      {"config", nullptr},
      {"config/cursor", nullptr},
      {"/config/a~1b", "1"},
      {"/config/~01", "2"},
      {"/config/m~0n", "4"},
      {"/config/", "3"},
      {"/config/missing", nullptr},
      {"/Config", nullptr},
      {"/scenes/0/id", "\"s0\""},
      {"/scenes/1", "{\"id\":\"s1\"}"},
      {"/scenes/2", nullptr},  // the length
      {"/scenes/01", nullptr},
      {"/scenes/+1", nullptr},
      {"/scenes/-1", nullptr},
      {"/scenes/-", nullptr},
      {"/scenes/", nullptr},
      {"/scenes/1x", nullptr},
      {"/scenes/99999999999999999999999", nullptr},
      {"/name/0", nullptr},
      {"/config/cursor/size/x", nullptr},
  };
  for (const auto& c : cases) {
    const Json* found = json_pointer_find(document, c.pointer);
    if (std::string_view(c.pointer).empty()) {
      EXPECT_EQ(found, &document);
    } else if (c.found) {
      ASSERT_NE(found, nullptr) << c.pointer;
      EXPECT_EQ(write_json_compact(*found), c.found) << c.pointer;
    } else {
      EXPECT_EQ(found, nullptr) << c.pointer << " found " << write_json_compact(*found);
    }
  }
  EXPECT_EQ(json_pointer_find(document, "/config"), &document["config"]);
}

TEST(JsonPointer, MutableLookupPointsIntoTheDocument) {
  Json document = parse_json(R"({"a": [1, {"b": 2}]})").value();
  Json* b = json_pointer_find(document, "/a/1/b");
  ASSERT_NE(b, nullptr);
  *b = "changed";
  EXPECT_EQ(write_json_compact(document), R"({"a":[1,{"b":"changed"}]})");
}

TEST(JsonPointer, DecodesTokens) {
  EXPECT_EQ(decode_json_pointer_token("~01"), "~1");
  EXPECT_EQ(decode_json_pointer_token("a~1b~0c"), "a/b~c");
  EXPECT_EQ(decode_json_pointer_token("~~1~2~"), "~/~2~");
  EXPECT_EQ(decode_json_pointer_token(""), "");
}

}  // namespace
}  // namespace kr::core
