#include "project/config/audio.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "project/test_support.hpp"

namespace kr::project {
namespace {

TEST(AudioConfig, NarrationLanguageCode) {
  struct Case {
    std::optional<std::string> stored;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {" de ", "de"},
      {"\u00a0ja\u3000", "ja"},  // Unicode blanks are trimmed too
      {"en", std::nullopt},
      {"  en\t", std::nullopt},
      {"eng", "eng"},
      {"e", std::nullopt},
      {"engl", std::nullopt},
      {"De", std::nullopt},
      {"DE", std::nullopt},
      {"d1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    AudioConfig audio;
    audio.krNarrationLanguage = c.stored;
    EXPECT_EQ(narration_language_code(audio), c.code) << c.stored.value_or("(absent)");
  }
}

}  // namespace
}  // namespace kr::project
