#pragma once
// The words of a title, with their accent marks read.

#include <string_view>
#include <vector>

#include "render/text/text_label.hpp"

namespace kr::session {

// Splits a title text into the words the title renderer lays out and
// reveals one by one. Asterisks mark accented words: "Meet the *new*
// editor" accents "new", and "*two words*" accents both.
//
// Lines end at each line feed (a carriage return before it is dropped);
// every line counts, blank ones too, so `line` is the number of line feeds
// before the word. Words are cut at Unicode white space. A word is accented
// when it begins with "*" or a run opened before it is still open; a "*"
// after a word's first character closes the run, a lone "*" closes an open
// run, and otherwise a word beginning with "*" opens one. Each word's text
// has every "*" removed; a word left empty is dropped but still opens or
// closes the run. Words come with alpha 1 and blur 0, in reading order.
// Ill-formed UTF-8 is read with each bad sequence as U+FFFD.
std::vector<render::TitleWord> split_accent_words(std::string_view text);

}  // namespace kr::session
