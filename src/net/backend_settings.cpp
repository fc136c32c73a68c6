#include "net/backend_settings.hpp"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "core/environment.hpp"
#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "core/log.hpp"
#include "core/posix_file.hpp"
#include "core/project_error.hpp"

namespace kr::net {
namespace detail {
// Defined in the source the build generates from backend_build_settings.cpp.in.
BackendSettings build_backend_settings();
}  // namespace detail

namespace {

using core::Json;

constexpr std::string_view kPlaceholder = "SUPABASE_PROJECT_REF";
constexpr std::string_view kBaseUrlVariable = "KR_BACKEND_BASE_URL";
constexpr std::string_view kAnonKeyVariable = "KR_BACKEND_ANON_KEY";
constexpr std::string_view kBaseUrlMember = "base_url";
constexpr std::string_view kAnonKeyMember = "anon_key";

const std::shared_ptr<spdlog::logger>& log() {
  static const auto logger = core::logger("kr_net::backend");
  return logger;
}

bool is_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool valid_base_url(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (!url.starts_with(kScheme) || url.size() == kScheme.size()) return false;
  return std::ranges::all_of(url.substr(kScheme.size()), [](char c) {
    return is_letter_or_digit(c) || c == '.' || c == '_' || c == '-' || c == ':';
  });
}

bool valid_anon_key(std::string_view key) {
  return !key.empty() &&
         std::ranges::all_of(key, [](char c) { return is_letter_or_digit(c) || c == '.' || c == '_' || c == '-'; });
}

std::string base_url_refused(std::string_view where) {
  return "Kestrova does not use the backend address in " + std::string(where) +
         ": it must be https:// followed by a host name, with no path.";
}

std::string anon_key_refused(std::string_view where) {
  return "Kestrova does not use the backend key in " + std::string(where) +
         ": it may hold only letters, digits, '.', '_' and '-'.";
}

std::string file_refused(const std::filesystem::path& file, std::string_view why) {
  return "Kestrova does not use " + core::path_display(file) + ": " + std::string(why) + ".";
}

std::string member_where(std::string_view member, const std::filesystem::path& file) {
  return "\"" + std::string(member) + "\" of " + core::path_display(file);
}

// The members of backend.json; none when there is no file.
struct FileValues {
  std::optional<std::string> base_url;
  std::optional<std::string> anon_key;
};

Result<FileValues> read_backend_file(const std::filesystem::path& file) {
  auto info = core::file_status(file);
  if (!info) {
    if (info.error() == std::errc::no_such_file_or_directory) return FileValues{};
    return fail_with(file_refused(file, info.error().message()));
  }
  if ((info->mode & 044) != 0) {
    return fail_with(file_refused(file, "other users can read it; make it readable by you alone (chmod 600)"));
  }
  auto text = core::read_file(file);
  if (!text) return fail_with(file_refused(file, text.error().message()));
  auto value = core::parse_json(*text);
  if (!value) return fail_with(file_refused(file, "it is not JSON (" + value.error().display() + ")"));
  if (!value->is_object()) return fail_with(file_refused(file, "it holds no JSON object"));
  FileValues values;
  const std::pair<std::string_view, std::optional<std::string>*> members[] = {
      {kBaseUrlMember, &values.base_url}, {kAnonKeyMember, &values.anon_key}};
  for (const auto& [member, slot] : members) {
    const auto found = value->find(std::string(member));
    if (found == value->end()) continue;
    if (!found->is_string()) return fail_with(file_refused(file, "its \"" + std::string(member) + "\" is not text"));
    *slot = found->get<std::string>();
  }
  return values;
}

Result<BackendSettings> configured(BackendSettings settings) {
  if (settings.base_url.find(kPlaceholder) != std::string::npos) return fail_with(std::string(kBackendNotConfigured));
  return settings;
}

struct Overrides {
  std::mutex mutex;
  std::uint64_t next_id = 0;
  std::vector<std::pair<std::uint64_t, BackendSettings>> stack;
  std::optional<Result<BackendSettings>> loaded;
};

Overrides& overrides() {
  static Overrides instance;
  return instance;
}

}  // namespace

BackendSettings built_backend_settings() { return detail::build_backend_settings(); }

BackendSources program_backend_sources(const std::optional<std::filesystem::path>& config_folder) {
  BackendSources sources;
  sources.base_url = core::environment_setting(std::string(kBaseUrlVariable));
  sources.anon_key = core::environment_setting(std::string(kAnonKeyVariable));
  if (config_folder) sources.file = *config_folder / kBackendFileName;
  sources.built = built_backend_settings();
  return sources;
}

Result<BackendSettings> read_backend_settings(const BackendSources& sources) {
  FileValues file;
  if (sources.file && (!sources.base_url || !sources.anon_key)) {
    KR_TRY_ASSIGN(file, read_backend_file(*sources.file));
  }
  // Each setting with the name of the place it came from, for a refusal.
  const auto pick = [&](const std::optional<std::string>& from_environment, std::string_view variable,
                        const std::optional<std::string>& from_file, std::string_view member,
                        const std::string& built) -> std::pair<std::string, std::string> {
    if (from_environment) return {*from_environment, std::string(variable)};
    if (from_file) return {*from_file, member_where(member, *sources.file)};
    return {built, "the build setting " + std::string(variable)};
  };
  const auto [base_url, base_url_where] =
      pick(sources.base_url, kBaseUrlVariable, file.base_url, kBaseUrlMember, sources.built.base_url);
  const auto [anon_key, anon_key_where] =
      pick(sources.anon_key, kAnonKeyVariable, file.anon_key, kAnonKeyMember, sources.built.anon_key);
  if (!valid_base_url(base_url)) return fail_with(base_url_refused(base_url_where));
  if (!valid_anon_key(anon_key)) return fail_with(anon_key_refused(anon_key_where));
  return configured({base_url, anon_key});
}

Result<void> save_backend_file(const BackendSettings& settings, const std::filesystem::path& path) {
  if (!valid_base_url(settings.base_url)) return fail_with(base_url_refused(member_where(kBaseUrlMember, path)));
  if (!valid_anon_key(settings.anon_key)) return fail_with(anon_key_refused(member_where(kAnonKeyMember, path)));
  const std::filesystem::path folder = path.parent_path();
  if (!folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail_with(core::ProjectError::io(folder, error).display());
  }
  Json document = Json::object();
  document[std::string(kBaseUrlMember)] = settings.base_url;
  document[std::string(kAnonKeyMember)] = settings.anon_key;
  if (auto written = core::atomic_write(path, core::write_json_pretty(document), 0600); !written) {
    return fail_with(written.error().display());
  }
  return {};
}

const Result<BackendSettings>& load_program_backend_settings(
    const std::optional<std::filesystem::path>& config_folder) {
  auto& state = overrides();
  std::lock_guard lock(state.mutex);
  if (state.loaded) return *state.loaded;
  state.loaded = read_backend_settings(program_backend_sources(config_folder));
  if (*state.loaded) {
    log()->info("backend at {}", state.loaded->value().base_url);
  } else if (state.loaded->error().text() == kBackendNotConfigured) {
    log()->info("{}", state.loaded->error().text());
  } else {
    log()->error("{}", state.loaded->error().text());
  }
  return *state.loaded;
}

Result<BackendSettings> backend_settings() {
  {
    auto& state = overrides();
    std::lock_guard lock(state.mutex);
    if (!state.stack.empty()) return configured(state.stack.back().second);
    if (state.loaded) return *state.loaded;
  }
  return read_backend_settings(program_backend_sources(std::nullopt));
}

Result<void> backend_available() {
  auto settings = backend_settings();
  if (!settings) return fail(std::move(settings.error()));
  return {};
}

ScopedBackendSettings::ScopedBackendSettings(BackendSettings settings) {
  auto& state = overrides();
  std::lock_guard lock(state.mutex);
  id_ = state.next_id++;
  state.stack.emplace_back(id_, std::move(settings));
}

ScopedBackendSettings::~ScopedBackendSettings() {
  auto& state = overrides();
  std::lock_guard lock(state.mutex);
  std::erase_if(state.stack, [&](const auto& entry) { return entry.first == id_; });
}

}  // namespace kr::net
