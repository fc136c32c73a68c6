#include "core/unicode_case.hpp"

#include <gtest/gtest.h>

namespace kr::core {
namespace {

TEST(UnicodeLower, MapsFullCaseIndependentOfLocale) {
  struct Case {
    std::string_view in, out;
  };
  for (const Case& c : {Case{"Notepad", "notepad"}, Case{"ÉCOLE", "école"}, Case{"STRASSE", "strasse"},
                        Case{"\xC4\xB0", "i\xCC\x87"},  // İ lower-cases to i with a dot above
                        Case{"ΣΟΦΊΑ", "σοφία"}, Case{"", ""}, Case{"A\xFF" "B", "a\xEF\xBF\xBD" "b"}}) {
    EXPECT_EQ(unicode_lower(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace kr::core
