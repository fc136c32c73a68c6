#include "core/unicode_case.hpp"

#include <gtest/gtest.h>

namespace kr::core {
namespace {

TEST(AsciiLower, MapsOnlyAsciiLetters) {
  struct Case {
    std::string_view in, out;
  };
  for (const Case& c : {Case{"HTTPS://Example.COM/Path", "https://example.com/path"}, Case{"", ""},
                        Case{"@[`{", "@[`{"},  // the neighbours of the letters stay
                        Case{"ÉCOLE", "\xC3\x89" "cole"}, Case{"A\xFF" "B", "a\xFF" "b"}, Case{"0123ABCDEF", "0123abcdef"}}) {
    EXPECT_EQ(ascii_lower(c.in), c.out) << c.in;
  }
  struct Pair {
    std::string_view a, b;
    bool equal;
  };
  for (const Pair& p : {Pair{"File://", "file://", true}, Pair{"X-Tag", "x-TAG", true}, Pair{"", "", true},
                        Pair{"abc", "abcd", false}, Pair{"É", "é", false}, Pair{"@", "`", false},
                        Pair{"[", "{", false}}) {
    EXPECT_EQ(ascii_iequals(p.a, p.b), p.equal) << p.a << " " << p.b;
  }
}

TEST(UnicodeLower, MapsFullCaseIndependentOfLocale) {
  struct Case {
    std::string_view in, out;
  };
  for (const Case& c : {Case{"Notepad", "notepad"}, Case{"ÉCOLE", "école"}, Case{"STRASSE", "strasse"},
                        Case{"\xC4\xB0", "i\xCC\x87"},  // İ lower-cases to i with a dot above
                        Case{"ΣΟΦΊΑ", "σοφία"}, Case{"ΣΑΣ", "σας"},  // a final sigma
                        Case{"HeLLo", "hello"}, Case{"ÀÉÎ ΣΑΣ", "àéî σας"}, Case{"", ""},
                        Case{"A\xFF" "B", "a\xEF\xBF\xBD" "b"}}) {
    EXPECT_EQ(unicode_lower(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace kr::core
