#include "core/utf8.hpp"

#include <gtest/gtest.h>

namespace kr::core {
namespace {

TEST(Utf8, Validation) {
  EXPECT_TRUE(is_valid_utf8("plain \xC3\xA9 \xE2\x8C\x98 \xF0\x9F\x98\x80"));
  for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "\xE2\x8C"})
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
  EXPECT_EQ(utf8_lossy("a\xFF" "b\xC3"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(utf8_prefix("ab\xC3\xA9", 3), "ab");
}

TEST(Utf8, WhiteSpaceTrim) {
  EXPECT_EQ(trim_unicode_white_space(" \t\xC2\xA0 16:9 \xE3\x80\x80\n"), "16:9");
  EXPECT_EQ(trim_unicode_white_space("\xE2\x80\x8B x"), "\xE2\x80\x8B x");  // U+200B is not White_Space
  EXPECT_EQ(trim_unicode_white_space("   "), "");
  std::string s;
  append_utf8(s, U'\u2318');
  std::size_t i = 0;
  EXPECT_EQ(next_code_point(s, i), U'\u2318');
  EXPECT_EQ(i, 3u);
}

TEST(Utf8, WhiteSpaceWords) {
  using Words = std::vector<std::string_view>;
  EXPECT_EQ(split_whitespace_words(""), Words{});
  EXPECT_EQ(split_whitespace_words(" \t\xE3\x80\x80\n"), Words{});
  EXPECT_EQ(split_whitespace_words("  one\xC2\xA0two,\n\nthree "), (Words{"one", "two,", "three"}));
  EXPECT_EQ(split_whitespace_words("x\xE2\x80\x8By"), Words{"x\xE2\x80\x8By"});  // U+200B joins
}

TEST(Utf8, CharactersAreCountedAndCutWhole) {
  EXPECT_EQ(utf8_char_count(""), 0u);
  EXPECT_EQ(utf8_char_count("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 4u);  // a, e acute, euro, emoji
  EXPECT_EQ(utf8_char_prefix("a\xC3\xA9\xE2\x82\xAC", 2), "a\xC3\xA9");
  EXPECT_EQ(utf8_char_prefix("ab", 5), "ab");
  EXPECT_EQ(utf8_char_count("\xFF\xFE"), 2u) << "an ill-formed byte counts as one";
}

}  // namespace
}  // namespace kr::core
