// Saves that survive being killed: a child saves a package in a loop and is
// killed (SIGKILL) at random moments; after every kill the package must open
// with a complete document, from project.json or, when project.json is the
// file being replaced, from project.json.bak.
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json/envelope.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/process.hpp"
#include "project/package/package_files.hpp"
#include "project/package/project_document.hpp"

namespace kr {
namespace {

namespace fs = std::filesystem;

// A complete document: the file reads as an envelope whose document reads as
// a project.
bool complete_document(const fs::path& file) {
  auto text = core::read_file(file);
  if (!text) return false;
  auto envelope = core::read_envelope(*text);
  if (!envelope) return false;
  return project::deserialize_project(std::move(envelope->json)).has_value();
}

class CrashSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    package_ = root_ / "Demo.kestrova";
    fs::copy(fs::path(KR_SOURCE_DIR) / "tests/fixtures/project/Demo.kestrova", package_,
             fs::copy_options::recursive);
  }
  test::TempFolder temp_{"kr-crash"};
  const fs::path& root_ = temp_.path();
  fs::path package_;
};

TEST_F(CrashSafety, KilledSavesLeaveAPackageThatOpens) {
  std::mt19937 random(20261221);
  std::uniform_int_distribution<int> delay_us(0, 40000);
  constexpr int kKills = 300;
  int opened_from_backup = 0;
  int killed_mid_write = 0;  // kills that left a temporary file behind
  for (int kill = 0; kill < kKills; ++kill) {
    platform::Command command(KR_SAVE_LOOP);
    command.arg(package_.string());
    command.stdout_mode = platform::Stdio::Pipe;
    command.stderr_mode = platform::Stdio::Pipe;
    auto child = platform::Process::spawn(command);
    ASSERT_TRUE(child) << child.error().message();
    // Wait until the child has read the package, then let it save for a
    // random while before killing it mid-way.
    char ready[6] = {};
    auto got = child->read_stdout_full(std::as_writable_bytes(std::span(ready)));
    ASSERT_TRUE(got && *got == sizeof ready) << "kill " << kill << ": " << child->finish_stderr();
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ASSERT_TRUE(child->kill());
    auto status = child->wait();
    ASSERT_TRUE(status);
    // A child that ended on its own failed to save: that is a fault too.
    ASSERT_FALSE(status->success()) << child->finish_stderr();
    ASSERT_EQ(status->kind, platform::ExitStatus::Kind::Signaled) << child->finish_stderr();

    for (const auto& entry : fs::recursive_directory_iterator(package_)) {
      if (entry.path().extension() == ".tmp") {
        ++killed_mid_write;
        break;
      }
    }
    const bool main_ok = complete_document(package_ / "project.json");
    if (!main_ok) {
      ++opened_from_backup;
      ASSERT_TRUE(complete_document(package_ / "project.json.bak")) << "kill " << kill;
    }
    // The package reader, which every opening goes through, opens it as well.
    if (main_ok) {
      auto opened = project::read_package_files(package_);
      ASSERT_TRUE(opened) << "kill " << kill << ": " << opened.error().display();
      EXPECT_FALSE(opened->meta_unreadable) << "kill " << kill;
      EXPECT_FALSE(opened->markers_unreadable) << "kill " << kill;
    }
  }
  // project.json is replaced by a rename, so it is never the broken one.
  EXPECT_EQ(opened_from_backup, 0);
  // The kills did land inside writes, not only between saves.
  EXPECT_GT(killed_mid_write, kKills / 10);
}

}  // namespace
}  // namespace kr
