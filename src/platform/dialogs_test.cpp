#include "platform/dialogs.hpp"

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/testing/fake_program.hpp"

namespace kr::platform {
namespace {

namespace fs = std::filesystem;

const FileDialog kVideoDialog{"", std::nullopt, {{"Video", {"mov", "mp4", "m4v"}}}};

// A stand-in dialog program that records its arguments, then answers with
// `answer` on its standard output and exits with `code`.
void fake_dialog(const test::TempFolder& temp, const std::string& name, const std::string& answer, int code) {
  test::write_fake_program(temp / "bin", name,
                           test::record_arguments_to(temp / "args") + "\nprintf '%s\\n' '" + answer +
                               "'\necho 'Gtk-WARNING: cannot open display' >&2\nexit " + std::to_string(code));
}

TEST(Dialogs, ZenityPicksAFolderStartingInsideTheStartFolder) {
  test::TempFolder temp;
  fake_dialog(temp, "zenity", "/home/me/My Projects/Trip.kestrova", 0);
  fake_dialog(temp, "kdialog", "/never", 0);
  test::ScopedEnv path("PATH", (temp / "bin").string());

  auto picked = system_dialogs().pick_folder({"Open a project", fs::path("/home/me/My Projects")});
  ASSERT_TRUE(picked) << picked.error().text();
  EXPECT_EQ(*picked, fs::path("/home/me/My Projects/Trip.kestrova"));
  EXPECT_EQ(test::wait_for_file(temp / "args"),
            "--file-selection\n--directory\n--title=Open a project\n--filename=/home/me/My Projects/\n");
}

TEST(Dialogs, ZenityFileFilterMatchesBothLetterCases) {
  test::TempFolder temp;
  fake_dialog(temp, "zenity", "/v/Clip.MP4", 0);
  test::ScopedEnv path("PATH", (temp / "bin").string());

  auto picked = system_dialogs().pick_file(kVideoDialog);
  ASSERT_TRUE(picked) << picked.error().text();
  EXPECT_EQ(*picked, fs::path("/v/Clip.MP4"));
  EXPECT_EQ(test::wait_for_file(temp / "args"),
            "--file-selection\n--file-filter=Video | *.mov *.MOV *.mp4 *.MP4 *.m4v *.M4V\n");
}

TEST(Dialogs, KdialogServesWhenZenityIsMissing) {
  test::TempFolder temp;
  fake_dialog(temp, "kdialog", "/v/a.mov", 0);
  test::ScopedEnv path("PATH", (temp / "bin").string());

  auto file = system_dialogs().pick_file({"Pick", fs::path("/v"), kVideoDialog.filters});
  ASSERT_TRUE(file) << file.error().text();
  EXPECT_EQ(*file, fs::path("/v/a.mov"));
  EXPECT_EQ(test::wait_for_file(temp / "args"),
            "--title\nPick\n--getopenfilename\n/v\nVideo (*.mov *.MOV *.mp4 *.MP4 *.m4v *.M4V)\n");

  fs::remove(temp / "args");
  auto folder = system_dialogs().pick_folder({});
  ASSERT_TRUE(folder);
  EXPECT_EQ(test::wait_for_file(temp / "args"), "--getexistingdirectory\n\n");
}

TEST(Dialogs, SaveDialogsStartOnTheNameAndAskBeforeReplacing) {
  const SaveFileDialog captions{"", fs::path("/p"), "Demo.srt", {{"SubRip", {"srt"}}, {"WebVTT", {"vtt"}}}};
  {
    test::TempFolder temp;
    fake_dialog(temp, "zenity", "/p/Demo.VTT", 0);
    test::ScopedEnv path("PATH", (temp / "bin").string());
    auto chosen = system_dialogs().save_file(captions);
    ASSERT_TRUE(chosen) << chosen.error().text();
    EXPECT_EQ(*chosen, fs::path("/p/Demo.VTT"));
    EXPECT_EQ(test::wait_for_file(temp / "args"),
              "--file-selection\n--save\n--confirm-overwrite\n--filename=/p/Demo.srt\n"
              "--file-filter=SubRip | *.srt *.SRT\n--file-filter=WebVTT | *.vtt *.VTT\n");
  }
  test::TempFolder temp;
  fake_dialog(temp, "kdialog", "/p/a.srt", 0);
  test::ScopedEnv path("PATH", (temp / "bin").string());
  SaveFileDialog unplaced = captions;
  unplaced.start_folder.reset();
  auto chosen = system_dialogs().save_file(unplaced);
  ASSERT_TRUE(chosen) << chosen.error().text();
  EXPECT_EQ(test::wait_for_file(temp / "args"),
            "--getsavefilename\nDemo.srt\nSubRip (*.srt *.SRT);;WebVTT (*.vtt *.VTT)\n");
}

TEST(Dialogs, CancelFailureAndNoDialogProgram) {
  struct Case {
    int code;
    std::string answer;
    bool ok;
    std::string error;
  };
  const Case cases[] = {
      {1, "", true, ""},  // cancelled
      {0, "", true, ""},  // closed without a choice
      {5, "", false, "The zenity dialog failed (exit code: 5: Gtk-WARNING: cannot open display)."},
  };
  for (const Case& c : cases) {
    test::TempFolder temp;
    fake_dialog(temp, "zenity", c.answer, c.code);
    test::ScopedEnv path("PATH", (temp / "bin").string());
    auto picked = system_dialogs().pick_folder({});
    SCOPED_TRACE(c.code);
    ASSERT_EQ(bool(picked), c.ok);
    if (c.ok) EXPECT_EQ(*picked, std::nullopt);
    else EXPECT_EQ(picked.error().text(), c.error);
  }

  test::TempFolder empty;
  test::ScopedEnv path("PATH", empty.path().string());
  auto none = system_dialogs().pick_file(kVideoDialog);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), kNoDialogProgram);
}

}  // namespace
}  // namespace kr::platform
