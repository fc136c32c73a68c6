#pragma once
// The one normalisation every JSON document of a recording folder passes
// through before it is written (`metadata.json`, `metadata-raw.json`,
// `cursors.json`, the documents of imports and joins): the members of every
// object sorted by the bytes of their keys, whole floats below 9e15 in
// magnitude made integers. Also the number and rectangle forms these
// documents share.

#include "core/json/json.hpp"
#include "recording/folder_model.hpp"

namespace kr::recording {

// `value` normalised, at every depth:
// - a float f with |f| < 9e15 and no fraction becomes an integer of the same
//   value: unsigned when f >= 0 (-0.0 gives 0), signed when negative; every
//   other float (9e15 and beyond, fractions, NaN, infinities) stays a float;
//   integers stay as they are;
// - arrays keep their order;
// - objects are rebuilt with their members in ascending byte order of their
//   keys (a key that is a prefix of another comes first);
// - null, booleans and strings are unchanged.
// This is not core's `integerize_json_numbers` (limit 2^53, no sorting): the
// recording folder's files are laid out by this rule alone.
core::Json recording_integerize_json_numbers(core::Json value);

// A float as a document member: the number, or null when it is not finite.
core::Json recording_json_number(double value);

// The object {"x", "y", "width", "height"}, in this order, each member a
// number or null when not finite.
core::Json recording_rect_to_json(const Rect& rect);

}  // namespace kr::recording
