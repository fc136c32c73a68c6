#pragma once
// A text label that handles every script. Plain text goes through the toolkit
// as a wrapped label; text with a right-to-left script or one whose letters
// join or reorder (Hebrew, Arabic, the Indic scripts, Thai, Lao, Tibetan,
// Myanmar) is shaped and rasterised by the program's text renderer, uploaded
// as a texture through the host's `TextureStore` and shown as an image,
// right-aligned when the text runs right to left.

#include <cstddef>
#include <string_view>

#include "ui/widgets.hpp"

namespace kr::ui {

// Adds `text` at 14 points in `colour` to the current layout, wrapped to the
// available width (at least 40 points), and returns what it added. A rendered
// text is drawn from a cache keyed by text, width in whole pixels, size, scale
// and colour; without a texture store nothing is added for such text. A
// rendered text shows the text itself as its hover text.
Response shaped_text_texture(std::string_view text, ImU32 colour);

// Whether any code point of `text` needs the shaping renderer.
bool needs_shaping(std::string_view text);
// Whether the first non-blank code point of `text` runs right to left (the
// rendered lines' alignment).
bool starts_right_to_left(std::string_view text);
// Whether the first letter of `text` runs right to left (the row's direction).
bool first_letter_right_to_left(std::string_view text);

// The rendered-text cache: the least recently drawn entry goes, and its
// texture is released, once more than `kShapedTextCacheCapacity` texts are
// kept, so typing in a field does not pile up textures.
inline constexpr std::size_t kShapedTextCacheCapacity = 64;
std::size_t shaped_text_cache_size();
// Releases every cached texture (the host calls it before its GL context goes).
void clear_shaped_text_cache();

}  // namespace kr::ui
