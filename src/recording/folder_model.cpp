#include "recording/folder_model.hpp"

#include <string>

#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "core/json/read_errors.hpp"

namespace kr::recording {
namespace {

// The document library's reader works on text, and reports a rectangle array
// with more than four elements as "trailing characters" at its fifth element,
// as a reader of a file must. A value has no text to point into, so its form
// names the array's length instead. `text` is the compact text the value was
// written to, `offset` the byte offset of that fifth element in it.
core::JsonError overlong_rect_error(const std::string& text, std::size_t offset) {
  std::string rest = "[" + text.substr(offset);
  core::JsonReader reader(rest);
  std::size_t count = 4;
  if (reader.begin_array()) {
    while (true) {
      auto more = reader.next_element();
      if (!more || !*more || !reader.skip_value()) break;
      ++count;
    }
  }
  return core::invalid_length(count, core::kFewerElements);
}

}  // namespace

Result<RecordingMetadata, core::JsonError> recording_metadata_from_value(core::Json document) {
  const std::string text = core::write_json_compact(document);
  document = core::Json();  // the reading owns everything it returns
  core::JsonReader reader(text);
  auto metadata = project::parse_recording_metadata(reader);
  if (metadata) return std::move(*metadata);
  core::JsonError error = std::move(metadata).error();
  // The compact text is one line, so the column is the byte offset plus one.
  if (error.message == "trailing characters" && error.line == 1 && error.column >= 1)
    return fail(overlong_rect_error(text, error.column - 1));
  return fail(core::JsonError{std::move(error.message)});
}

Result<Rect, core::JsonError> recording_rect_from_value(core::Json value) {
  return project::deserialize_rect(std::move(value));
}

core::Json* find_display_recorder(core::Json::array_t& recorders) {
  for (core::Json& element : recorders) {
    if (!element.is_object()) continue;
    const auto type = element.find("type");
    if (type != element.end() && type->is_string() && *type->get_ptr<const std::string*>() == "display")
      return &element;
  }
  return nullptr;
}

}  // namespace kr::recording
