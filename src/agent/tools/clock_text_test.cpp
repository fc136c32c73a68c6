#include "agent/tools/clock_text.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/json_writer.hpp"

namespace kr::agent {
namespace {

TEST(ClockText, RoundsToTenthsWithHalvesAwayFromZero) {
  struct Row {
    double ms;
    const char* text;
  };
  const Row rows[] = {
      {-250, "0:00.0"},        {-5, "0:00.0"},         {0, "0:00.0"},
      {49, "0:00.0"},          {50, "0:00.1"},         {150, "0:00.2"},
      {5300, "0:05.3"},        {59949, "0:59.9"},      {59950, "1:00.0"},
      {65250, "1:05.3"},       {65432, "1:05.4"},      {599990, "10:00.0"},
      {599999, "10:00.0"},     {600049, "10:00.0"},    {600050, "10:00.1"},
      {3600000, "60:00.0"},    {3723456, "62:03.5"},   {4530000, "75:30.0"},
      {std::nan(""), "0:00.0"}, {-std::numeric_limits<double>::infinity(), "0:00.0"},
      {std::numeric_limits<double>::infinity(), "0:00.0"},
  };
  for (const Row& row : rows) EXPECT_EQ(format_clock_ms(row.ms), row.text) << row.ms;
}

TEST(ClockText, ListAndNotes) {
  const std::vector<double> times = {65432, -5, 150};
  EXPECT_EQ(core::write_json_compact(format_clock_list(times)), R"(["1:05.4","0:00.0","0:00.2"])");
  EXPECT_EQ(core::write_json_compact(format_clock_list({})), "[]");
  EXPECT_EQ(format_items_time_note(65300), "1:05.3 is not on the timeline");
  EXPECT_EQ(format_layers_time_note(65300),
            "there is no cut at 1:05.3; use a clip's startMs from get_project");
}

}  // namespace
}  // namespace kr::agent
