#include "core/json/json_writer.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/json/json_value.hpp"

namespace kr::core {
namespace {

TEST(JsonWriter, FloatForms) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.5, "0.5"},
      {2.5, "2.5"},
      {0.00125, "0.00125"},
      {1234.75, "1234.75"},
      {9007199254740992.0, "9007199254740992.0"},
      {3.0, "3.0"},
      {-2.0, "-2.0"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {1e20, "1e20"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {2.5e-7, "2.5e-7"},
      {-2.5e-7, "-2.5e-7"},
      {16.0 / 9.0, "1.7777777777777777"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {5e-324, "5e-324"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_float(out, c.value);
    EXPECT_EQ(out, c.text) << "value " << c.value;
  }
}

TEST(JsonWriter, NumbersAfterIntegerize) {
  struct Case {
    Json value;
    const char* text;
  };
  const Case cases[] = {
      {Json(3.0), "3"},
      {Json(-0.0), "0"},
      {Json(-2.0), "-2"},
      {Json(9007199254740991.0), "9007199254740991"},
      {Json(9007199254740992.0), "9007199254740992.0"},
      {Json(1e16), "1e16"},
      {Json(0.00001), "0.00001"},
      {Json(0.000001), "1e-6"},
      {Json(2.5e-7), "2.5e-7"},
      {Json(16.0 / 9.0), "1.7777777777777777"},
      {Json(std::nan("")), "null"},
      {Json(std::uint64_t{18446744073709551615u}), "18446744073709551615"},
      {Json(std::int64_t{-9223372036854775807 - 1}), "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    Json v = c.value;
    integerize_json_numbers(v);
    EXPECT_EQ(write_json_compact(v), c.text);
  }
}

TEST(JsonWriter, PrettyLayout) {
  Json doc = Json::object();
  doc["empty_object"] = Json::object();
  doc["empty_array"] = Json::array();
  doc["nested"] = Json::object({{"list", Json::array({1, Json::array(), Json::object({{"k", nullptr}})})}});
  doc["text"] = "tab\t quote\" \x01 slash/ back\\ \xC3\xA9 \b\f\n\r";
  doc["flags"] = Json::array({true, false});
  const std::string expected =
      "{\n"
      "  \"empty_object\": {},\n"
      "  \"empty_array\": [],\n"
      "  \"nested\": {\n"
      "    \"list\": [\n"
      "      1,\n"
      "      [],\n"
      "      {\n"
      "        \"k\": null\n"
      "      }\n"
      "    ]\n"
      "  },\n"
      "  \"text\": \"tab\\t quote\\\" \\u0001 slash/ back\\\\ \xC3\xA9 \\b\\f\\n\\r\",\n"
      "  \"flags\": [\n"
      "    true,\n"
      "    false\n"
      "  ]\n"
      "}";
  EXPECT_EQ(write_json_pretty(doc), expected);
  EXPECT_EQ(write_json_pretty(Json::object()), "{}");
  EXPECT_EQ(write_json_compact(doc.at("nested")), R"({"list":[1,[],{"k":null}]})");
}

TEST(JsonWriter, PlainFloatForDescriptions) {
  EXPECT_EQ(format_float_plain(1.5), "1.5");
  EXPECT_EQ(format_float_plain(3.0), "3.0");
  EXPECT_EQ(format_float_plain(1e16), "10000000000000000.0");
  EXPECT_EQ(format_float_plain(1e-7), "0.0000001");
  EXPECT_EQ(format_float_plain(-0.0), "-0.0");
  EXPECT_EQ(format_float_plain(std::nan("")), "NaN");
}

}  // namespace
}  // namespace kr::core
