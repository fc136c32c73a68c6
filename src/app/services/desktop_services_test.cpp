#include "app/services/recordings_folder.hpp"
#include "app/services/shell_open.hpp"
#include "app/services/trash.hpp"
#include "app/services/notifications.hpp"
#include "app/services/file_pickers.hpp"
#include "app/services/file_kinds.hpp"
#include "app/services/clock.hpp"
#include "app/services/update_schedule.hpp"
#include "app/services/command_line.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/fake/dialogs.hpp"
#include "platform/fake/notifications.hpp"
#include "platform/fake/shell_open.hpp"
#include "platform/fake/trash.hpp"
#include "platform/paths.hpp"
#include "platform/testing/user_folders.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::read_text;
using test::write_text;

TEST(ShellServices, RecordingsFolder) {
  test::TempFolder temp;
  {
    test::ScopedUserFolders folders(temp.path());
    EXPECT_EQ(recordings_dir(), temp / "data/kestrova/Recordings");
  }
  test::ScopedEnv home("HOME", std::nullopt), data("XDG_DATA_HOME", std::nullopt);
  test::ScopedEnv tmp("TMPDIR", temp.path().string());
  // Without a home: a private folder of this process, never a fixed name in
  // the shared temporary folder.
  const fs::path recordings = recordings_dir();
  EXPECT_EQ(recordings.parent_path(), temp.path());
  EXPECT_TRUE(platform::is_stand_in_folder_name(recordings.filename().string(), "recordings")) << recordings;
  EXPECT_EQ(fs::status(recordings).permissions(), fs::perms::owner_all);
  EXPECT_EQ(recordings_dir(), recordings);
  EXPECT_FALSE(fs::exists(temp / "kestrova-recordings"));
}

TEST(ShellServices, Extensions) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/a/b.WAV", "WAV"}, {"a.b.c", "c"},     {"/a/x.kestrova/", "kestrova"}, {"x.", ""},
      {".wav", std::nullopt}, {"..", std::nullopt}, {"/", std::nullopt},     {"/a/noext", std::nullopt},
      {"", std::nullopt},    {"/a/.b.mp3", "mp3"}, {"dir.d/file", std::nullopt},
  };
  for (const auto& [path, extension] : cases) EXPECT_EQ(path_extension(path), extension) << path;
}

TEST(ShellServices, AudioFiles) {
  for (const char* yes : {"a.wav", "A.WAV", "/x/y.Mp3", "b.m4a", "c.aac", "d.ogg", "e.aif", "f.caf", "g.flac",
                          "h.aiff", "/missing/too.flac"})
    EXPECT_TRUE(is_audio_file(yes)) << yes;
  for (const char* no : {"a.wav.txt", ".wav", "wav", "a.mp4", "a.wave", "a.", "/a/b.wav/.."})
    EXPECT_FALSE(is_audio_file(no)) << no;
}

TEST(ShellServices, OpenablePaths) {
  test::TempFolder temp;
  write_text(temp / "clip.mov", "");
  write_text(temp / "clip.M4V", "");
  write_text(temp / "notes.txt", "");
  fs::create_directories(temp / "folder.mp4");
  fs::create_directories(temp / "Display 2026-12-27 04.40.00");
  write_text(temp / "Display 2026-12-27 04.40.00" / "metadata.json", "{}");
  for (const fs::path& yes : {temp / "clip.mov", temp / "clip.M4V", fs::path("/nowhere/Trip.KESTROVA"),
                              fs::path("/nowhere/Trip.RuzadeVoridi"), fs::path("Trip.kestrova"),
                              temp / "Display 2026-12-27 04.40.00"})
    EXPECT_TRUE(is_openable_path(yes)) << yes;
  for (const fs::path& no : {temp / "notes.txt", temp / "missing.mov", temp / "folder.mp4", fs::path(".kestrova"),
                             fs::path("/nowhere/kestrova"), temp.path()})
    EXPECT_FALSE(is_openable_path(no)) << no;
}

TEST(ShellServices, DailyUpdateRule) {
  const std::uint64_t now = 1'700'000'000;
  struct Case {
    bool check_updates;
    std::optional<std::uint64_t> last;
    bool fake_version;
    bool due;
  };
  const Case cases[] = {
      {true, std::nullopt, false, true},       // never checked
      {true, now - 86'399, false, false},      // less than a day
      {true, now - 86'400, false, true},       // a day
      {true, now - 86'399, true, true},        // a fake version always checks
      {true, now + 5'000, false, false},       // clock set back: counts as just now
      {true, now + 5'000, true, true},
      {false, std::nullopt, true, false},      // off wins over everything
      {false, now - 10 * 86'400, false, false},
  };
  for (const Case& c : cases) {
    Prefs prefs;
    prefs.check_updates = c.check_updates;
    prefs.last_update_check = c.last;
    EXPECT_EQ(update_check_due(prefs, now, c.fake_version), c.due)
        << c.check_updates << " " << (c.last ? *c.last : 0) << " " << c.fake_version;
  }
}

TEST(ShellServices, ClaimingTheDailyCheckStoresItsTime) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  const fs::path file = temp / "config/kestrova/prefs.json";
  {
    test::ScopedEnv fake("KR_FAKE_VERSION", "");
    Prefs off;
    off.check_updates = false;
    EXPECT_FALSE(claim_daily_update_check(off));
    EXPECT_FALSE(fs::exists(file));  // not rewritten
  }
  test::ScopedEnv fake("KR_FAKE_VERSION", std::nullopt);
  Prefs prefs;
  const std::uint64_t before = unix_seconds_now();
  ASSERT_TRUE(claim_daily_update_check(prefs));
  ASSERT_TRUE(prefs.last_update_check);
  EXPECT_GE(*prefs.last_update_check, before);
  EXPECT_LE(*prefs.last_update_check, unix_seconds_now());
  EXPECT_EQ(read_text(file), prefs_file_text(prefs));
  // The same day again: nothing happens.
  EXPECT_FALSE(claim_daily_update_check(prefs));
}

TEST(ShellServices, CommandLine) {
  test::TempFolder temp;
  fs::create_directories(temp / "Any folder");
  fs::create_directory_symlink(temp / "Any folder", temp / "link");
  write_text(temp / "Clip.MP4", "");
  for (const char* name : {"Clip.txt", "Clip.KESTROVA", "Clip."}) write_text(temp / name, "");
  const std::string program = "kestrova";
  struct Case {
    fs::path argument;
    bool opened;
  };
  const Case cases[] = {
      {temp / "Any folder", true},
      {temp / "link", false},  // a link to a folder does not count
      {temp / "Clip.MP4", true},
      {temp / "Missing.MP4", true},  // says that it does not exist
      {temp / "x.kestrova", true},   // need not exist
      {temp / "x.ruzadevoridi", true},
      {temp / "Clip.txt", false},  // there, but nothing to open
      {temp / "Clip.KESTROVA", false},
      {temp / "Clip.", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const std::string argument = c.argument.string();
    const char* argv[] = {program.c_str(), argument.c_str(), "/ignored/second.kestrova"};
    auto open = command_line_open_path(argv);
    EXPECT_EQ(open.has_value(), c.opened) << argument;
    if (open) {
      EXPECT_EQ(*open, c.argument);
    }
  }
  const char* only_program[] = {"kestrova"};
  EXPECT_EQ(command_line_open_path(only_program), std::nullopt);
}

TEST(ShellServices, TrashPackageMovesItThenForgetsIt) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  const fs::path package = temp / "home/Documents/Kestrova Projects/Trip.kestrova";
  write_text(package / "project.json", "{}");
  Prefs prefs;
  note_recent_project(prefs, "/p/other.kestrova");
  note_recent_project(prefs, package);

  auto trashed = trash_package(prefs, package);
  ASSERT_TRUE(trashed) << trashed.error().text();
  EXPECT_FALSE(fs::exists(package));
  EXPECT_EQ(read_text(temp / "data/Trash/files/Trip.kestrova/project.json"), "{}");
  // The record says where it came from, so the file manager can put it back.
  EXPECT_NE(read_text(temp / "data/Trash/info/Trip.kestrova.trashinfo")
                .find("\nPath=" + (temp / "home/Documents/Kestrova%20Projects/Trip.kestrova").string() + "\n"),
            std::string::npos);
  EXPECT_EQ(prefs.recent, std::vector<fs::path>{"/p/other.kestrova"});
  EXPECT_EQ(load_prefs().recent, std::vector<fs::path>{"/p/other.kestrova"});
}

TEST(ShellServices, TrashPackageRetriesAndForgetsOnlyOnSuccess) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  Prefs prefs;
  note_recent_project(prefs, "/p/busy.kestrova");

  platform::FakeTrash trash;
  trash.failures_left = 3;
  ASSERT_TRUE(trash_package(prefs, "/p/busy.kestrova", trash));
  EXPECT_EQ(trash.requests.size(), 4u);
  EXPECT_TRUE(prefs.recent.empty());

  note_recent_project(prefs, "/p/busy.kestrova");
  platform::FakeTrash stuck;
  stuck.failures_left = 1000;
  const auto start = std::chrono::steady_clock::now();
  auto failed = trash_package(prefs, "/p/busy.kestrova", stuck);
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "cannot move to the Trash (Device or resource busy for /p/busy.kestrova)");
  EXPECT_EQ(stuck.requests.size(), 30u);
  EXPECT_GE(waited, 2900ms);
  EXPECT_EQ(prefs.recent, std::vector<fs::path>{"/p/busy.kestrova"});
  EXPECT_EQ(load_prefs().recent, std::vector<fs::path>{"/p/busy.kestrova"});
}

TEST(ShellServices, MoveToRecycleBinMakesThePathAbsolute) {
  platform::FakeTrash trash;
  ASSERT_TRUE(move_to_recycle_bin("Trip.kestrova", trash));
  ASSERT_EQ(trash.requests.size(), 1u);
  EXPECT_EQ(trash.requests[0], fs::current_path() / "Trip.kestrova");
}

TEST(ShellServices, PickProjectFolderFindsThePackageAroundThePick) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  const fs::path projects = temp / "home/Documents/Kestrova Projects";
  platform::FakeDialogs dialogs;
  dialogs.answers.push_back(fs::path("/p/Trip.kestrova/recording"));
  dialogs.answers.push_back(fs::path("/p/Old.ruzadevoridi/data/sub"));
  dialogs.answers.push_back(fs::path("/p/Trip.KESTROVA/recording"));  // the extension must match exactly
  dialogs.answers.push_back(std::nullopt);
  dialogs.answers.push_back(fail_with(std::string(platform::kNoDialogProgram)));

  EXPECT_EQ(pick_project_folder(dialogs), fs::path("/p/Trip.kestrova"));
  ASSERT_EQ(dialogs.folder_dialogs.size(), 1u);
  EXPECT_EQ(dialogs.folder_dialogs[0].title, "Open a Kestrova or Ruzadevoridi project");
  EXPECT_EQ(dialogs.folder_dialogs[0].start_folder, std::nullopt);  // no projects folder yet

  fs::create_directories(projects);
  EXPECT_EQ(pick_project_folder(dialogs), fs::path("/p/Old.ruzadevoridi"));
  EXPECT_EQ(dialogs.folder_dialogs[1].start_folder, projects);
  EXPECT_EQ(pick_project_folder(dialogs), fs::path("/p/Trip.KESTROVA/recording"));
  EXPECT_EQ(pick_project_folder(dialogs), std::nullopt);  // cancelled
  auto none = pick_project_folder(dialogs);
  ASSERT_FALSE(none) << "no dialog program says so";
  EXPECT_EQ(none.error().text(), platform::kNoDialogProgram);
}

TEST(ShellServices, PickVideoFile) {
  platform::FakeDialogs dialogs;
  dialogs.answers.push_back(fs::path("/v/clip.mov"));
  EXPECT_EQ(pick_video_file(dialogs), fs::path("/v/clip.mov"));
  ASSERT_EQ(dialogs.file_dialogs.size(), 1u);
  const platform::FileDialog& dialog = dialogs.file_dialogs[0];
  EXPECT_EQ(dialog.title, "");
  EXPECT_EQ(dialog.start_folder, std::nullopt);
  ASSERT_EQ(dialog.filters.size(), 1u);
  EXPECT_EQ(dialog.filters[0].name, "Video");
  EXPECT_EQ(dialog.filters[0].extensions, (std::vector<std::string>{"mov", "mp4", "m4v"}));
  EXPECT_EQ(pick_video_file(dialogs), std::nullopt);
}

TEST(ShellServices, NotificationsAndShellOpenPassTextsOnAndSwallowFailures) {
  platform::FakeNotifier notifier;
  show_system_notification("Exported", "Saved “Tom's trip” & shared", notifier);
  notifier.failure = "There is no session bus to show the notification on.";
  show_system_notification("Second", "b", notifier);
  ASSERT_EQ(notifier.shown.size(), 2u);
  EXPECT_EQ(notifier.shown[0], (platform::FakeNotifier::Shown{"Exported", "Saved “Tom's trip” & shared"}));

  platform::FakeShellOpener opener;
  opener.failure = "Cannot open “x”: xdg-open is not installed.";
  open_with_shell("https://example.com/release", opener);
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://example.com/release"});
}

}  // namespace
}  // namespace kr::app
