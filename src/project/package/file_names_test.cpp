#include "project/package/file_names.hpp"

#include <gtest/gtest.h>

namespace kr::project {
namespace {

TEST(SanitizeFileName, RemovesTrimsAndCuts) {
  const std::string letters99(99, 'a');
  std::string e120;
  for (int i = 0; i < 120; ++i) e120 += "\xc3\xa9";
  const std::pair<std::string, std::string> cases[] = {
      {"  My Preset  ", "My Preset"},
      {"Report:2024/05", "Report202405"},
      {"?/:", ""},
      {" ?\t: ", ""},
      {"a?b/c\\d*e\"f'g`h<i>j|k:l", "abcdefghijkl"},
      {std::string(150, 'x'), std::string(100, 'x')},
      {e120, e120.substr(0, 200)},
      // White space that the cut leaves at the end goes too, so a second
      // pass changes nothing.
      {letters99 + " " + std::string(20, 'b'), letters99},
      {letters99 + "\xe3\x80\x80" + "b", letters99},
      {"in\tside", "in\tside"},
      {"\tlead", "lead"},
      {"Take 1.5", "Take 1.5"},
      {"\xe3\x80\x80wide\xc2\xa0", "wide"},  // U+3000 and U+00A0 are white space
      {"bad\xff", "bad\xef\xbf\xbd"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(sanitize_file_name(input), expected) << input;
}

}  // namespace
}  // namespace kr::project
