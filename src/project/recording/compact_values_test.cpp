#include "project/recording/compact_values.hpp"

#include <bit>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace kr::project {
namespace {

TEST(CompactValues, TextsShareAndOutliveTheirSource) {
  std::vector<SharedText> copies;
  {
    SharedText text(std::string(100, 'a'));
    for (int i = 0; i < 3; ++i) copies.push_back(text);
    SharedText moved = std::move(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(moved, copies[0]);
    copies[1] = moved;
    copies[2] = SharedText("other");
  }
  EXPECT_EQ(copies[0].view(), std::string(100, 'a'));
  EXPECT_EQ(copies[1], copies[0]);
  EXPECT_EQ(copies[2], "other");
  EXPECT_EQ(SharedText(""), SharedText());

  OptionalText none;
  OptionalText empty{SharedText()};
  OptionalText named("left");
  EXPECT_FALSE(none.has_value());
  EXPECT_TRUE(empty.has_value());
  EXPECT_NE(none, empty);
  EXPECT_EQ(empty, "");
  EXPECT_NE(none, "");
  OptionalText taken = std::move(named);
  EXPECT_EQ(taken, "left");
  EXPECT_EQ(named, std::nullopt);
  none = taken;
  EXPECT_EQ(none, taken);
  taken = std::nullopt;
  EXPECT_EQ(none->view(), "left");

  TextList list{"shift", "", "command"};
  TextList copy = list;
  list = TextList();
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_EQ(copy[1], "");
  EXPECT_EQ(std::vector<std::string_view>(copy.begin(), copy.end()),
            (std::vector<std::string_view>{"shift", "", "command"}));
  EXPECT_EQ(copy, (TextList{"shift", "", "command"}));
  EXPECT_NE(copy, (TextList{"shift", "command"}));
  EXPECT_TRUE(list.empty());
}

TEST(CompactValues, OptionalNumbersKeepEveryValue) {
  OptionalF64 none;
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(none, std::nullopt);
  for (double v : {0.0, -0.0, 1.5, -1e300, HUGE_VAL, std::numeric_limits<double>::denorm_min()}) {
    OptionalF64 value = v;
    ASSERT_TRUE(value.has_value()) << v;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(v));
  }
  // Every NaN is a value too, the one standing for none included.
  OptionalF64 nan = std::bit_cast<double>(0x7FF4'6E6F'6E65'0001ull);
  EXPECT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan));
  EXPECT_EQ(std::optional<double>(OptionalF64(2.5)), 2.5);
  EXPECT_EQ(std::optional<double>(none), std::nullopt);
  EXPECT_EQ(none.value_or(3), 3);
  static_assert(sizeof(OptionalF64) == 8 && sizeof(OptionalText) == 8 && sizeof(TextList) == 8);
}

}  // namespace
}  // namespace kr::project
