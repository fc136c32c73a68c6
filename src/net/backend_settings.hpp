#pragma once
// Where the vendor backend is and the key its requests carry. Each of the two
// settings is taken from the first place that holds it:
//
//   setting        environment           backend.json   the build (CMake cache)
//   base address   KR_BACKEND_BASE_URL   "base_url"     KR_BACKEND_BASE_URL
//   key            KR_BACKEND_ANON_KEY   "anon_key"     KR_BACKEND_ANON_KEY
//
// An environment variable that is set but empty counts as unset.
// "backend.json" lives in the program's config folder and is one JSON object
// whose members "base_url" and "anon_key" (either or both) are strings; other
// members are skipped:
//   {
//     "base_url": "https://backend.example.com",
//     "anon_key": "<the backend's anonymous key>"
//   }
//
// Rules, checked where a value is taken:
// - the base address is "https://" and a host (letters, digits, '.', '-',
//   '_', and ':' before a port), nothing else: no path, no trailing slash;
// - the key holds only letters, digits, '.', '_' and '-';
// - the file is read only when the environment leaves a setting to it, and
//   is refused while its group or other users may read it.
// A refused value or file is not passed over for the next place: there is
// then no backend, and the refusal's sentence, which names the setting or the
// file, says why. With the build's placeholder address ("SUPABASE_PROJECT_REF"
// in it) there is no backend either (`kBackendNotConfigured`).
//
// The key is a secret of the installation: no sentence or log line made here
// holds it, and `save_backend_file` writes it readable by its owner alone.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace kr::net {

// Where the backend is and the key every request of every user carries (an
// anonymous project key, not a user credential).
struct BackendSettings {
  std::string base_url;  // scheme and host, no trailing slash
  std::string anon_key;
};

// The name of the settings file in the config folder.
inline constexpr std::string_view kBackendFileName = "backend.json";

// Why there is no backend when nothing names one.
inline constexpr std::string_view kBackendNotConfigured =
    "No Kestrova backend is configured; set KR_BACKEND_BASE_URL and KR_BACKEND_ANON_KEY, or write them into "
    "backend.json in Kestrova's config folder.";

// The values the program was built with (by default the placeholders).
BackendSettings built_backend_settings();

// What the settings are read from.
struct BackendSources {
  std::optional<std::string> base_url;  // KR_BACKEND_BASE_URL; none when unset
  std::optional<std::string> anon_key;  // KR_BACKEND_ANON_KEY; none when unset
  std::optional<std::filesystem::path> file;  // backend.json; none without a config folder
  BackendSettings built;
};

// The program's sources now: the two environment variables, `kBackendFileName`
// in `config_folder` and the build's values.
BackendSources program_backend_sources(const std::optional<std::filesystem::path>& config_folder);

// The settings from `sources` by the rules above, or the sentence why there
// is no backend.
Result<BackendSettings> read_backend_settings(const BackendSources& sources);

// Writes `settings` as backend.json at `path` (pretty JSON, both members),
// readable and writable by its owner alone, creating the missing folders
// above it, through a temporary file renamed over the old one. Values the
// rules refuse are not written (the sentence names the member).
Result<void> save_backend_file(const BackendSettings& settings, const std::filesystem::path& path);

// Reads the program's settings (`program_backend_sources(config_folder)`)
// and keeps them for the rest of the process: the program's start calls it
// once, before anything reaches the backend. A refusal is logged as an error,
// a missing backend at info level (target "kr_net::backend"). Only the first
// call reads; later ones return what it kept.
const Result<BackendSettings>& load_program_backend_settings(
    const std::optional<std::filesystem::path>& config_folder);

// The settings in force: those of the innermost living ScopedBackendSettings;
// else those `load_program_backend_settings` kept; else (a process that
// never loaded them: tests, tools) the environment over the build's values,
// without a file. The error is the sentence why there is no backend.
Result<BackendSettings> backend_settings();

// What a feature that needs the backend asks before it offers or starts
// anything: success while `backend_settings` has a value, else its sentence,
// for the place that offers the feature to show. Any thread.
Result<void> backend_available();

// Replaces the process's backend settings while it lives (tests point the
// program at a loopback server this way; the placeholder address makes it
// "not configured"); nests, the newest wins.
class ScopedBackendSettings {
 public:
  explicit ScopedBackendSettings(BackendSettings settings);
  ~ScopedBackendSettings();
  ScopedBackendSettings(const ScopedBackendSettings&) = delete;
  ScopedBackendSettings& operator=(const ScopedBackendSettings&) = delete;

 private:
  std::uint64_t id_;
};

}  // namespace kr::net
