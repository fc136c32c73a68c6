#pragma once
// The option readers of the layer tools (titles and overlays), and two small
// operations they share: merging one JSON object into another, and adding a
// file's item to a scene's media list.
//
// The readers follow the rules of agent/tools/inputs.hpp: out-of-range
// numbers are limited into range, never refused; a number option of another
// JSON type, a word outside its list and a malformed colour are refused; a
// word, colour or text option of another JSON type is ignored. Each reader
// changes the record it is given step by step and stops at the first error,
// leaving what it applied before; the tools work on their own copy of the
// clip and write the lanes back only after their last check.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "agent/text_result.hpp"
#include "core/json/json.hpp"
#include "project/document/scene.hpp"
#include "project/timeline/clip.hpp"
#include "project/timeline/media.hpp"
#include "project/timeline/text_style.hpp"

namespace kr::agent {

// The words of the title and overlay options, in the order the catalogue
// lists them: fonts "sans-serif", "heavy", "serif", "mono"; alignments
// "left", "center", "right"; placements "full", "center", "pip-br",
// "pip-bl", "pip-tr", "pip-tl", "custom".
std::span<const std::string_view> title_font_names();
std::span<const std::string_view> title_align_names();
std::span<const std::string_view> overlay_placement_names();

// A colour: nothing when the member is absent or not a string; a string of
// exactly "#" and six hexadecimal digits, in lower case; otherwise "`key`
// must be #rrggbb, not " + the string as sent.
TextResult<std::optional<std::string>> input_optional_color(const core::Json& input,
                                                            std::string_view key);

// The text options of a title, applied to `style` in this order: `content`
// (a string of only white space is "`content` is empty"; any other string is
// stored untrimmed), `subtitle` (any string, the empty one included), `font`
// (a word), `size_ratio` (limited to 0.02..0.2), `color` and `accent_color`
// (colours), `align` (a word), `position` (when present and not null: its
// `x` and `y` as required numbers, each limited to 0..1), `shadow` (when
// present: a boolean as it is, a number true when above 0, anything else
// false).
TextResult<void> read_text_style_input(project::TextStyle& style, const core::Json& input);

// The look options of an overlay, applied to `clip` in this order:
// `placement` (a word); `rect` (when present and not null: `x`, `y`, `width`
// as required numbers; x limited to 0..1 and the width to at most 1 - x,
// then to at least 0.02; then `height`, y and the height likewise; stored
// as `rect01` with the placement "custom", whatever `placement` said, so an
// x of 0.99 keeps its corner and gets a width of 0.02); `corner_ratio`
// (limited to 0..0.5); `shadow` (when present: a number limited to 0..1,
// true 0.5, anything else 0; never refused); `backdrop_blur` and
// `backdrop_dim` (each limited to 0..1).
TextResult<void> read_overlay_placement_input(project::Clip& clip, const core::Json& input);

// Copies every member of `source` into `target` in the source's order: a new
// key is appended, a key the target has keeps its place and takes the new
// value. Nothing happens unless both are objects.
void json_object_extend(core::Json& target, const core::Json& source);

// Appends `item` to the scene's media list (`krMedia`) and writes the list
// back, unless an item with the same id is there already.
void add_scene_media_item(project::Scene& scene, project::MediaItem item);

}  // namespace kr::agent
