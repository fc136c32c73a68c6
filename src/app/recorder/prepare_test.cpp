#include "app/recorder/prepare.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "platform/testing/user_folders.hpp"
#include "recording/recording_test_support.hpp"
#include "app/services/recordings_folder.hpp"
#include "app/testing/polling.hpp"

namespace kr::app {
namespace {

using namespace std::chrono_literals;

std::tm local(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// Polls the camera part until the opener answered, for at most `limit`.
bool camera_answered(RecorderCamera& camera, std::chrono::milliseconds limit = kr::test::kEventWaitLimit) {
  return testing::poll_while([&] { return poll_camera_opener(camera); }, limit);
}

TEST(RecordingFolderName, KindWordThenTheLocalTimeZeroPadded) {
  const std::pair<SourceKind, const char*> words[] = {
      {SourceKind::Display, "Display"}, {SourceKind::Window, "Window"}, {SourceKind::Area, "Area"},
      {SourceKind::Device, "iPhone"}};
  for (const auto& [kind, word] : words) EXPECT_EQ(source_kind_word(kind), word);
  EXPECT_EQ(recording_folder_name(SourceKind::Window, local(2025, 1, 31, 14, 5, 9)), "Window 2025-01-31 14.05.09");
  EXPECT_EQ(recording_folder_name(SourceKind::Device, local(2025, 1, 31, 9, 0, 0)), "iPhone 2025-01-31 09.00.00");
  EXPECT_EQ(recording_folder_name(SourceKind::Area, local(2026, 3, 4, 5, 6, 7)), "Area 2026-03-04 05.06.07");
  EXPECT_EQ(recording_folder_name(SourceKind::Display, local(2024, 12, 31, 23, 59, 59)),
            "Display 2024-12-31 23.59.59");
}

TEST(PrepareRecording, NamesTheFolderStartsTheCountdownAndCreatesNothing) {
  kr::test::TempFolder temp;
  kr::test::ScopedUserFolders folders(temp.path());
  RecordRequest request;
  request.kind = SourceKind::Area;
  request.area = project::Rect{1, 2, 300, 200};
  request.countdown_ms = 0;

  const auto now = std::chrono::system_clock::now();
  const auto before = std::chrono::steady_clock::now();
  RecorderScreen screen = prepare_recording(request, now);
  const auto after = std::chrono::steady_clock::now();
  EXPECT_EQ(screen.request, request);
  EXPECT_FALSE(screen.camera) << "no camera named: no camera part, no opener";
  const auto& countdown = std::get<hud_phase::Countdown>(screen.phase);
  EXPECT_EQ(countdown.duration_ms, 0u);
  EXPECT_GE(countdown.deadline, before);
  EXPECT_LE(countdown.deadline, after);
  EXPECT_EQ(screen.output_folder.parent_path(), recordings_dir());
  EXPECT_TRUE(std::regex_match(screen.output_folder.filename().string(),
                               std::regex(R"(Area \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d)")))
      << screen.output_folder;
  EXPECT_FALSE(std::filesystem::exists(recordings_dir()));
  EXPECT_TRUE(screen.level_history.empty());
  EXPECT_FALSE(screen.status_message);
  EXPECT_FALSE(screen.sessions);

  // The same kind in the same second: the same folder.
  request.countdown_ms = 3000;
  const RecorderScreen again = prepare_recording(request, now);
  EXPECT_EQ(again.output_folder, screen.output_folder);
  const auto& later = std::get<hud_phase::Countdown>(again.phase);
  EXPECT_EQ(later.duration_ms, 3000u);
  EXPECT_GE(later.deadline, after + 3s);
}

TEST(CameraOpener, AnErrorArrivesAsItsText) {
  kr::test::TempFolder temp;
  kr::test::ScopedUserFolders folders(temp.path());
  RecordRequest request;
  request.camera = std::string(recording::kTestCameraName) + ":huge";
  RecorderScreen screen = prepare_recording(request);
  ASSERT_TRUE(screen.camera);
  EXPECT_TRUE(screen.camera->camera_opener);
  EXPECT_FALSE(screen.camera->camera_error);
  ASSERT_TRUE(camera_answered(*screen.camera));
  EXPECT_FALSE(screen.camera->camera_opener);
  EXPECT_FALSE(screen.camera->camera);
  EXPECT_EQ(screen.camera->camera_error,
            "invalid configuration: the test camera kestrova-test-camera:huge does not name a size and rate such as "
            "640x480@30");
}

TEST(CameraOpener, AClosedChannelMeansTheCameraCouldNotBeOpened) {
  RecorderCamera camera;
  {
    auto [sender, receiver] = core::make_channel<CameraOpenResult>();
    camera.camera_opener = std::move(receiver);
    EXPECT_TRUE(poll_camera_opener(camera));
  }
  EXPECT_FALSE(poll_camera_opener(camera));
  EXPECT_EQ(camera.camera_error, "the camera could not be opened");
  EXPECT_FALSE(camera.camera_opener);
  // Nothing more happens afterwards.
  EXPECT_FALSE(poll_camera_opener(camera));
}

// A camera that opens after the screen has gone is closed again: whether
// the receiver went before the answer or with the answer still queued.
TEST(CameraOpener, ACameraNobodyTakesIsReleased) {
  recording::test::ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  std::weak_ptr<recording::CameraRecorder> opened;
  int opens = 0;
  const CameraOpen watched = [&](std::string_view id) {
    auto camera = open_camera_for_preview(id);
    if (camera) {
      opened = *camera;
      ++opens;
    }
    return camera;
  };
  const std::string camera = std::string(recording::kTestCameraName) + ":64x48@10";
  {
    auto [sender, receiver] = core::make_channel<CameraOpenResult>();
    { auto gone = std::move(receiver); }
    run_camera_opener(std::move(sender), camera, watched);
  }
  ASSERT_EQ(opens, 1);
  EXPECT_TRUE(opened.expired());

  auto [sender, receiver] = core::make_channel<CameraOpenResult>();
  run_camera_opener(std::move(sender), camera, watched);
  ASSERT_EQ(opens, 2);
  EXPECT_EQ(opened.use_count(), 1) << "queued for the screen";
  { auto gone = std::move(receiver); }
  EXPECT_TRUE(opened.expired());
}

}  // namespace
}  // namespace kr::app
