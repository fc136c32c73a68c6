#include "session/title_words.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::session {
namespace {

// The words as "text/accent/line" items, accent as "yes" or "no".
std::string listed(const std::vector<render::TitleWord>& words) {
  std::string out;
  for (const render::TitleWord& w : words) {
    if (!out.empty()) out += "; ";
    out += w.text + "/" + (w.accent ? "yes" : "no") + "/" + std::to_string(w.line);
  }
  return out;
}

TEST(SplitAccentWords, Table) {
  struct Case {
    const char* text;
    const char* words;
  };
  const std::vector<Case> cases = {
      {"Hello *big* world", "Hello/no/0; big/yes/0; world/no/0"},
      {"*two words*", "two/yes/0; words/yes/0"},
      {"a * b * c", "a/no/0; b/yes/0; c/no/0"},
      {"x*y z", "xy/no/0; z/no/0"},
      {"*first\nsecond*", "first/yes/0; second/yes/1"},
      {"**", ""},
      {"** after", "after/no/0"},
      {"", ""},
      {" \t\n \r\n\u00a0\u3000", ""},
      {"* ** *", ""},
      // An accent never closed runs to the end, across lines.
      {"say *this\nand that", "say/no/0; this/yes/0; and/yes/1; that/yes/1"},
      // An asterisk inside a word closes an open run after the word but never
      // opens one.
      {"*open mid*dle after", "open/yes/0; middle/yes/0; after/no/0"},
      {"mid*dle after", "middle/no/0; after/no/0"},
      // A lone asterisk opens a closed run and closes an open one.
      {"* on * off", "on/yes/0; off/no/0"},
      {"*a* * b", "a/yes/0; b/yes/0"},
      // Carriage returns before line feeds change nothing; a blank line counts.
      {"one *two*\r\nthree\r\n", "one/no/0; two/yes/0; three/no/1"},
      {"one\n\nthree", "one/no/0; three/no/2"},
      {"one\r\n\r\nthree\n", "one/no/0; three/no/2"},
      {"\n\nlate", "late/no/2"},
      // Every Unicode white space cuts; other characters stay in the word.
      {"a\u2003b\u00a0c\u2028d caf\u00e9", "a/no/0; b/no/0; c/no/0; d/no/0; caf\u00e9/no/0"},
      {"  spaced   out  ", "spaced/no/0; out/no/0"},
      // Ill-formed bytes stand for U+FFFD; taking out an asterisk never
      // makes a character of them.
      {"a\xc2*\xa0" "b c", "a\ufffd\ufffdb/no/0; c/no/0"},
  };
  for (const Case& c : cases) EXPECT_EQ(listed(split_accent_words(c.text)), c.words) << c.text;
}

TEST(SplitAccentWords, WordsAreOpaqueAndSharp) {
  for (const render::TitleWord& w : split_accent_words("a *b* c")) {
    EXPECT_EQ(w.alpha, 1.0f);
    EXPECT_EQ(w.blur, 0.0f);
  }
}

}  // namespace
}  // namespace kr::session
