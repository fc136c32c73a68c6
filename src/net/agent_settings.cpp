#include "net/agent_settings.hpp"

#include <string_view>
#include <system_error>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "core/project_error.hpp"
#include "core/utf8.hpp"

namespace kr::net {

namespace {

using Token = core::JsonReader::Token;

// The settings of a document, or none when it is not a valid record.
std::optional<AgentSettings> read_settings(std::string_view text) {
  core::JsonReader reader(text);
  auto token = reader.peek();
  if (!token) return std::nullopt;
  std::optional<std::string> model;
  std::optional<std::string> endpoint;
  if (*token == Token::Object) {
    if (!reader.begin_object()) return std::nullopt;
    while (true) {
      auto key = reader.next_key();
      if (!key) return std::nullopt;
      if (!*key) break;
      std::optional<std::string>* slot = **key == "model" ? &model : **key == "endpoint" ? &endpoint : nullptr;
      if (!slot) {
        if (!reader.skip_value()) return std::nullopt;
        continue;
      }
      if (*slot) return std::nullopt;  // a key twice
      auto value = reader.read_string_owned();
      if (!value) return std::nullopt;
      *slot = std::move(*value);
    }
  } else if (*token == Token::Array) {
    if (!reader.begin_array()) return std::nullopt;
    auto more = reader.next_element();
    if (!more) return std::nullopt;
    if (*more) {
      auto value = reader.read_string_owned();
      if (!value) return std::nullopt;
      model = std::move(*value);
      more = reader.next_element();
      if (!more || *more) return std::nullopt;  // a second element
    }
  } else {
    return std::nullopt;
  }
  if (!reader.finish()) return std::nullopt;
  AgentSettings settings;
  if (model) settings.model = std::move(*model);
  settings.endpoint = std::move(endpoint);
  return settings;
}

std::string settings_text(const AgentSettings& settings) {
  std::string out = "{\n  \"model\": ";
  core::append_json_string(out, settings.model);
  if (settings.endpoint) {
    out += ",\n  \"endpoint\": ";
    core::append_json_string(out, *settings.endpoint);
  }
  out += "\n}";
  return out;
}

}  // namespace

AgentSettings load_agent_settings(const std::filesystem::path& path) {
  auto text = core::read_file(path);
  if (!text || !core::is_valid_utf8(*text)) return {};
  return read_settings(*text).value_or(AgentSettings{});
}

Result<void> save_agent_settings(const AgentSettings& settings, const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  if (!folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail(Error{core::ProjectError::io(folder, error).display()});
  }
  if (auto written = core::atomic_write(path, settings_text(settings)); !written) {
    return fail(Error{written.error().display()});
  }
  return {};
}

}  // namespace kr::net
