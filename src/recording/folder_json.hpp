#pragma once
// The one normalisation every JSON document of a recording folder passes
// through before it is written (`metadata.json`, `metadata-raw.json`,
// `cursors.json`, the documents of imports and joins): the members of every
// object sorted by the bytes of their keys, whole floats below 9e15 in
// magnitude made integers. Also the number and rectangle forms these
// documents share.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/json/json_value.hpp"
#include "core/result.hpp"
#include "recording/folder_model.hpp"
#include "recording/recording_error.hpp"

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

// Lookups on a raw document that never throw (a member through
// core::json_member): its number as a 64-bit float when it is one; its text
// when it is a string.
std::optional<double> json_number(const core::Json* value);
const std::string* json_text(const core::Json* value);

// A file or folder name taken from a metadata document (`outputFilename`, an
// event file's name, `cursorsInfoFile`, `cursorImagesFolder`): the text when
// it names an entry directly inside the recording folder. A name that is not
// a string, is empty, absolute, holds a separator, or is "." or "..", counts
// as missing, so that no document can steer a read, a write or a deletion
// outside its folder.
std::optional<std::string> recording_file_name(const core::Json* value);

// The `metadata.json` document of the recording folder `folder`, as read,
// for the edits that change it in place. Errors: Io with the file's path
// when it cannot be read, Json when it is no JSON text.
Result<core::Json, RecordingError> read_metadata_document(const std::filesystem::path& folder);

}  // namespace kr::recording
