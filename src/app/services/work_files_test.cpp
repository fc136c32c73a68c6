#include "app/services/work_files.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/file_text.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "core/work_file_hold.hpp"
#include "media/chapters_metadata.hpp"
#include "media/reader.hpp"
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

// Waits (at most the overall limit) until `done` holds.
bool wait_until(const std::function<bool()>& done) {
  for (auto until = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit; std::chrono::steady_clock::now() < until;) {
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

// What a running instance does in a child process: this test binary run
// again for `WorkFilesHelper.ActsAsARunningInstance` (a fork alone would
// share this process's child starter, whose thread the fork has not got).
// The role and its paths go through the environment; the child says on the
// pipe named there whether its role began, then waits to be killed. Killed
// when the value goes at the latest, so that a failed test leaves no process
// behind.
class RunningChild {
 public:
  RunningChild(const std::string& role, const std::vector<std::string>& paths) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
    variables.push_back("KR_WORK_FILES_ROLE=" + role);
    variables.push_back("KR_WORK_FILES_READY_FD=" + std::to_string(ready[1]));
    for (std::size_t i = 0; i < paths.size(); ++i)
      variables.push_back("KR_WORK_FILES_PATH" + std::to_string(i) + "=" + paths[i]);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=WorkFilesHelper.ActsAsARunningInstance";
    std::string program = "/proc/self/exe";
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::execve(program.c_str(), argv, envp.data());
      std::_Exit(127);
    }
    ::close(ready[1]);
    char done = 0;
    started_ = pid_ > 0 && ::read(ready[0], &done, 1) == 1 && done == '1';
    ::close(ready[0]);
  }
  ~RunningChild() { kill(); }
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  // Whether the role began in the child.
  bool started() const { return started_; }
  void kill() {
    if (pid_ > 0) kill_child(std::exchange(pid_, -1));
  }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
};

// The child's side of RunningChild; skipped when run on its own.
TEST(WorkFilesHelper, ActsAsARunningInstance) {
  const char* role = std::getenv("KR_WORK_FILES_ROLE");
  const char* ready = std::getenv("KR_WORK_FILES_READY_FD");
  if (!role || !ready) GTEST_SKIP() << "the side of a child process";
  const auto path = [](int n) { return fs::path(std::getenv(("KR_WORK_FILES_PATH" + std::to_string(n)).c_str())); };
  const int ready_fd = std::atoi(ready);
  const auto say = [ready_fd](bool began) {
    const char done = began ? '1' : '0';
    (void)::write(ready_fd, &done, 1);
    ::close(ready_fd);
  };
  const std::string_view what = role;
  // What each role holds stays alive until the process is killed.
  std::optional<media::VideoWriter> writer;
  std::optional<media::PlaylistStart> seek;
  std::optional<std::pair<fs::path, core::WorkFileHold>> scratch;
  if (what == "import") {
    say(true);
    project::ImportProgress progress;
    (void)project::import_package(path(0), path(1), progress);
  } else if (what == "export") {
    media::WriterSettings settings{.chapters = {{0, "Intro"}}, .fps = 30, .width = 64, .height = 64};
    auto spawned = media::video_writer_spawn(path(0), settings);
    if (spawned) {
      writer.emplace(std::move(*spawned));
      const std::vector<std::byte> frame(writer->frame_size(), std::byte{0x80});
      for (int i = 0; i < 5; ++i) (void)media::video_writer_push_frame(*writer, frame);
    }
    say(writer.has_value());
  } else if (what == "preview") {
    seek.emplace(media::fmp4_playlist_start(path(0), 3000));
    say(seek->cut.has_value());
  } else if (what == "seek-folder") {
    auto made = core::make_held_work_folder(path(0), "kr-seek");
    if (made) scratch.emplace(std::move(*made));
    say(scratch.has_value());
  } else if (what == "stand-ins") {
    auto audio = platform::stand_in_folder("audio");
    auto again = platform::stand_in_folder("audio");
    auto recordings = platform::stand_in_folder("recordings");
    say(audio && again && *audio == *again && recordings);
  } else {
    say(false);
  }
  while (true) ::pause();
}

// An import, an export and a preview's seek, each in a child process killed
// with SIGKILL halfway, and a download cut short: the next start's sweep,
// right after the kills, leaves none of their work files, and nothing else.
TEST(WorkFiles, KillsDuringAnImportAnExportAndAPreviewLeaveNothingAfterTheNextStart) {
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
  {
    RunningChild importer("import", {source.string(), projects.string()});
    ASSERT_TRUE(importer.started());
    ASSERT_TRUE(wait_until([&] { return !names_in(projects, project::is_import_staging_name).empty(); }));
  }

  // An export with chapters that is still encoding when it is killed.
  {
    RunningChild exporter("export", {(projects / "Demo.mp4").string()});
    ASSERT_TRUE(exporter.started());
    ASSERT_TRUE(wait_until([&] {
      return !names_in(projects, media::is_partial_output_name).empty() &&
             !names_in(tmp, media::is_chapter_folder_name).empty();
    }));
  }
  // Its encoder, in a process group of its own, outlives it until its input
  // ends; its file is left once it is gone.
  const fs::path partial = projects / names_in(projects, media::is_partial_output_name).front();
  ASSERT_TRUE(wait_until([&] { return !process_names(partial); }));

  // A preview seeking into a recording's playlist when it is killed.
  const fs::path playlist = temp.path() / "recording" / "display.m3u8";
  test::write_text(playlist,
                   "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:2\n#EXT-X-MAP:URI=\"init.mp4\"\n"
                   "#EXTINF:2.0,\nsegment-0.m4s\n#EXTINF:2.0,\nsegment-1.m4s\n#EXT-X-ENDLIST\n");
  {
    RunningChild previewer("preview", {playlist.string()});
    ASSERT_TRUE(previewer.started());
    ASSERT_FALSE(names_in(tmp, media::is_scratch_folder_name).empty());
  }

  const fs::path update = *update::update_work_folder();
  test::write_text(update::partial_download_path(update / "kestrova_amd64.deb"), "cut short");
  test::write_text(update / "kestrova_amd64.deb", "a whole download");

  // The next start.
  EXPECT_EQ(sweep_work_files(work_file_folders()), 5u);
  const auto everything = [](std::string_view) { return true; };
  std::vector<std::string> left = names_in(projects, everything);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".notes", "Kept.kestrova"}));
  EXPECT_TRUE(names_in(tmp, everything).empty());
  EXPECT_EQ(names_in(update, everything), std::vector<std::string>{"kestrova_amd64.deb"});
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
  EXPECT_TRUE(media::is_scratch_folder_name("kr-seek-a1B2c3"));
  for (const char* name : {"kr-seek-a1B2c", "kr-seek-a1B2c3d", "kr-seeka1B2c3", "kr-seek-a1B2c!"})
    EXPECT_FALSE(media::is_scratch_folder_name(name)) << name;
}

// Another running Kestrova's work (an export encoding into its partial
// file and reading its chapter folder, a preview's seek) is held, however
// old it is: the start's sweep leaves it, and takes it once that instance
// has ended.
TEST(WorkFiles, TheStartLeavesWhatARunningInstanceHolds) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  const fs::path tmp = temp.path() / "tmp";
  fs::create_directories(tmp);
  test::ScopedEnv tmpdir("TMPDIR", tmp.string());
  const fs::path projects = *platform::user_folders().projects;
  fs::create_directories(projects);

  RunningChild exporter("export", {(projects / "Demo.mp4").string()});
  RunningChild seeker("seek-folder", {tmp.string()});
  ASSERT_TRUE(exporter.started());
  ASSERT_TRUE(seeker.started());
  // Work a day old that a killed job left, beside it.
  test::write_text(tmp / "kr-chapters-Zy9xW8" / "chapters.txt", ";FFMETADATA1");
  fs::last_write_time(tmp / "kr-chapters-Zy9xW8", fs::file_time_type::clock::now() - 25h);

  EXPECT_EQ(sweep_work_files(work_file_folders()), 1u);
  EXPECT_EQ(names_in(projects, media::is_partial_output_name).size(), 1u);
  EXPECT_EQ(names_in(tmp, media::is_chapter_folder_name).size(), 1u);
  EXPECT_EQ(names_in(tmp, media::is_scratch_folder_name).size(), 1u);

  exporter.kill();
  seeker.kill();
  const std::vector<std::string> partials = names_in(projects, media::is_partial_output_name);
  ASSERT_EQ(partials.size(), 1u);
  ASSERT_TRUE(wait_until([&] { return !process_names(projects / partials.front()); }));
  EXPECT_EQ(sweep_work_files(work_file_folders()), 3u);
  EXPECT_TRUE(names_in(projects, media::is_partial_output_name).empty());
  EXPECT_TRUE(names_in(tmp, [](std::string_view) { return true; }).empty());
}

// Without a home the caches go to folders of this process alone, which the
// next start sweeps once the process is gone; recordings stay.
TEST(WorkFiles, StandInFoldersArePrivateUniqueAndSweptOnceTheirProcessEnded) {
  test::TempFolder temp;
  const fs::path tmp = temp.path() / "tmp";
  fs::create_directories(tmp);
  test::ScopedEnv tmpdir("TMPDIR", tmp.string());
  RunningChild child("stand-ins", {});
  ASSERT_TRUE(child.started());
  const auto everything = [](std::string_view) { return true; };
  std::vector<std::string> made = names_in(tmp, everything);
  std::sort(made.begin(), made.end());
  ASSERT_EQ(made.size(), 2u);
  EXPECT_TRUE(platform::is_stand_in_folder_name(made[0], "audio")) << made[0];
  EXPECT_TRUE(platform::is_stand_in_folder_name(made[1], "recordings")) << made[1];
  for (const std::string& name : made) {
    struct stat st {};
    ASSERT_EQ(::stat((tmp / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << name;
  }
  WorkFileFolders folders;
  folders.temporary = tmp;
  EXPECT_EQ(sweep_work_files(folders), 0u);
  child.kill();
  EXPECT_EQ(sweep_work_files(folders), 1u);
  EXPECT_EQ(names_in(tmp, everything), std::vector<std::string>{made[1]});
  for (const char* name : {"kestrova-audio", "kestrova-audio-Ab3dE", "kestrova-audio-Ab3dE5x", "kestrova-assets-Ab3dE5"})
    EXPECT_FALSE(platform::is_stand_in_folder_name(name, "audio")) << name;
}

// A save killed in the middle leaves its temporary files in the package
// (a data file's, project.json's); the next start removes them from the
// packages of the projects folder and of the recent list, but not one that a
// save still running holds, nor anything else of the package.
TEST(WorkFiles, TheStartRemovesWhatSavesCutShortLeftInPackages) {
  test::TempFolder temp;
  test::ScopedUserFolders user(temp.path());
  const fs::path tmp = temp.path() / "tmp";
  fs::create_directories(tmp);
  test::ScopedEnv tmpdir("TMPDIR", tmp.string());
  const fs::path demo = *platform::user_folders().projects / "Demo.kestrova";
  const fs::path elsewhere = temp.path() / "Desk" / "Other.kestrova";
  const std::vector<std::string> kept = {"data/notes.json", "data/recordingFlags.json", "notes.tmp", "project.json",
                                         "recording/metadata.0123456789ab.tmp"};
  for (const fs::path& package : {demo, elsewhere}) {
    for (const std::string& name : kept) test::write_text(package / name, "{}");
    for (const char* name : {"data/recordingFlags.0123456789ab.tmp", "project.0123456789ab.tmp", "meta.tmp",
                             "recording-markers.00000000cafe.tmp"})
      test::write_text(package / name, "half");
  }
  // Another running instance is saving Demo's transcript entry.
  const fs::path saving = demo / "data" / "transcript.fedcba987654.tmp";
  test::write_text(saving, "half");
  auto hold = core::WorkFileHold::open(saving);
  ASSERT_TRUE(hold);

  WorkFileFolders folders = work_file_folders();
  folders.packages = {elsewhere, demo, temp.path() / "Gone.kestrova"};
  EXPECT_EQ(sweep_work_files(folders), 8u);
  for (const fs::path& package : {demo, elsewhere}) {
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(package))
      if (entry.is_regular_file()) left.push_back(fs::relative(entry.path(), package).generic_string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = kept;
    if (package == demo) expected.insert(expected.begin() + 2, "data/transcript.fedcba987654.tmp");
    EXPECT_EQ(left, expected) << package;
  }
}

}  // namespace
}  // namespace kr::app
