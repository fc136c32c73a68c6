// A program killed while it records: no ffmpeg goes on after it, and the
// next start finds the recording cut short, recovers it and opens it with
// every whole segment it wrote.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "media/reader.hpp"
#include "platform/process.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/user_folders.hpp"
#include "recording/recover_recording.hpp"
#include "render/gpu.hpp"
#include "session/edit_session.hpp"
#include "session/package_create.hpp"

namespace kr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The stat line's fields of process `pid` after its name: state, parent, ...;
// empty once it is gone.
std::string stat_after_name(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close == std::string::npos ? std::string() : text.substr(close + 2);
}

bool has_ended(int pid) {
  const std::string fields = stat_after_name(pid);
  return fields.empty() || fields[0] == 'Z' || fields[0] == 'X';
}

// The running ffmpeg children of process `parent`.
std::vector<int> ffmpeg_children(int parent) {
  std::vector<int> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const int pid = std::stoi(name);
    std::ifstream comm(entry.path() / "comm");
    std::string command;
    std::getline(comm, command);
    if (command != "ffmpeg") continue;
    const std::string fields = stat_after_name(pid);
    int ppid = 0;
    char state = 0;
    if (std::sscanf(fields.c_str(), "%c %d", &state, &ppid) == 2 && ppid == parent && state != 'Z') children.push_back(pid);
  }
  return children;
}

template <class Done>
bool wait_until(Done done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

std::size_t media_segments_on_disk(const fs::path& folder, const std::string& stem) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(stem + "-") && name.ends_with(".m4s")) ++count;
  }
  return count;
}

TEST(KilledRecordingLive, NoFfmpegOutlivesTheProgramAndTheNextStartOpensTheRecording) {
  KR_TEST_SERVICES_OR_FAIL(services);
  (void)services;
  test::TempFolder scratch("killed-recording");
  test::ScopedUserFolders users(scratch / "user");
  test::ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  const fs::path recordings = scratch / "Recordings";
  const fs::path folder = recordings / "Display 2026-12-27 04.40.00";

  platform::Command command(KR_RECORD_UNTIL_KILLED);
  command.arg(folder.string());
  command.stdout_mode = platform::Stdio::Pipe;
  auto program = platform::Process::spawn(command);
  ASSERT_TRUE(program) << program.error().message();
  // Its log lines come on the same stream as its word that it records.
  std::string said;
  const auto started_by = Clock::now() + kr::test::kEventWaitLimit;
  while (said.find("\nrecording\n") == std::string::npos && Clock::now() < started_by) {
    char chunk[4096];
    auto read = program->read_stdout_for(std::as_writable_bytes(std::span(chunk)), 1s);
    ASSERT_TRUE(read);
    if (*read && **read == 0) break;  // it ended
    if (*read) said.append(chunk, **read);
  }
  ASSERT_NE(said.find("\nrecording\n"), std::string::npos) << "the recorder did not start:\n" << said;

  // Kill it while it writes its second segment of two seconds.
  ASSERT_TRUE(wait_until([&] { return fs::exists(folder / "channel-1-display-0-0002.m4s"); }, kr::test::kEventWaitLimit));
  std::this_thread::sleep_for(500ms);
  const std::vector<int> children = ffmpeg_children(program->pid());
  // The screen's grabber, the sound's encoder, the camera's reader and encoder.
  EXPECT_EQ(children.size(), 4u);
  ASSERT_TRUE(program->kill());
  ASSERT_TRUE(program->wait());
  EXPECT_TRUE(wait_until(
      [&] { return std::all_of(children.begin(), children.end(), [](int pid) { return has_ended(pid); }); }, 2s));
  for (int pid : children)
    if (!has_ended(pid)) ::kill(pid, SIGKILL);  // none of them may run on after this test either

  // The next start.
  const std::size_t written = media_segments_on_disk(folder, "channel-1-display-0");
  ASSERT_EQ(recording::unfinished_recordings(recordings), std::vector<fs::path>{folder});
  auto recovered = recording::recover_recording(folder);
  ASSERT_TRUE(recovered) << recovered.error().display();
  EXPECT_NE(recovered->notice.find("was cut short; it has been recovered"), std::string::npos);
  auto playlist_text = core::read_file(folder / "channel-1-display-0.m3u8");
  ASSERT_TRUE(playlist_text);
  auto playlist = media::read_fmp4_playlist(*playlist_text, folder);
  ASSERT_TRUE(playlist) << *playlist_text;
  EXPECT_GE(playlist->segments.size() + 1, written);
  EXPECT_GE(playlist->segments.size(), 1u);

  auto package = session::create_package(folder, {.title = "Display", .projects_dir = scratch / "projects"});
  ASSERT_TRUE(package) << package.error().chain();
  auto gpu = render::gpu_init();
  ASSERT_TRUE(gpu) << gpu.error().text();
  auto opened = session::open_package(package->path, *gpu);
  ASSERT_TRUE(opened) << opened.error().chain();
  EXPECT_NEAR(opened->sources.duration_ms, recovered->duration_ms, 100);
  EXPECT_GE(opened->sources.duration_ms, 1900);
  EXPECT_EQ(opened->sources.microphone_pieces.size(), 1u);
  EXPECT_EQ(opened->sources.camera_pieces.size(), 1u);
  std::printf("%zu segments written, %zu recovered; %.0f ms of picture; %s\n", written, playlist->segments.size(),
              opened->sources.duration_ms, recovered->notice.c_str());
}

}  // namespace
}  // namespace kr
