#include "project/recording/record_reading.hpp"

#include "core/files.hpp"
#include "core/utf8.hpp"

namespace kr::project::recording_detail {

Status begin_record(JsonReader& reader, std::string_view name) {
  KR_TRY_ASSIGN(auto token, reader.peek());
  if (token == JsonReader::Token::End) return fail(reader.error_at_next("EOF while parsing a value"));
  if (token != JsonReader::Token::Object) return fail(reader.invalid_type(core::struct_expected(name)));
  return reader.begin_object();
}

Status read_text(JsonReader& reader, std::string& out) {
  KR_TRY_ASSIGN(std::string_view text, reader.read_string());
  out.assign(text);
  return {};
}

Status read_optional_text(JsonReader& reader, std::optional<std::string>& out) {
  KR_TRY_ASSIGN(bool null, reader.take_null());
  if (null) {
    out.reset();
    return {};
  }
  KR_TRY_ASSIGN(std::string_view text, reader.read_string());
  out.emplace(text);
  return {};
}

Status read_f64(JsonReader& reader, double& out) {
  KR_TRY_ASSIGN(out, reader.read_f64());
  return {};
}

Status read_optional_f64(JsonReader& reader, std::optional<double>& out) {
  KR_TRY_ASSIGN(bool null, reader.take_null());
  if (null) {
    out.reset();
    return {};
  }
  KR_TRY_ASSIGN(double value, reader.read_f64());
  out = value;
  return {};
}

Result<std::string, core::ProjectError> read_text_file(const std::filesystem::path& path) {
  return core::read_file_below(path.parent_path(), path.filename().string(), core::kJsonFileLimit);
}

core::ProjectError parse_failure(const std::filesystem::path& path, std::string_view text, JsonError error) {
  if (!core::is_valid_utf8(text)) return core::ProjectError::io(path, "stream did not contain valid UTF-8");
  return core::ProjectError::json(path, std::move(error));
}

}  // namespace kr::project::recording_detail
