#include "app/work_files.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/file_text.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "media/chapters_metadata.hpp"
#include "media/writer.hpp"
#include "platform/paths.hpp"
#include "platform/testing/user_folders.hpp"
#include "project/package/import.hpp"
#include "update/update_download.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The names in `folder` that `pick` takes.
std::vector<std::string> names_in(const fs::path& folder, const std::function<bool(std::string_view)>& pick) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (pick(name)) names.push_back(name);
  }
  return names;
}

// Waits (at most ten seconds) until `done` holds.
bool wait_until(const std::function<bool()>& done) {
  for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return done();
}

// Whether a running process names `path` among its arguments.
bool process_names(const fs::path& path) {
  std::error_code error;
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    std::ifstream cmdline(it->path() / "cmdline");
    const std::string arguments((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    if (arguments.find(path.string()) != std::string::npos) return true;
  }
  return false;
}

void kill_child(pid_t child) {
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
}

// An import and an export, each in a child process killed with SIGKILL
// halfway, and a download cut short: the next start's sweep leaves none of
// their work files, and nothing else.
TEST(WorkFiles, KillsDuringAnImportAndAnExportLeaveNothingAfterTheNextStart) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  const fs::path tmp = temp.path() / "tmp";
  fs::create_directories(tmp);
  test::ScopedEnv tmpdir("TMPDIR", tmp.string());
  const fs::path projects = *platform::user_folders().projects;
  test::write_text(projects / "Kept.kestrova" / "project.json", "{}");
  test::write_text(projects / ".notes", "the user's own");

  // A package of many small files, so that its import is caught halfway.
  const fs::path source = temp.path() / "Source.kestrova";
  test::write_text(source / "project.json", "{}");
  for (int i = 0; i < 3000; ++i) test::write_text(source / "recording" / ("part-" + std::to_string(i)), "x");
  const pid_t importer = ::fork();
  ASSERT_GE(importer, 0);
  if (importer == 0) {
    project::ImportProgress progress;
    (void)project::import_package(source, projects, progress);
    std::_Exit(0);
  }
  const bool staged = wait_until([&] { return !names_in(projects, project::is_import_staging_name).empty(); });
  kill_child(importer);
  ASSERT_TRUE(staged);

  // An export with chapters that is still encoding when it is killed.
  const pid_t exporter = ::fork();
  ASSERT_GE(exporter, 0);
  if (exporter == 0) {
    media::WriterSettings settings{.chapters = {{0, "Intro"}}, .fps = 30, .width = 64, .height = 64};
    auto writer = media::video_writer_spawn(projects / "Demo.mp4", settings);
    if (!writer) std::_Exit(1);
    const std::vector<std::byte> frame(writer->frame_size(), std::byte{0x80});
    for (int i = 0; i < 5; ++i) (void)media::video_writer_push_frame(*writer, frame);
    while (true) ::pause();
  }
  const bool encoding = wait_until([&] {
    return !names_in(projects, media::is_partial_output_name).empty() &&
           !names_in(tmp, media::is_chapter_folder_name).empty();
  });
  kill_child(exporter);
  ASSERT_TRUE(encoding);
  // Its encoder, in a process group of its own, outlives it until its input
  // ends; its file is left once it is gone.
  const fs::path partial = projects / names_in(projects, media::is_partial_output_name).front();
  ASSERT_TRUE(wait_until([&] { return !process_names(partial); }));

  const fs::path update = *update::update_work_folder();
  test::write_text(update::partial_download_path(update / "kestrova_amd64.deb"), "cut short");
  test::write_text(update / "kestrova_amd64.deb", "a whole download");

  // The next start.
  std::this_thread::sleep_for(20ms);
  const auto started = std::chrono::system_clock::now();
  EXPECT_EQ(sweep_stale_work_files(work_file_folders(), started), 4u);
  const auto everything = [](std::string_view) { return true; };
  std::vector<std::string> left = names_in(projects, everything);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".notes", "Kept.kestrova"}));
  EXPECT_TRUE(names_in(tmp, media::is_chapter_folder_name).empty());
  EXPECT_EQ(names_in(update, everything), std::vector<std::string>{"kestrova_amd64.deb"});

  // Work begun after the start stays.
  std::this_thread::sleep_for(50ms);
  test::write_text(projects / ".import-Ab3dE5gH9k" / "project.json", "{}");
  test::write_text(projects / ".Demo.partial-Ab3dE5.mp4", "encoding");
  EXPECT_EQ(sweep_stale_work_files(work_file_folders(), started), 0u);
  EXPECT_EQ(names_in(projects, everything).size(), 4u);
}

TEST(WorkFiles, NamesOfTheOwners) {
  for (const char* name : {".import-Ab3dE5gH9k", ".import-0123456789"}) EXPECT_TRUE(project::is_import_staging_name(name));
  for (const char* name : {".import-Ab3dE5gH9", ".import-Ab3dE5gH9k.tmp", "import-Ab3dE5gH9k", ".import-Ab3dE5gH9!"})
    EXPECT_FALSE(project::is_import_staging_name(name)) << name;
  for (const char* name : {".Demo.partial-Ab3dE5.mp4", ".my.video.partial-000000.webm", ".clip.partial-aBcDeF"})
    EXPECT_TRUE(media::is_partial_output_name(name)) << name;
  for (const char* name : {"Demo.partial-Ab3dE5.mp4", ".Demo.partial-Ab3d.mp4", ".Demo.partial-Ab3dE5.mp4.bak",
                           ".Demo.partial-Ab3dE!.mp4", ".Demo.mp4"})
    EXPECT_FALSE(media::is_partial_output_name(name)) << name;
  EXPECT_TRUE(media::is_chapter_folder_name("kr-chapters-a1B2c3"));
  for (const char* name : {"kr-chapters-a1B2c", "kr-chapters-a1B2c3d", "kr-chapters-a1B2c.", "kr-chapter-a1B2c3"})
    EXPECT_FALSE(media::is_chapter_folder_name(name)) << name;
}

// Another running Kestrova's work (an export reading its chapter folder
// for as long as it runs) is not a killed job's: the start's sweep takes
// only work files untouched for a day.
TEST(WorkFiles, TheStartLeavesWorkTouchedWithinADay) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  const fs::path tmp = temp.path() / "tmp";
  test::ScopedEnv tmpdir("TMPDIR", tmp.string());
  test::write_text(tmp / "kr-chapters-Ab3dE5" / "chapters.txt", ";FFMETADATA1");
  test::write_text(tmp / "kr-chapters-Zy9xW8" / "chapters.txt", ";FFMETADATA1");
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(tmp / "kr-chapters-Ab3dE5", now - 1h);
  fs::last_write_time(tmp / "kr-chapters-Zy9xW8", now - kWorkFileStaleAfter - 1h);

  EXPECT_EQ(sweep_stale_work_files(work_file_folders(), std::chrono::system_clock::now() - kWorkFileStaleAfter), 1u);
  EXPECT_EQ(names_in(tmp, media::is_chapter_folder_name), std::vector<std::string>{"kr-chapters-Ab3dE5"});
}

}  // namespace
}  // namespace kr::app
