// A recording onto a small disk that fills: the recording controls warn
// while there is still room, the recording stops before the disk is full,
// and what was recorded becomes a project that opens, with every second
// recorded before it stopped.
#include <sys/statvfs.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/user_folders.hpp"
#include "recording/recording_test_support.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/edit_session.hpp"
#include "app/picker/picker_state.hpp"
#include "app/picker/sources.hpp"
#include "app/recorder/hud_frame.hpp"
#include "app/recorder/prepare.hpp"
#include "app/recorder/recorder_start.hpp"
#include "app/testing/small_disk.hpp"
// Xlib's macros break the headers above: X comes last.
#include "platform/testing/x11_test_display.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::uint64_t free_bytes(const fs::path& folder) {
  struct statvfs disk {};
  return ::statvfs(folder.c_str(), &disk) == 0 ? std::uint64_t(disk.f_bavail) * disk.f_frsize : 0;
}

TEST(FullDiskLive, ARecordingOntoADiskThatFillsIsWarnedOfStoppedAndKept) {
  KR_TEST_SERVICES_OR_FAIL(services);
  recording::test::ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  recording::test::ScopedEnv encoder("KR_VIDEO_ENCODER", std::nullopt);
  kr::test::TempFolder temp;
  testing::SmallDisk small(temp.path() / "disk", 40);
  if (!small.mounted()) GTEST_SKIP() << "this test mounts a small file system, which needs the right to mount";
  const fs::path disk = small.path();
  kr::test::ScopedUserFolders folders(disk);
  // Other files take all but 6 MB of the disk, so that it fills soon.
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(256 * 1024, 'x');
    while (free_bytes(disk) > 6 * 1024 * 1024 + block.size()) filler.write(block.data(), block.size()).flush();
  }

  // A window whose picture changes all the time, so the recording fills the
  // disk quickly.
  kr::test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  const ::Window window =
      x.create_window({.x = 0, .y = 0, .width = 1280, .height = 720, .rgb = 0x204080, .override_redirect = true});
  std::mt19937 random(7);

  PickerState picker;
  refresh_capture_sources(picker);
  ASSERT_FALSE(picker.sources.displays.empty());
  picker.choices.countdown_ms = 0;
  RecorderScreen screen = prepare_recording(build_record_request(picker, SourceKind::Display));
  // The disk is far too small for a take to start on (a test of its own):
  // here the take is to fill it.
  RecorderOps ops = system_recorder_ops();
  ops.bytes_per_second = nullptr;
  std::optional<std::string> warning;
  std::set<fs::path> written;
  std::optional<HudOutcome> outcome;
  const auto deadline = std::chrono::steady_clock::now() + 600s;
  while (std::chrono::steady_clock::now() < deadline) {
    for (int n = 0; n < 40; ++n)
      x.fill(window, int(random() % 1200), int(random() % 680), 80, 40, random() & 0xffffff);
    const HudClock clock;
    outcome = begin_hud_frame(screen, clock, ops);
    if (outcome && !std::holds_alternative<hud_outcome::Continue>(*outcome)) break;
    outcome.reset();
    // What the recorder has written so far.
    std::error_code error;
    for (fs::directory_iterator it(screen.output_folder, error), end; !error && it != end; it.increment(error)) {
      std::error_code size_error;
      if (it->path().extension() == ".m4s" && it->file_size(size_error) > 0) written.insert(it->path().filename());
    }
    const HudView view = hud_view(screen, clock, ops);
    if (view.kind == HudViewKind::Running && view.status_message && !warning) warning = view.status_message;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(outcome) << "the recording stopped";
  ASSERT_TRUE(warning) << "the controls warned before the disk filled";
  EXPECT_EQ(warning->rfind("Disk almost full: about ", 0), 0u) << *warning;
  ASSERT_TRUE(std::holds_alternative<hud_outcome::OpenPackage>(*outcome))
      << std::get<hud_outcome::BackToPicker>(*outcome).message.value_or("");
  const auto& open = std::get<hud_outcome::OpenPackage>(*outcome);
  ASSERT_TRUE(screen.disk.filled_at_ms);
  EXPECT_EQ(open.message.value_or("").rfind("The disk is full, so the recording stopped. The ", 0), 0u)
      << open.message.value_or("");

  auto session = session::open_package(open.package, render::testing::test_gpu());
  ASSERT_TRUE(session) << session.error().chain();
  // Every segment written before the recording stopped is in the project:
  // all but the last one seen, which was still being written and may have
  // met the full disk (then it is torn and left out).
  ASSERT_GE(written.size(), 2u);
  written.erase(std::prev(written.end()));
  for (const fs::path& segment : written)
    EXPECT_GT(fs::file_size(open.package / "recording" / segment), 0u) << segment << " was kept";
  EXPECT_GT(session->sources.duration_ms, 1000);
  EXPECT_GT(free_bytes(disk), 0u);
}

// A take asked for on a disk with 2.9 MB free is refused before its
// countdown, with the full disk's words: nothing starts and nothing is
// written. A disk with room for it lets it count down.
TEST(FullDiskLive, ATakeOnANearlyFullDiskIsRefusedBeforeItsCountdown) {
  KR_TEST_SERVICES_OR_FAIL(services);
  (void)services;
  kr::test::TempFolder temp;
  // Room for about 45 s of a 1280 x 720 take.
  testing::SmallDisk small(temp.path() / "disk", 24);
  if (!small.mounted()) GTEST_SKIP() << "this test mounts a small file system, which needs the right to mount";
  const fs::path disk = small.path();
  kr::test::ScopedUserFolders folders(disk);
  PickerState picker;
  refresh_capture_sources(picker);
  ASSERT_FALSE(picker.sources.displays.empty());
  picker.choices.countdown_ms = 3000;
  const RecordRequest request = build_record_request(picker, SourceKind::Display);
  const RecorderOps ops = system_recorder_ops();

  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(64 * 1024, 'x');
    while (free_bytes(disk) > 2'900'000 + block.size()) filler.write(block.data(), block.size()).flush();
  }
  RecorderScreen refused = prepare_recording(request);
  const std::optional<HudOutcome> outcome = begin_hud_frame(refused, HudClock{}, ops);
  ASSERT_TRUE(outcome && std::holds_alternative<hud_outcome::BackToPicker>(*outcome));
  EXPECT_EQ(std::get<hud_outcome::BackToPicker>(*outcome).message, kDiskTooFullToStartText);
  EXPECT_FALSE(refused.starting) << "a take started on a disk it does not fit on";
  EXPECT_FALSE(fs::exists(refused.output_folder));

  fs::remove(disk / "filler");
  RecorderScreen counting = prepare_recording(request);
  EXPECT_FALSE(begin_hud_frame(counting, HudClock{}, ops)) << "refused on a disk with room";
  EXPECT_TRUE(std::holds_alternative<hud_phase::Countdown>(counting.phase));
}

}  // namespace
}  // namespace kr::app
