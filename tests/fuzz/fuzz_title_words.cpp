// libraries: core project render session
// Title words of any text: never a crash, never an empty word or one holding
// an asterisk or white space, and line numbers that never go back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/utf8.hpp"
#include "session/title_words.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::int64_t line = 0;
  for (const auto& word : kr::session::split_accent_words(text)) {
    if (word.text.empty() || word.text.find('*') != std::string::npos) std::abort();
    if (word.line < line) std::abort();
    line = word.line;
    for (std::size_t i = 0; i < word.text.size();) {
      if (kr::core::is_unicode_white_space(kr::core::next_code_point(word.text, i))) std::abort();
    }
  }
  return 0;
}
