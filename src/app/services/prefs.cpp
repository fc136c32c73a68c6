// The preferences file: a strict reader on the pull reader (a key given twice
// fails, which a parsed value could no longer show) and the pretty writer,
// both driven by one table of the four fields.

#include "app/services/prefs.hpp"

#include <algorithm>
#include <array>
#include <ctime>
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

constexpr std::string_view kUnreadableCopyPrefix = "prefs.json.bad-";

// The copies of unreadable preference files beside `file`, by name (oldest
// first: the names hold the time).
std::vector<fs::path> unreadable_copies(const fs::path& file) {
  std::vector<fs::path> copies;
  std::error_code error;
  for (fs::directory_iterator it(file.parent_path(), error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().native().starts_with(kUnreadableCopyPrefix)) copies.push_back(it->path());
  }
  std::sort(copies.begin(), copies.end());
  return copies;
}

// The current time in UTC as YYYYMMDDThhmmssZ.
std::string utc_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc));
}

// Keeps `bytes`, the unreadable content of `file`, as a copy beside it (unless
// a copy holds them already), then removes all but the newest
// kKeptUnreadablePrefs copies.
void keep_unreadable_copy(const fs::path& file, std::string_view bytes) {
  std::vector<fs::path> copies = unreadable_copies(file);
  const bool kept = std::any_of(copies.begin(), copies.end(), [&](const fs::path& copy) {
    auto held = core::read_file(copy);
    return held && *held == bytes;
  });
  if (!kept) {
    const std::string stem = std::string(kUnreadableCopyPrefix) + utc_stamp();
    fs::path copy = file.parent_path() / stem;
    std::error_code error;
    for (int n = 2; fs::exists(fs::symlink_status(copy, error)); ++n) copy = file.parent_path() / (stem + "-" + std::to_string(n));
    if (auto written = core::atomic_write(copy, bytes); !written) {
      log()->warn("could not keep a copy of {}: {}", core::path_display(file), written.error().display());
      return;
    }
    log()->warn("kept the unreadable preferences as {}", core::path_display(copy));
    copies = unreadable_copies(file);
  }
  for (std::size_t i = 0; i + kKeptUnreadablePrefs < copies.size(); ++i) {
    std::error_code ignored;
    fs::remove(copies[i], ignored);
  }
}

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

Prefs salvage_prefs(std::string_view text) {
  Prefs prefs;
  JsonReader reader(text);
  if (!reader.begin_object()) return prefs;
  std::array<bool, kFields.size()> seen{};
  while (true) {
    auto key = reader.next_key();
    if (!key || !*key) break;
    const auto field = std::find_if(kFields.begin(), kFields.end(), [&](const PrefsField& f) { return f.key == **key; });
    if (field == kFields.end() || seen[static_cast<std::size_t>(field - kFields.begin())]) {
      if (!reader.skip_value()) break;
      continue;
    }
    seen[static_cast<std::size_t>(field - kFields.begin())] = true;
    // The value is taken whole first, so that a value of the wrong kind
    // costs only its own key.
    auto value = reader.read_value();
    if (!value) break;
    const std::string value_text = core::write_json_compact(*value);
    JsonReader one(value_text);
    Prefs read = prefs;
    if (field->read(one, read)) prefs = std::move(read);
  }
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
  auto prefs = core::is_valid_utf8(*text) ? parse_prefs(*text)
                                          : Result<Prefs, JsonError>(fail(JsonError{"not valid UTF-8"}));
  if (prefs) return std::move(*prefs);
  log()->warn("{} is not valid: {}; keeping it and using what of it can be read", core::path_display(*path),
              prefs.error().display());
  keep_unreadable_copy(*path, *text);
  Prefs salvaged = salvage_prefs(*text);
  salvaged.unreadable_file = true;
  return salvaged;
}

void save_prefs_unasked(const Prefs& prefs) {
  if (!prefs.unreadable_file) save_prefs(prefs);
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
