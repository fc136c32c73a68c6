#pragma once
// The user's preferences: `prefs.json` in the configuration folder, with the
// recently opened projects, the appearance, and the daily update check.
//
// The application reads the file once at start and keeps the one copy; every
// change is written back at once by `save_prefs`. Reading never fails: a file
// that does not read gives what of it can be read key by key (the defaults
// for the rest), is copied beside itself as "prefs.json.bad-<UTC time>" (the
// last kKeptUnreadablePrefs such copies are kept) and stays on disk until a
// change the user makes is saved; saving never reports to the user (a
// failure is a logged warning).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/result.hpp"

namespace kr::app {

// The theme the user chose, written as its name.
enum class Appearance : std::uint8_t { Kestrova, KestrovaLight, System, Light, Dark, OsakaJade };

// "kestrova", "kestrova-light", "system", "light", "dark", "osaka-jade".
std::string_view appearance_name(Appearance appearance);

// The recent list never grows past this many projects.
inline constexpr std::size_t kRecentProjectsLimit = 12;

// How many copies of unreadable preference files are kept, the newest.
inline constexpr std::size_t kKeptUnreadablePrefs = 3;

struct Prefs {
  // Project packages opened recently, most recent first.
  std::vector<std::filesystem::path> recent;
  Appearance appearance = Appearance::Kestrova;
  // Look for a new version once a day at start.
  bool check_updates = true;
  // Whole seconds since 1970-01-01 00:00 UTC of the last update check.
  std::optional<std::uint64_t> last_update_check;
  // Not stored: set by `load_prefs` when prefs.json is there but did not
  // read whole. While it is set (for the rest of the run), saves the user did
  // not ask for (`save_prefs_unasked`) write nothing.
  bool unreadable_file = false;

  friend bool operator==(const Prefs&, const Prefs&) = default;
};

// Reads the file's text. `recent` is required; the other keys default
// (appearance "kestrova", update checks on, no last check); keys of no
// meaning here are skipped. A key given twice, a value of the wrong type, an
// appearance of another name or letter case, a negative or fractional time and
// anything but white space after the object fail with the reader's error.
Result<Prefs, core::JsonError> parse_prefs(std::string_view text);

// What can be read of a file that `parse_prefs` refuses: the members of its
// object in order, each known key whose value reads taken (the first of a
// key given twice), each other one left at its default, until the first
// fault in the text's syntax (nothing after it is read; a text that is no
// object gives the defaults).
Prefs salvage_prefs(std::string_view text);

// The file's text: the keys in the order above, two spaces of indentation,
// one recent path per line, `null` for no last check, no line break at the
// end. A recent path that is not valid UTF-8 cannot be written as JSON: it is
// left out (and logged), so that it never blocks saving the rest.
std::string prefs_file_text(const Prefs& prefs);

// `prefs.json` in the per-user configuration folder; nullopt when there is no
// such folder (no HOME).
std::optional<std::filesystem::path> prefs_path();

// The preferences from `prefs_path()`; the defaults when there is no file or
// it cannot be read. A file that does not parse (ill-formed UTF-8 included)
// gives `salvage_prefs` of it with `unreadable_file` set, and is copied to
// "prefs.json.bad-<YYYYMMDDThhmmssZ>" beside it first, unless one of the
// copies there holds the same bytes already; then only the newest
// kKeptUnreadablePrefs copies are kept (by name). Failures are logged.
Prefs load_prefs();

// Writes `prefs` over the file (a temporary file renamed over it, so a crash
// leaves the old file or the new one), creating the folder first: a change the
// user made. Without a configuration folder nothing happens; failures are
// logged warnings.
void save_prefs(const Prefs& prefs);

// A save the user did not ask for (the time of the daily update check):
// `save_prefs`, except while `unreadable_file` is set, when the file on disk
// is left as it is.
void save_prefs_unasked(const Prefs& prefs);

// True when two paths name the same project: compared component by
// component, so repeated and trailing separators and "." components do not
// matter; letter case does.
bool same_project_path(const std::filesystem::path& a, const std::filesystem::path& b);

// Moves `package` to the front of the recent list (adding it when it is not
// listed), keeps the first `kRecentProjectsLimit` entries, and saves.
void note_recent_project(Prefs& prefs, const std::filesystem::path& package);

// Removes every entry naming `package` and saves, also when none did.
void forget_recent_project(Prefs& prefs, const std::filesystem::path& package);

}  // namespace kr::app
