// Takes killed while they record reach the editor: ten recordings killed at
// random moments after their first whole segment are, at the program's next
// start, projects in the projects folder listed in Recent projects, and the
// one the start's notice offers opens in the editor.

#include <chrono>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/process.hpp"
#include "platform/testing/services.hpp"
#include "program/program_run.hpp"

namespace kr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kTakes = 10;

// Records the test display into `folder` with the helper, and kills it
// `after` past the moment its screen's first segment is whole.
void record_and_kill(const test::TestServices& services, const fs::path& folder, std::chrono::milliseconds after) {
  platform::Command command(KR_RECORD_UNTIL_KILLED);
  command.arg(folder.string());
  command.stdout_mode = platform::Stdio::Pipe;
  command.env = {{"DISPLAY", services.display}, {"KR_FFMPEG", "/usr/bin/ffmpeg"}};
  auto recorder = platform::Process::spawn(command);
  ASSERT_TRUE(recorder) << recorder.error().message();
  // The second segment's file appears once the first one is whole.
  const auto deadline = Clock::now() + test::kDeadline;
  while (!fs::exists(folder / "channel-1-display-0-0002.m4s") && Clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(fs::exists(folder / "channel-1-display-0-0002.m4s")) << folder;
  std::this_thread::sleep_for(after);
  ASSERT_TRUE(recorder->kill());
  ASSERT_TRUE(recorder->wait());
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST(KilledTakesLive, EveryTakeKilledWhileRecordingIsAProjectThatOpensAtTheNextStart) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder root("killed-takes");
  const fs::path recordings = root.path() / "data" / "kestrova" / "Recordings";
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> moment(0, 1500);
  for (int n = 0; n < kTakes; ++n) {
    const fs::path folder = recordings / ("Display 2026-12-27 04.4" + std::to_string(n) + ".00");
    record_and_kill(services, folder, std::chrono::milliseconds(moment(random)));
    if (HasFatalFailure()) return;
  }

  std::string printed;
  {
    test::ProgramRun run = test::start_program(services, root.path(), {}, "warn,kestrova::app=info");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.output().wait_for("the recording " + (recordings / "Display 2026-12-27 04.49.00").string() +
                                      " is now the project"))
        << run.output().text();
    printed = run.output().text();
    EXPECT_TRUE(run.stop());
  }
  EXPECT_EQ(count_of(printed, " is now the project "), std::size_t(kTakes)) << printed;
  EXPECT_TRUE(fs::is_empty(recordings));

  // Every project is in Recent projects; the newest one opens in the editor.
  const fs::path projects = root.path() / "home" / "Documents" / "Kestrova Projects";
  const auto prefs = core::read_file(root.path() / "config" / "kestrova" / "prefs.json");
  ASSERT_TRUE(prefs);
  std::vector<fs::path> packages;
  for (const auto& entry : fs::directory_iterator(projects)) {
    packages.push_back(entry.path());
    EXPECT_NE(prefs->find(entry.path().string()), std::string::npos) << entry.path() << "\n" << *prefs;
  }
  ASSERT_EQ(packages.size(), std::size_t(kTakes));
  for (const fs::path& package : packages) {
    test::ProgramRun run = test::start_program(services, root.path(), {package.string()}, "warn,kestrova::app=info");
    ASSERT_TRUE(run.started());
    EXPECT_TRUE(run.output().wait_for("opened the project " + package.string())) << run.output().text();
  }
}

}  // namespace
}  // namespace kr
