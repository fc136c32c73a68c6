#include "ui/text_wrap.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kr::ui {
namespace {

// One unit per character (UTF-8 sequences counted once).
float characters(std::string_view text) {
  float count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

TEST(TextWrap, BreaksAtSpacesOnlyAndCutsOnlyAWordWiderThanALine) {
  struct Case {
    std::string_view name;
    std::string_view text;
    float width;
    std::vector<std::string_view> lines;
  };
  const std::vector<Case> cases = {
      {"fits", "Put it here.", 20, {"Put it here."}},
      {"at spaces", "one two three four", 9, {"one two", "three", "four"}},
      // The toolkit would end a line with "~/." here.
      {"a path stays whole", "Put it in ~/.local/share/models to use it.", 30,
       {"Put it in", "~/.local/share/models to use", "it."}},
      {"an address stays whole", "from https://host/whisper.cpp/x now", 28,
       {"from", "https://host/whisper.cpp/x", "now"}},
      {"a word wider than a line is cut after a slash", "see /a/very/long/path ok", 10,
       {"see", "/a/very/", "long/path", "ok"}},
      {"without a slash, after the last character that fits", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"own line breaks kept", "first line\nsecond", 40, {"first line", "second"}},
      {"spaces at a break dropped", "aa   bb", 3, {"aa", "bb"}},
      {"no width: no wrapping", "one two three", 0, {"one two three"}},
      {"empty", "", 10, {""}},
      {"characters, not bytes", "\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 5,
       {"\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wrap_at_spaces(c.text, c.width, characters), c.lines);
  }
  EXPECT_EQ(wrapped_text("one two three four", 9, characters), "one two\nthree\nfour");
}

}  // namespace
}  // namespace kr::ui
