#include "core/json/envelope.hpp"

#include "core/json/json_value.hpp"
#include "core/json/json_writer.hpp"
#include "core/json/read_errors.hpp"

namespace kr::core {

Result<Json, JsonError> read_json_object(JsonReader& reader) {
  KR_TRY_ASSIGN(auto token, reader.peek());
  if (token == JsonReader::Token::End) return fail(reader.error_at_next("EOF while parsing a value"));
  if (token != JsonReader::Token::Object) return fail(reader.invalid_type("a map"));
  return reader.read_value();
}

Result<std::optional<Meta>, JsonError> deserialize_superjson_meta(JsonReader& reader) {
  KR_TRY_ASSIGN(auto token, reader.peek());
  using Token = JsonReader::Token;
  if (token == Token::End) return fail(reader.error_at_next("EOF while parsing a value"));
  if (token == Token::Null) {
    KR_TRY(reader.read_null());
    return std::optional<Meta>{};
  }
  Meta meta;
  if (token == Token::Object) {
    KR_TRY(reader.begin_object());
    bool have_values = false;
    bool have_v = false;
    while (true) {
      KR_TRY_ASSIGN(auto key, reader.next_key());
      if (!key) break;
      if (*key == "values") {
        if (have_values) return fail(reader.error_at_last(duplicate_field("values").message));
        have_values = true;
        KR_TRY_ASSIGN(meta.values, read_json_object(reader));
      } else if (*key == "v") {
        if (have_v) return fail(reader.error_at_last(duplicate_field("v").message));
        have_v = true;
        KR_TRY_ASSIGN(meta.v, reader.read_u32());
      } else {
        KR_TRY(reader.skip_value());
      }
    }
    return std::optional<Meta>{std::move(meta)};
  }
  if (token == Token::Array) {
    KR_TRY(reader.begin_array());
    KR_TRY_ASSIGN(bool more, reader.next_element());
    if (!more) return std::optional<Meta>{std::move(meta)};
    KR_TRY_ASSIGN(meta.values, read_json_object(reader));
    KR_TRY_ASSIGN(more, reader.next_element());
    if (!more) return std::optional<Meta>{std::move(meta)};
    KR_TRY_ASSIGN(meta.v, reader.read_u32());
    KR_TRY_ASSIGN(more, reader.next_element());
    if (more) return fail(reader.error_at_next("trailing characters"));
    return std::optional<Meta>{std::move(meta)};
  }
  return fail(reader.invalid_type("struct Meta"));
}

Result<Envelope, JsonError> read_envelope(std::string_view bytes) {
  JsonReader reader(bytes);
  using Token = JsonReader::Token;
  KR_TRY_ASSIGN(auto token, reader.peek());
  Envelope envelope;
  if (token == Token::End) return fail(reader.error_at_next("EOF while parsing a value"));
  if (token == Token::Object) {
    KR_TRY(reader.begin_object());
    bool have_json = false;
    bool have_meta = false;
    while (true) {
      KR_TRY_ASSIGN(auto key, reader.next_key());
      if (!key) break;
      if (*key == "json") {
        if (have_json) return fail(reader.error_at_last(duplicate_field("json").message));
        have_json = true;
        KR_TRY_ASSIGN(envelope.json, reader.read_value());
      } else if (*key == "meta") {
        if (have_meta) return fail(reader.error_at_last(duplicate_field("meta").message));
        have_meta = true;
        KR_TRY_ASSIGN(envelope.meta, deserialize_superjson_meta(reader));
      } else {
        KR_TRY(reader.skip_value());
      }
    }
    if (!have_json) return fail(reader.error_at_last(missing_field("json").message));
  } else if (token == Token::Array) {
    KR_TRY(reader.begin_array());
    KR_TRY_ASSIGN(bool more, reader.next_element());
    if (!more)
      return fail(reader.error_at_last(invalid_length(0, struct_with_elements("Envelope", 2)).message));
    KR_TRY_ASSIGN(envelope.json, reader.read_value());
    KR_TRY_ASSIGN(more, reader.next_element());
    if (more) {
      KR_TRY_ASSIGN(envelope.meta, deserialize_superjson_meta(reader));
      KR_TRY_ASSIGN(more, reader.next_element());
      if (more) return fail(reader.error_at_next("trailing characters"));
    }
  } else {
    return fail(reader.invalid_type(struct_expected("Envelope")));
  }
  KR_TRY(reader.finish());
  return envelope;
}

Result<std::string, JsonError> write_envelope_pretty(const Envelope& envelope) {
  std::string out = "{\n  \"json\": ";
  append_json_pretty(out, envelope.json, 1);
  if (envelope.meta) {
    out += ",\n  \"meta\": {\n";
    const Json& values = envelope.meta->values;
    if (!values.is_object() && !values.is_null())
      return fail(JsonError{"the meta values of an envelope must be a map"});
    if (values.is_object() && !values.empty()) {
      out += "    \"values\": ";
      append_json_pretty(out, values, 2);
      out += ",\n";
    }
    out += "    \"v\": " + std::to_string(envelope.meta->v) + "\n  }";
  }
  out += "\n}";
  return out;
}

Json date_annotation() { return Json::array({"Date"}); }

Result<std::string, JsonError> encode_document_file(Json document,
                                                    std::span<const std::string_view> date_paths) {
  integerize_json_numbers(document);
  Envelope envelope;
  Json values = Json::object();
  for (std::string_view path : date_paths)
    if (json_path_is_set(document, path)) values[std::string(path)] = date_annotation();
  envelope.json = std::move(document);
  if (!values.empty()) envelope.meta = Meta{std::move(values), 1};
  return write_envelope_pretty(envelope);
}

}  // namespace kr::core
