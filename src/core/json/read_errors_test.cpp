#include "core/json/read_errors.hpp"

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"

namespace kr::core {
namespace {

TEST(ReadErrors, Messages) {
  EXPECT_EQ(invalid_type(Json(3), struct_expected("Chapter")).message,
            "invalid type: integer `3`, expected struct Chapter");
  EXPECT_EQ(unknown_variant("gif", {"video", "image", "audio"}).message,
            "unknown variant `gif`, expected one of `video`, `image`, `audio`");
  EXPECT_EQ(unknown_variant("x", {"a", "b"}).message, "unknown variant `x`, expected `a` or `b`");
  EXPECT_EQ(unknown_variant("x", {"a"}).message, "unknown variant `x`, expected `a`");
  EXPECT_EQ(missing_field("id").message, "missing field `id`");
  EXPECT_EQ(duplicate_field("x").message, "duplicate field `x`");
  EXPECT_EQ(invalid_length(1, "an array of length 2").message, "invalid length 1, expected an array of length 2");
  EXPECT_EQ(invalid_length(3, kFewerElements).message, "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(struct_with_elements("Link", 1), "struct Link with 1 element");
  EXPECT_EQ(struct_with_elements("Rect", 4), "struct Rect with 4 elements");
  EXPECT_EQ(invalid_value("map", "map with a single key").message,
            "invalid value: map, expected map with a single key");
}

TEST(ReadErrors, FoundValueDescriptions) {
  struct Case {
    const char* json;
    const char* found;
  };
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-5", "integer `-5`"},
      {"1.5", "floating point `1.5`"},
      {"3.0", "floating point `3.0`"},
      {"1e20", "floating point `1e20`"},
      {"48.0", "floating point `48.0`"},
      {"1.5e-7", "floating point `1.5e-7`"},
      {R"("a\"b\n")", R"(string "a\"b\n")"},
      {R"("tab\t nul\u0000 del\u007f")", R"(string "tab\t nul\0 del\u{7f}")"},
      // Non-ASCII characters stand as they are, unless they do not print or
      // are combining marks: a no-break space, a zero-width space, a line
      // separator, a private-use character and an acute accent after "e".
      {R"("Köln 東京 😀")", R"(string "Köln 東京 😀")"},
      {R"("a\u00a0b\u200bc\u2028d\ue000e\u0301")",
       R"(string "a\u{a0}b\u{200b}c\u{2028}d\u{e000}e\u{301}")"},
      {"[]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_value(parse_json(c.json).value()), c.found) << c.json;
}

}  // namespace
}  // namespace kr::core
