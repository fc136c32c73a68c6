// The preferences file: a strict reader on the pull reader (a key given twice
// fails, which a parsed value could no longer show) and the pretty writer,
// both driven by one table of the four fields.

#include "app/prefs.hpp"

#include <algorithm>
#include <array>
#include <system_error>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "core/json/read_errors.hpp"
#include "core/log.hpp"
#include "core/utf8.hpp"
#include "platform/paths.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using core::Json;
using core::JsonError;
using core::JsonReader;
using Token = JsonReader::Token;

constexpr std::array<std::string_view, 6> kAppearanceNames{"kestrova", "kestrova-light", "system",
                                                          "light",    "dark",           "osaka-jade"};

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::prefs"); }

Result<void, JsonError> read_recent(JsonReader& reader, Prefs& prefs) {
  KR_TRY_ASSIGN(Token token, reader.peek());
  if (token != Token::Array) return fail(reader.invalid_type("a sequence"));
  KR_TRY(reader.begin_array());
  while (true) {
    KR_TRY_ASSIGN(bool more, reader.next_element());
    if (!more) return {};
    KR_TRY_ASSIGN(std::string path, reader.read_string_owned());
    prefs.recent.emplace_back(std::move(path));
  }
}

Result<void, JsonError> read_appearance(JsonReader& reader, Prefs& prefs) {
  KR_TRY_ASSIGN(std::string_view name, reader.read_string());
  const auto found = std::find(kAppearanceNames.begin(), kAppearanceNames.end(), name);
  if (found == kAppearanceNames.end())
    return fail(reader.error_at_last(core::unknown_variant(name, kAppearanceNames).message));
  prefs.appearance = static_cast<Appearance>(found - kAppearanceNames.begin());
  return {};
}

Result<void, JsonError> read_check_updates(JsonReader& reader, Prefs& prefs) {
  KR_TRY_ASSIGN(prefs.check_updates, reader.read_bool());
  return {};
}

Result<void, JsonError> read_last_update_check(JsonReader& reader, Prefs& prefs) {
  KR_TRY_ASSIGN(bool is_null, reader.take_null());
  if (is_null) {
    prefs.last_update_check.reset();
    return {};
  }
  KR_TRY_ASSIGN(prefs.last_update_check, reader.read_u64());
  return {};
}

Json recent_json(const Prefs& prefs) {
  Json list = Json::array();
  for (const fs::path& path : prefs.recent) {
    if (core::is_valid_utf8(path.native())) {
      list.push_back(path.native());
    } else {
      log()->warn("left the recent project {} out of prefs.json: its path is not valid UTF-8",
                  core::path_display(path));
    }
  }
  return list;
}

struct PrefsField {
  std::string_view key;
  Result<void, JsonError> (*read)(JsonReader&, Prefs&);
  Json (*write)(const Prefs&);
};

// The keys in the file's order; `recent` alone is required.
const std::array<PrefsField, 4> kFields{{
    {"recent", read_recent, recent_json},
    {"appearance", read_appearance, [](const Prefs& p) { return Json(appearance_name(p.appearance)); }},
    {"check_updates", read_check_updates, [](const Prefs& p) { return Json(p.check_updates); }},
    {"last_update_check", read_last_update_check,
     [](const Prefs& p) { return p.last_update_check ? Json(*p.last_update_check) : Json(nullptr); }},
}};

// Paths as lists of their components, without empty and "." ones.
std::vector<fs::path> significant_components(const fs::path& path) {
  std::vector<fs::path> parts;
  for (const fs::path& part : path) {
    if (part.empty() || part == ".") continue;
    parts.push_back(part);
  }
  return parts;
}

}  // namespace

std::string_view appearance_name(Appearance appearance) {
  return kAppearanceNames[static_cast<std::size_t>(appearance)];
}

Result<Prefs, JsonError> parse_prefs(std::string_view text) {
  JsonReader reader(text);
  KR_TRY_ASSIGN(Token token, reader.peek());
  if (token == Token::End) return fail(reader.error_at_next("EOF while parsing a value"));
  if (token != Token::Object) return fail(reader.invalid_type(core::struct_expected("Prefs")));
  KR_TRY(reader.begin_object());
  Prefs prefs;
  std::array<bool, kFields.size()> seen{};
  while (true) {
    KR_TRY_ASSIGN(auto key, reader.next_key());
    if (!key) break;
    const auto field = std::find_if(kFields.begin(), kFields.end(), [&](const PrefsField& f) { return f.key == *key; });
    if (field == kFields.end()) {
      KR_TRY(reader.skip_value());
      continue;
    }
    const std::size_t index = static_cast<std::size_t>(field - kFields.begin());
    if (seen[index]) return fail(reader.error_at_last(core::duplicate_field(field->key).message));
    seen[index] = true;
    KR_TRY(field->read(reader, prefs));
  }
  if (!seen[0]) return fail(reader.error_at_last(core::missing_field(kFields[0].key).message));
  KR_TRY(reader.finish());
  return prefs;
}

std::string prefs_file_text(const Prefs& prefs) {
  Json object = Json::object();
  for (const PrefsField& field : kFields) object[std::string(field.key)] = field.write(prefs);
  return core::write_json_pretty(object);
}

std::optional<fs::path> prefs_path() {
  auto config = platform::user_folders().config;
  if (!config) return std::nullopt;
  return *config / "prefs.json";
}

Prefs load_prefs() {
  const auto path = prefs_path();
  if (!path) return {};
  auto text = core::read_file(*path);
  if (!text) {
    if (text.error() != std::errc::no_such_file_or_directory)
      log()->warn("could not read {}: {}; using the default preferences", core::path_display(*path),
                  text.error().message());
    return {};
  }
  if (!core::is_valid_utf8(*text)) {
    log()->warn("{} is not valid UTF-8; using the default preferences", core::path_display(*path));
    return {};
  }
  auto prefs = parse_prefs(*text);
  if (!prefs) {
    log()->warn("{} is not valid: {}; using the default preferences", core::path_display(*path),
                prefs.error().display());
    return {};
  }
  return std::move(*prefs);
}

void save_prefs(const Prefs& prefs) {
  const auto path = prefs_path();
  if (!path) return;
  std::error_code ignored;  // a folder that cannot be made fails the write below
  fs::create_directories(path->parent_path(), ignored);
  if (auto written = core::atomic_write(*path, prefs_file_text(prefs)); !written)
    log()->warn("could not save the preferences: {}", written.error().display());
}

bool same_project_path(const fs::path& a, const fs::path& b) {
  return significant_components(a) == significant_components(b);
}

void note_recent_project(Prefs& prefs, const fs::path& package) {
  std::erase_if(prefs.recent, [&](const fs::path& entry) { return same_project_path(entry, package); });
  prefs.recent.insert(prefs.recent.begin(), package);
  if (prefs.recent.size() > kRecentProjectsLimit) prefs.recent.resize(kRecentProjectsLimit);
  save_prefs(prefs);
}

void forget_recent_project(Prefs& prefs, const fs::path& package) {
  std::erase_if(prefs.recent, [&](const fs::path& entry) { return same_project_path(entry, package); });
  save_prefs(prefs);
}

}  // namespace kr::app
