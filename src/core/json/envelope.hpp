#pragma once
// The envelope that wraps every JSON file of a package or preset bundle:
//   {"json": <document>, "meta": {"values": {"createdAt": ["Date"]}, "v": 1}}
// `meta` marks which string values of the document are dates; it is written
// only when at least one of the document's date paths holds a value.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/json/json_reader.hpp"
#include "core/result.hpp"

namespace kr::core {

struct Meta {
  Json values = Json::object();  // path -> annotation, in stored order
  std::uint32_t v = 1;
};

struct Envelope {
  Json json;
  std::optional<Meta> meta;
};

// Parses a whole file. Accepts an object (`json` required, `meta` optional,
// other keys skipped; a repeated `json` or `meta` fails with "duplicate field")
// or an array [json, meta?]. Errors carry line and column.
Result<Envelope, JsonError> read_envelope(std::string_view bytes);

// The file text in the pretty layout: `json`, then `meta` when present (its
// `values` left out when empty, `v` always). No line break at the end.
Result<std::string, JsonError> write_envelope_pretty(const Envelope& envelope);

// Reads the `meta` value at the reader's position: null gives no record; an
// object or [values, v] array gives a Meta (`values` defaults to empty, `v`
// to 1; a repeated `values` or `v` fails).
Result<std::optional<Meta>, JsonError> deserialize_superjson_meta(JsonReader& reader);

// Reads one object at the reader's position into an ordered object; anything
// else fails with "invalid type: <found>, expected a map". A repeated key keeps
// its first place and takes the later value.
Result<Json, JsonError> read_json_object(JsonReader& reader);

// The annotation the program writes for a date: ["Date"].
Json date_annotation();

// The text of a package document file: integerizes `document`, annotates each
// of `date_paths` that is set (in the given order) and lays out the envelope.
Result<std::string, JsonError> encode_document_file(Json document,
                                                    std::span<const std::string_view> date_paths);

}  // namespace kr::core
