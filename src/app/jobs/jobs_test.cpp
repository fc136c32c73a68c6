#include <atomic>
#include <chrono>
#include <memory>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "media/probe.hpp"
#include "project/package/package_files.hpp"
#include "project/package/save_package.hpp"
#include "project/recording/used_source_ranges.hpp"
#include "fixtures/recording_folder.hpp"
#include "recording/recover_recording.hpp"
#include "recording/recording_test_support.hpp"
#include "recording/video_probe.hpp"
#include "recording/video_to_recording.hpp"
#include "session/package_preview.hpp"
#include "session/package_test_support.hpp"
#include "app/jobs/append_project.hpp"
#include "app/jobs/open_project.hpp"
#include "app/jobs/package_lock.hpp"
#include "app/jobs/unused_video.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A 2 s MP4 with sound whose picture is turned a quarter (shown 120 x 160).
fs::path rotated_video(const fs::path& folder) {
  const fs::path upright = folder / "upright.mp4";
  const fs::path video = folder / "Clip.mp4";
  recording::test::run_test_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30", "-f", "lavfi", "-i",
                                    "sine=frequency=440:sample_rate=48000", "-t", "2", "-c:v", "libx264",
                                    "-pix_fmt", "yuv420p", "-c:a", "aac", upright.string()});
  // The turn is a display matrix written while copying the streams.
  recording::test::run_test_ffmpeg(
      {"-i", upright.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90", video.string()});
  return video;
}

JobFolders folders_in(const fs::path& root) { return {root / "Recordings", root / "Projects"}; }

OpenOutcome wait_for(core::ReplyReceiver<OpenOutcome>& receiver) {
  auto outcome = receiver.wait();
  EXPECT_TRUE(outcome.has_value());
  return outcome ? std::move(*outcome) : fail(JobError::message("no outcome"));
}

TEST(OpenProjectJob, ImportsARotatedVideoWithSoundAndOpensIt) {
  kr::test::TempFolder temp("kr-open-import");
  const fs::path video = rotated_video(temp.path());
  JobProgress progress;
  auto repainted = std::make_shared<std::atomic<bool>>(false);
  auto receiver = start_open_project(video, progress, [repainted] { *repainted = true; }, folders_in(temp.path()));
  auto outcome = wait_for(receiver);
  ASSERT_TRUE(outcome) << outcome.error().chain();
  EXPECT_EQ(outcome->preview_width, kOpenPreviewLimit);
  EXPECT_EQ(progress.progress.total(), 2000u);
  EXPECT_GE(progress.progress.done(), 1900u);
  // The repaint request follows the send.
  for (const auto limit = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
       !*repainted && std::chrono::steady_clock::now() < limit;)
    std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(*repainted);
  const fs::path package = outcome->package.path;
  EXPECT_EQ(package.parent_path(), temp.path() / "Projects");
  EXPECT_EQ(package.extension(), ".kestrova");
  EXPECT_EQ(outcome->package.project.name, "Clip");
  ASSERT_TRUE(outcome->package.recording);
  EXPECT_EQ(outcome->package.recording->ravazavizireVersion.value_or("").rfind("kestrova-import-", 0), 0u);
  EXPECT_EQ(outcome->sources.video_width, 120u);
  EXPECT_EQ(outcome->sources.video_height, 160u);
  EXPECT_TRUE(fs::exists(package / "recording" / "channel-2-microphone-0.m4a"));
  // The recording folder moved into the package: nothing is left behind.
  EXPECT_TRUE(fs::is_empty(temp.path() / "Recordings"));
  EXPECT_FALSE(outcome->open_notice) << *outcome->open_notice;
  while (session::preview_in_progress(package)) std::this_thread::sleep_for(20ms);
}

// An MP4 cut short whose index, up front, still claims all 20 s: the
// project is as long as what could be converted, and the import says so.
TEST(OpenProjectJob, AVideoCutShortGivesAProjectOfWhatItHoldsAndSaysSo) {
  kr::test::TempFolder temp("kr-open-cut");
  const fs::path whole = temp.path() / "whole.mp4";
  recording::test::run_test_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30", "-t", "20", "-c:v",
                                    "libx264", "-pix_fmt", "yuv420p", "-g", "30", "-movflags", "+faststart",
                                    whole.string()});
  const fs::path video = temp.path() / "Cut.mp4";
  fs::copy_file(whole, video);
  fs::resize_file(video, fs::file_size(whole) * 2 / 5);

  JobProgress progress;
  auto receiver = start_open_project(video, progress, {}, folders_in(temp.path()));
  auto outcome = wait_for(receiver);
  ASSERT_TRUE(outcome) << outcome.error().chain();
  ASSERT_TRUE(outcome->package.recording);
  ASSERT_EQ(outcome->package.recording->sessions.size(), 1u);
  const double kept_ms = outcome->package.recording->sessions[0].durationMs;
  EXPECT_GT(kept_ms, 2000);
  EXPECT_LT(kept_ms, 16000);
  const auto& slices = outcome->package.project.scenes.at(0).slices;
  ASSERT_EQ(slices.size(), 1u);
  EXPECT_DOUBLE_EQ(slices[0].sourceEndMs, kept_ms);
  ASSERT_TRUE(outcome->open_notice);
  EXPECT_TRUE(outcome->open_notice->starts_with("“Cut.mp4” is shorter than it claims: it says it holds 20.0 s, but only "))
      << *outcome->open_notice;
  while (session::preview_in_progress(outcome->package.path)) std::this_thread::sleep_for(20ms);
}

// Phone and screen-capture videos whose frames come at changing rates keep
// their whole length and their whole sound: nothing is blamed on the file.
TEST(OpenProjectJob, VideosWhoseFrameRateChangesImportWhole) {
  kr::test::TempFolder temp("kr-open-vfr");
  struct Case {
    std::string name;
    std::string seconds;
    std::string select;  // which frames of a 30 fps picture the video keeps
  };
  const Case cases[] = {
      {"Alternating", "9.92", "if(mod(floor(t),2),not(mod(n,3)),1)"},  // 30 and 10 fps in turn
      {"Low light", "9.98", "if(gte(t,4),not(mod(n,2)),1)"},            // 30, then 15 fps
  };
  for (const Case& c : cases) {
    const fs::path video = temp.path() / (c.name + ".mp4");
    recording::test::run_test_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30", "-f", "lavfi", "-i",
                                      "sine=frequency=440:sample_rate=48000", "-t", c.seconds, "-vf",
                                      "select='" + c.select + "',setpts=PTS-STARTPTS", "-fps_mode", "vfr", "-c:v",
                                      "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", video.string()});
    auto source = recording::ffprobe_json(video);
    ASSERT_TRUE(source) << source.error().display();
    ASSERT_FALSE(recording::video_frames_steady(*source)) << c.name;

    JobProgress progress;
    auto receiver = start_open_project(video, progress, {}, folders_in(temp.path()));
    auto outcome = wait_for(receiver);
    ASSERT_TRUE(outcome) << outcome.error().chain();
    EXPECT_FALSE(outcome->open_notice) << *outcome->open_notice;
    ASSERT_TRUE(outcome->package.recording);
    ASSERT_EQ(outcome->package.recording->sessions.size(), 1u);
    const double frame_ms = 1000.0 / 30;
    EXPECT_NEAR(outcome->package.recording->sessions[0].durationMs, source->duration_ms, frame_ms) << c.name;

    const fs::path recording = outcome->package.path / "recording";
    auto picture = recording::ffprobe_json(recording / "channel-1-display-0.m3u8", media::InputOrigin::OwnRecording);
    ASSERT_TRUE(picture) << picture.error().display();
    EXPECT_NEAR(picture->duration_ms, source->duration_ms, frame_ms) << c.name;
    auto sound = media::probe_media(recording / "channel-2-microphone-0.m4a");
    ASSERT_TRUE(sound) << c.name;
    EXPECT_NEAR(media::media_duration_ms(*sound).value_or(0), std::stod(c.seconds) * 1000, frame_ms) << c.name;
    while (session::preview_in_progress(outcome->package.path)) std::this_thread::sleep_for(20ms);
  }
}

TEST(OpenProjectJob, ImportFailuresLeaveNoFolderBehind) {
  kr::test::TempFolder temp("kr-open-fail");
  const fs::path video = rotated_video(temp.path());
  const JobFolders folders = folders_in(temp.path());

  // Cancelled before the first progress line: ffmpeg is killed, the folder goes.
  JobProgress cancelled;
  cancelled.cancel.cancel();
  auto outcome = import_video_file(video, cancelled, std::nullopt, folders);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().chain(), "capture: cancelled");
  EXPECT_TRUE(fs::is_empty(folders.recordings));
  EXPECT_FALSE(fs::exists(folders.projects));

  // A folder of the same name that holds something is refused and kept.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string stamp = local_folder_stamp();
    const fs::path taken = folders.recordings / ("Import Clip " + stamp);
    fs::create_directories(taken);
    session::testing::write_project(taken / "keep", session::testing::recording_project({}));
    JobProgress progress;
    auto refused = import_video_file(video, progress, std::nullopt, folders);
    if (stamp != local_folder_stamp()) continue;  // the second turned meanwhile
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().chain(), "output directory already exists and is not empty: " + taken.string());
    EXPECT_TRUE(fs::exists(taken / "keep"));
    break;
  }

  // Not a video ffmpeg can read: one sentence, without ffprobe's lines.
  const fs::path broken = temp.path() / "Broken.mp4";
  { std::ofstream(broken) << "not a video"; }
  JobProgress progress;
  auto unreadable = prepare_package_path(broken, progress, folders);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().chain(), "The file is not a video Kestrova can read.");
}

TEST(OpenProjectJob, AnythingElseIsOpenedAsItIs) {
  kr::test::TempFolder temp("kr-open-plain");
  fs::create_directories(temp.path() / "Plain folder");
  JobProgress progress;
  auto receiver = start_open_project(temp.path() / "Plain folder", progress, {}, folders_in(temp.path()));
  auto outcome = wait_for(receiver);
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(outcome.error().chain().ends_with("not a project package: " + (temp.path() / "Plain folder").string()))
      << outcome.error().chain();

  // Nothing there at all says so, whatever the name.
  for (const char* name : {"missing.kestrova", "Missing.mp4", "Gone"}) {
    auto missing = start_open_project(temp.path() / name, progress, {}, folders_in(temp.path()));
    auto answer = wait_for(missing);
    ASSERT_FALSE(answer) << name;
    EXPECT_EQ(answer.error().chain(), std::string(name) + " does not exist.");
  }
}

// A recording folder opened directly (given on the command line or
// dropped) becomes a project, recovered first when it was cut short; the
// recording folder of a package opens that package.
TEST(OpenProjectJob, ARecordingFolderOpensAsATake) {
  kr::test::TempFolder temp("kr-open-take");
  const JobFolders folders = folders_in(temp.path());
  const fs::path cut = temp.path() / "Elsewhere" / "Display 2026-12-27 04.40.00";
  ASSERT_TRUE(kr::test::make_recording_folder(cut, {.session_ms = {2000, 4000}, .preset = "ultrafast"}));
  ASSERT_TRUE(kr::test::cut_recording_short(cut));
  JobProgress progress;
  auto receiver = start_open_project(cut / "", progress, {}, folders);
  auto outcome = wait_for(receiver);
  ASSERT_TRUE(outcome) << outcome.error().chain();
  const fs::path package = outcome->package.path;
  EXPECT_EQ(package.parent_path(), folders.projects);
  EXPECT_TRUE(project::is_project_package(package));
  EXPECT_FALSE(fs::exists(cut));
  EXPECT_TRUE(recording::recording_complete(package / "recording"));
  EXPECT_NEAR(outcome->segments.output_length_ms(), 4000, 200);

  auto inside = prepare_package_path(package / "recording", progress, folders);
  ASSERT_TRUE(inside) << inside.error().chain();
  EXPECT_EQ(*inside, package);
}

// A package of a generated 4 s recording with one scene playing all of it.
fs::path fixture_package(const fs::path& root) {
  kr::test::RecordingSpec spec{.session_ms = {4000}};
  const fs::path package = root / "Base.kestrova";
  session::testing::copy_recording(package, spec);
  session::testing::write_project(package, session::testing::recording_project(spec));
  return package;
}

AppendJob append_job(const fs::path& package, const fs::path& added, JobProgress progress,
                     std::shared_ptr<AppendNotice> notice) {
  auto [reply, receiver] = core::make_reply<OpenOutcome>();
  return AppendJob{std::move(reply), package, added, std::move(progress), std::move(notice), {}, 4000};
}

TEST(AppendJob, AppendsAVideoAsOneSliceAndReopens) {
  kr::test::TempFolder temp("kr-append-video");
  const fs::path package = fixture_package(temp.path());
  const fs::path video = rotated_video(temp.path());
  auto notice = std::make_shared<AppendNotice>();
  JobProgress progress;
  auto [reply, receiver] = core::make_reply<OpenOutcome>();
  append_to_project_worker(AppendJob{std::move(reply), package, video, progress, notice, {}, 4000});
  auto outcome = receiver.wait();
  ASSERT_TRUE(outcome && *outcome) << (outcome ? outcome->error().chain() : "");
  EXPECT_FALSE(notice->text);
  EXPECT_EQ(progress.progress.total(), 6000u);
  const auto& slices = (*outcome)->package.project.scenes.front().slices;
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_NEAR(slices[1].sourceStartMs, 4000, 50);
  EXPECT_NEAR(slices[1].sourceEndMs - slices[1].sourceStartMs, 2000, 50);
  EXPECT_EQ(slices[1].timeScale, 1);

  // Once the appended slice is cut out of the edit, opening shortens the
  // recording back to its own 4 s.
  auto files = project::read_package_files(package);
  ASSERT_TRUE(files);
  files->project.scenes.front().slices.pop_back();
  ASSERT_TRUE(project::save_package(*files));
  drop_unused_appended_video(package);
  auto probe = recording::ffprobe_json(package / "recording" / "channel-1-display-0.m3u8",
                                       media::InputOrigin::OwnRecording);
  ASSERT_TRUE(probe) << probe.error().display();
  EXPECT_NEAR(probe->duration_ms, 4000, 100);
}

TEST(AppendJob, FailuresLeaveTheProjectAsItWas) {
  kr::test::TempFolder temp("kr-append-fail");
  const fs::path package = fixture_package(temp.path());
  const std::string project_before = recording::test::read_whole_file(package / "project.json");

  // A video ffprobe cannot read: the text lands in the notice.
  const fs::path broken = temp.path() / "Broken.mp4";
  { std::ofstream(broken) << "not a video"; }
  auto notice = std::make_shared<AppendNotice>();
  {
    auto [reply, receiver] = core::make_reply<OpenOutcome>();
    append_to_project_worker(AppendJob{std::move(reply), package, broken, {}, notice, {}, 4000});
    auto outcome = receiver.wait();
    ASSERT_TRUE(outcome && *outcome);
    ASSERT_TRUE(notice->text);
    EXPECT_NE(notice->text->find("The file is not a video Kestrova can read."), std::string::npos);
  }
  // A package without a recording.
  const fs::path empty = temp.path() / "Empty Talk.kestrova";
  session::testing::write_project(empty, session::testing::recording_project({}));
  auto refused = append_to_package(append_job(package, empty, {}, nullptr));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().chain(), "“Empty Talk” has no recording in it");

  // A cancelled append stores no text and changes nothing.
  const fs::path video = rotated_video(temp.path());
  auto quiet = std::make_shared<AppendNotice>();
  JobProgress cancelled;
  cancelled.cancel.cancel();
  {
    auto [reply, receiver] = core::make_reply<OpenOutcome>();
    append_to_project_worker(AppendJob{std::move(reply), package, video, cancelled, quiet, {}, 4000});
    auto outcome = receiver.wait();
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ((*outcome)->package.project.scenes.front().slices.size(), 1u);
  }
  EXPECT_FALSE(quiet->text);
  EXPECT_EQ(recording::test::read_whole_file(package / "project.json"), project_before);

  // Totals saturate.
  EXPECT_EQ(saturating_count(1e30), UINT64_MAX);
  EXPECT_EQ(saturating_count(-5), 0u);
}

TEST(OpenProjectJob, OpeningWaitsForAJobHoldingThePackage) {
  kr::test::TempFolder temp("kr-open-wait");
  const fs::path package = fixture_package(temp.path());
  std::optional<core::ReplyReceiver<OpenOutcome>> receiver;
  {
    PackageLock held(package);
    receiver.emplace(start_open_project(package / ".", {}, {}, folders_in(temp.path())));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(receiver->try_take().status, core::RecvStatus::Empty);
  }
  auto outcome = wait_for(*receiver);
  EXPECT_TRUE(outcome) << outcome.error().chain();
}

}  // namespace
}  // namespace kr::app
