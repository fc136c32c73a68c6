#include "agent/tools/json_text.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"
#include "core/json/json_value.hpp"
#include "core/json/json_writer.hpp"

namespace kr::agent {
namespace {

// The streamed text and the written value agree byte for byte, and the text
// reads back as the value.
TEST(JsonText, WritesWhatTheCompactWriterWrites) {
  JsonText out;
  out.begin_object();
  out.key("name").string("Tab\there \"quoted\" \\ \u00e9\x01");
  out.key("times").begin_array().number(1500).number(1234.6).number(-0.0).number(1e20);
  out.number(std::numeric_limits<double>::quiet_NaN()).end_array();
  out.key("index").count(18446744073709551615u);
  out.key("empty").begin_object().end_object();
  out.key("list").begin_array().end_array();
  out.key("flags").begin_array().boolean(true).boolean(false).null().end_array();
  out.key("any").value(core::parse_json(R"({"a": [1, 2.5, "x"]})").value());
  out.end_object();
  const std::string text = out.take();

  core::Json expected = core::Json::object();
  expected["name"] = "Tab\there \"quoted\" \\ \u00e9\x01";
  expected["times"] = {1500.0, 1234.6, -0.0, 1e20, nullptr};
  expected["index"] = 18446744073709551615u;
  expected["empty"] = core::Json::object();
  expected["list"] = core::Json::array();
  expected["flags"] = {true, false, nullptr};
  expected["any"] = core::parse_json(R"({"a": [1, 2.5, "x"]})").value();
  EXPECT_EQ(text, core::write_json_compact(expected));
  EXPECT_TRUE(core::json_identical(json_text_value(text), expected));
  EXPECT_EQ(out.take(), "");
  EXPECT_TRUE(json_text_value("{").is_null());
}

}  // namespace
}  // namespace kr::agent
