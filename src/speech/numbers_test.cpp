#include "speech/numbers.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::speech {
namespace {

TEST(Numbers, TokensToWords) {
  const std::vector<std::pair<std::string, WordList>> cases = {
      {"1,000,000", {"one", "million"}},
      {"1,5", {"fifteen"}},
      {"1,500", {"fifteen", "hundred"}},
      {"3.14", {"three", "point", "one", "four"}},
      {"0.50", {"zero", "point", "five", "zero"}},
      {"1.2.3", {"one", "point", "two", "three"}},
      {"10:05", {"ten", "oh", "five"}},
      {"10:30", {"ten", "thirty"}},
      {"10:00", {"ten", "o'clock"}},
      {"10:0", {"ten", "o'clock"}},
      {"10:30pm", {"ten", "thirty", "pm"}},
      {"10:30:15", {"ten", "three", "zero", "one", "five"}},
      {"1999", {"nineteen", "ninety-nine"}},
      {"1905", {"nineteen", "oh", "five"}},
      {"1900", {"nineteen", "hundred"}},
      {"2010", {"twenty", "ten"}},
      {"2000", {"two", "thousand"}},
      {"2005", {"two", "thousand", "five"}},
      {"1099", {"one", "thousand", "ninety-nine"}},
      {"2100", {"two", "thousand", "one", "hundred"}},
      {"007", {"seven"}},
      {"0000", {"zero"}},
      {"21st", {"twenty-first"}},
      {"12th", {"twelfth"}},
      {"20th", {"twentieth"}},
      {"100th", {"one", "hundredth"}},
      {"1000000th", {"one", "millionth"}},
      {"1990s", {"nineteen", "nineties"}},
      {"80s", {"eighties"}},
      {"6s", {"sixs"}},
      {"50%", {"fifty", "percent"}},
      {"3x", {"three", "times"}},
      {"3\u00D7", {"three", "times"}},
      {"5kg", {"five", "kg"}},
      {"5k", {"five", "k"}},
      {"1th", {"first"}},
      {"1nd", {"first"}},
      {"42nd", {"forty-second"}},
      {"3rd", {"third"}},
      {"1,0:30", {"one", "zero", "thirty"}},  // a comma in the hours fails the integer reading
      {"1.5:30", {"one", "point", "five", "thirty"}},
      {"18446744073709551615",
       {"eighteen", "million", "four", "hundred", "forty-six", "thousand", "seven", "hundred",
        "forty-four", "trillion", "seventy-three", "billion", "seven", "hundred", "nine", "million",
        "five", "hundred", "fifty-one", "thousand", "six", "hundred", "fifteen"}},
      {"18446744073709551616",
       {"one", "eight", "four", "four", "six", "seven", "four", "four", "zero", "seven", "three",
        "seven", "zero", "nine", "five", "five", "one", "six", "one", "six"}},
      {"123456789012345678901",
       {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "zero", "one",
        "two", "three", "four", "five", "six", "seven", "eight", "nine", "zero", "one"}},
  };
  for (const auto& [token, words] : cases) EXPECT_EQ(expand_number_token(token), words) << token;
}

TEST(Numbers, IntegersAndTexts) {
  EXPECT_EQ(under_hundred_words(0), WordList{"zero"});
  EXPECT_EQ(under_hundred_words(19), WordList{"nineteen"});
  EXPECT_EQ(under_hundred_words(40), WordList{"forty"});
  EXPECT_EQ(under_hundred_words(99), WordList{"ninety-nine"});
  EXPECT_EQ(integer_to_words(101), (WordList{"one", "hundred", "one"}));
  EXPECT_EQ(integer_to_words(1'000'000'000'000'000ULL), (WordList{"one", "thousand", "trillion"}));
  EXPECT_EQ(integer_to_words(2'000'000'001ULL), (WordList{"two", "billion", "one"}));
  // Not four bytes: no year reading.
  EXPECT_EQ(number_to_words("01999"), (WordList{"one", "thousand", "nine", "hundred", "ninety-nine"}));
  EXPECT_EQ(number_to_words(""), WordList{});
  EXPECT_EQ(number_to_words(".5"), (WordList{"point", "five"}));
  EXPECT_EQ(number_to_words("1a2"), (WordList{"one", "two"}));
}

}  // namespace
}  // namespace kr::speech
