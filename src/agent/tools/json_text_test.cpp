#include "agent/tools/json_text.hpp"

#include <cmath>
#include <limits>
#include <vector>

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

// A time in tenths is written as the rounded value is: halves away from zero,
// no "-0.0", the exponent form past 10^16, null when not finite.
TEST(JsonText, TenthsAreWrittenAsTheRoundedNumber) {
  std::vector<double> times = {0, -0.0, 0.05, -0.04, -0.05, 0.15, 1234.56, 1234.55, 1500,
                               -2500.25, 99999.95, 3621663.049, 1e13 + 0.05, 1e14 + 0.35,
                               9.99e13, 1e15, -1e15, 1e16, 1e20, 1e300,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::denorm_min()};
  for (double t = -3000; t < 3000; t += 0.0125) times.push_back(t);
  for (double t = 1; t < 1e15; t *= 1.37) times.push_back(t + 0.05);
  for (const double t : times) {
    JsonText fast;
    JsonText plain;
    fast.tenths(t);
    plain.number(std::round(t * 10) / 10 + 0.0);
    ASSERT_EQ(fast.take(), plain.take()) << t;
  }
}

}  // namespace
}  // namespace kr::agent
