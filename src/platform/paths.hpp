#pragma once
// The per-user folders of the program: the one table every feature asks
// where its files live.
//
// On Linux the table follows the XDG base-directory rules:
//
//   config          $XDG_CONFIG_HOME/kestrova         prefs.json, agent.json, backend.json
//   data            $XDG_DATA_HOME/kestrova
//   cache           $XDG_CACHE_HOME/kestrova
//   recordings      data/Recordings
//   models          data/models                       speech model files
//   music library   data/music-library.json, data/music-favorites
//   own voices      data/my-voice-local
//   projects        $HOME/Documents/Kestrova Projects
//   presets         $HOME/Documents/Kestrova Presets
//
// An XDG variable that is unset, empty or not an absolute path is ignored and
// its default under HOME is used instead ($HOME/.config, $HOME/.local/share,
// $HOME/.cache). Without a HOME (unset or empty) a folder that needs it is
// absent, and each feature decides what it does then. The program itself
// never runs so while the user has a home in the passwd database: `main`
// first fills HOME from it (`fill_home_from_passwd`).
//
// The table is computed from the environment at every call and creates
// nothing: callers create the folders they write into.

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/result.hpp"

namespace kr::platform {

struct UserFolders {
  // The user's own base folders, shared with other programs.
  std::optional<std::filesystem::path> home;
  std::optional<std::filesystem::path> config_home;  // $XDG_CONFIG_HOME
  std::optional<std::filesystem::path> data_home;    // $XDG_DATA_HOME
  std::optional<std::filesystem::path> cache_home;   // $XDG_CACHE_HOME
  std::optional<std::filesystem::path> documents;    // $HOME/Documents

  // The program's folders inside them.
  std::optional<std::filesystem::path> config;
  std::optional<std::filesystem::path> data;
  std::optional<std::filesystem::path> cache;
  std::optional<std::filesystem::path> recordings;
  std::optional<std::filesystem::path> models;
  std::optional<std::filesystem::path> music_library_file;
  std::optional<std::filesystem::path> music_favorites;
  std::optional<std::filesystem::path> own_voices;
  std::optional<std::filesystem::path> projects;
  std::optional<std::filesystem::path> presets;
};

// The table for the current environment (HOME and the XDG variables as they
// are at this call). Creates no folder. Tests point it at a temporary folder
// with `kr::test::ScopedUserFolders` (platform/testing/user_folders.hpp).
UserFolders user_folders();

// The home folder of this process's user in the passwd database
// (getpwuid_r), when it is an absolute path; nothing otherwise. Tests put
// another in its place with `kr::test::ScopedPasswdHome`
// (platform/testing/user_folders.hpp).
std::optional<std::filesystem::path> passwd_home_folder();

// When HOME is unset or empty, sets it to `passwd_home_folder()`, so that
// every part of the program (and every child it starts) finds the user's
// data where it always is: recordings to recover, projects, settings. A
// program started by a service or with an emptied environment then behaves
// as from the user's shell. True when HOME was set. Changes the process's
// environment: call it first thing in `main`, before any thread starts.
bool fill_home_from_passwd();

// For tests only: makes `passwd_home_folder` answer `home` (nothing for
// "no entry") until `clear_passwd_home_for_testing`. Not thread-safe against
// a concurrent `user_folders`.
void set_passwd_home_for_testing(std::optional<std::filesystem::path> home);
void clear_passwd_home_for_testing();

// What stands in for a per-user folder that cannot be named (no HOME): a
// folder of this process alone in the system's temporary folder (/tmp when
// that cannot be named), "kestrova-<purpose>-XXXXXX" with six random letters
// or digits, made with mode 0700 under a name nobody held, so that no other
// user can have made it first, predict it or reach into it. Made at the
// first call for `purpose` and the same for the rest of the process's life
// (a new one only when the temporary folder changes or the old one is
// gone), held all that time (core/work_file_hold.hpp). Errors: the system's
// error.
Result<std::filesystem::path, std::error_code> stand_in_folder(std::string_view purpose);

// Whether `name` is that of a `stand_in_folder` for `purpose`.
bool is_stand_in_folder_name(std::string_view name, std::string_view purpose);

}  // namespace kr::platform
