#include "recording/append_video.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "core/json/json_writer.hpp"
#include "core/testing/temp_folder.hpp"
#include "project/recording/recording_metadata.hpp"
#include "recording/folder_edit_test_support.hpp"
#include "recording/folder_json.hpp"
#include "recording/join_source.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using core::Json;
using test::folder_tree;
using test::parse;
using test::write_text;

// The energy of a `hz` tone in `count` samples from `from` (Goertzel).
double tone_power(const std::vector<float>& samples, std::size_t from, std::size_t count, double hz) {
  const double coefficient = 2 * std::cos(2 * M_PI * hz / 48000);
  double s1 = 0, s2 = 0;
  for (std::size_t i = from; i < from + count && i < samples.size(); ++i) {
    const double s0 = samples[i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / double(count * count);
}

// Where a 1000 Hz tone first sounds, in milliseconds; -1 when it never does.
double tone_start_ms(const std::vector<float>& samples) {
  constexpr std::size_t kWindow = 240;  // 5 ms
  for (std::size_t from = 0; from + kWindow <= samples.size(); from += kWindow / 4)
    if (tone_power(samples, from, kWindow, 1000) > 0.001) return double(from) * 1000 / 48000;
  return -1;
}

class AppendVideo : public ::testing::Test {
 protected:
  // A 1 s video of 160 × 90 at 25 frames per second, with a 1000 Hz tone
  // from its first frame when `sound`.
  fs::path make_video(bool sound) {
    const fs::path video = root_ / (sound ? "clip-sound.mp4" : "clip.mp4");
    std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25"};
    if (sound) args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000"});
    args.insert(args.end(), {"-t", "1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    if (sound) args.insert(args.end(), {"-c:a", "aac"});
    args.push_back(video.string());
    test::run_test_ffmpeg(args);
    return video;
  }

  test::ScopedEnv ffprobe_{"KR_FFPROBE", "/usr/bin/ffprobe"};
  test::ScopedEnv ffmpeg_{"KR_FFMPEG", "/usr/bin/ffmpeg"};
  kr::test::TempFolder root_{"append-video"};
  fs::path recording_ = root_ / "recording";
};

TEST_F(AppendVideo, TheVideosSoundStartsWithItsPicture) {
  test::copy_generated_folder({.session_ms = {2000}, .preset = "ultrafast", .camera = true}, recording_);
  // A microphone file that ends 500 ms before the screen video: the video's
  // sound must still start where its picture does.
  test::run_test_ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "1.5", "-c:a", "aac",
                         (root_ / "short.m4a").string()});
  fs::rename(root_ / "short.m4a", recording_ / "channel-2-microphone-0.m4a");
  const std::string camera_before = test::read_whole_file(recording_ / "channel-3-camera-0.m3u8");
  const fs::path video = make_video(true);

  core::Progress progress;
  auto appended = append_video_to_recording(recording_, video, progress, core::CancelFlag());
  ASSERT_TRUE(appended) << appended.error().display();
  const auto [dr, dv] = *appended;
  EXPECT_NEAR(dr, 2000, 20);
  EXPECT_NEAR(dv, 1000, 30);
  EXPECT_LE(progress.done(), std::uint64_t(dr + dv));
  EXPECT_NEAR(test::media_duration_ms(recording_ / "channel-1-display-0.m3u8"), dr + dv, 1000.0 / 60 + 1);

  const auto samples = test::decoded_samples(recording_ / "channel-2-microphone-0.m4a", root_ / "mic.f32");
  EXPECT_NEAR(tone_start_ms(samples), dr, 1024.0 * 1000 / 48000);
  EXPECT_EQ(test::read_whole_file(recording_ / "channel-3-camera-0.m3u8"), camera_before);
  EXPECT_FALSE(fs::exists(recording_ / ".append"));

  auto metadata = project::load_recording_metadata(recording_);
  ASSERT_TRUE(metadata) << metadata.error().display();
  const Json document = parse(test::read_whole_file(recording_ / "metadata.json"));
  const Json& screen = *first_recorder(document, {"display"});
  EXPECT_EQ(core::write_json_compact(screen["configuration"]["krAppended"]),
            core::write_json_compact(
                recording_integerize_json_numbers(Json::array({Json::array({dr, dv})}))));
  EXPECT_NEAR(json_number(core::json_member(screen["sessions"][0], "durationMs")).value_or(0), 2000 + dv, 1);
  EXPECT_EQ(document["recorders"].size(), 5u);  // no recorder added
}

TEST_F(AppendVideo, MicrophonesMadeAndPadded) {
  // No microphone and a video with sound: a new, silent-first microphone.
  test::copy_generated_folder({.session_ms = {1000}, .preset = "ultrafast", .microphone = false}, recording_);
  auto appended = append_video_to_recording(recording_, make_video(true), core::Progress(), core::CancelFlag());
  ASSERT_TRUE(appended) << appended.error().display();
  const Json document = parse(test::read_whole_file(recording_ / "metadata.json"));
  const Json& added = document["recorders"].back();
  EXPECT_EQ(added["type"], "microphone");
  const std::string file = added["sessions"][0]["outputFilename"].get<std::string>();
  EXPECT_EQ(file, "channel-" + std::to_string(*recorder_channel_number(added)) + "-microphone-0.m4a");
  const auto samples = test::decoded_samples(recording_ / file, root_ / "new.f32");
  EXPECT_NEAR(tone_start_ms(samples), appended->first, 1024.0 * 1000 / 48000);

  // A microphone and a video without sound: silence after it, nothing added.
  const std::size_t recorders = document["recorders"].size();
  auto silent = append_video_to_recording(recording_, make_video(false), core::Progress(), core::CancelFlag());
  ASSERT_TRUE(silent) << silent.error().display();
  const Json after = parse(test::read_whole_file(recording_ / "metadata.json"));
  EXPECT_EQ(after["recorders"].size(), recorders);
  EXPECT_NEAR(test::media_duration_ms(recording_ / file), silent->first + silent->second, 50);
  EXPECT_EQ(first_recorder(after, {"display"})->at("configuration").at("krAppended").size(), 2u);

  // Neither: no microphone at all.
  fs::remove_all(recording_);
  test::copy_generated_folder({.session_ms = {1000}, .preset = "ultrafast", .microphone = false}, recording_);
  ASSERT_TRUE(append_video_to_recording(recording_, make_video(false), core::Progress(), core::CancelFlag()));
  for (const auto& entry : fs::directory_iterator(recording_))
    EXPECT_NE(entry.path().extension(), ".m4a") << entry.path();
}

TEST_F(AppendVideo, RefusalsAndFailuresChangeNothing) {
  test::copy_generated_folder({.session_ms = {1000}, .preset = "ultrafast"}, recording_);
  const fs::path video = make_video(true);
  const std::string original = test::read_whole_file(recording_ / "metadata.json");
  auto rewrite = [&](const std::string& from, const std::string& to) {
    std::string text = original;
    text.replace(text.find(from), from.size(), to);
    write_text(recording_ / "metadata.json", text);
  };

  rewrite(R"("type": "display")", R"("type": "window")");
  auto before = folder_tree(recording_);
  auto window = append_video_to_recording(recording_, video, core::Progress(), core::CancelFlag());
  ASSERT_FALSE(window);
  EXPECT_EQ(window.error(), RecordingError::invalid_config("the recording has no screen video"));
  EXPECT_EQ(folder_tree(recording_), before);
  write_text(recording_ / "metadata.json", original);

  before = folder_tree(recording_);
  core::CancelFlag cancelled;
  cancelled.cancel();
  auto cancel = append_video_to_recording(recording_, video, core::Progress(), cancelled);
  ASSERT_FALSE(cancel);
  EXPECT_EQ(cancel.error(), RecordingError::capture("cancelled"));
  EXPECT_EQ(folder_tree(recording_), before);

  for (const FolderEditStage stage : {FolderEditStage::Encoded, FolderEditStage::FilesSwapped}) {
    auto failed = append_video_to_recording(recording_, video, core::Progress(), core::CancelFlag(),
                                            [&](FolderEditStage at) -> Result<void, RecordingError> {
                                              if (at != stage) return {};
                                              return fail(RecordingError::capture("injected"));
                                            });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), RecordingError::capture("injected"));
    EXPECT_EQ(folder_tree(recording_), before) << int(stage);
  }
}

TEST_F(AppendVideo, APausedRecordingIsRefused) {
  test::copy_generated_folder({.session_ms = {1000, 500}, .preset = "ultrafast"}, recording_);
  const auto before = folder_tree(recording_);
  auto paused = append_video_to_recording(recording_, make_video(false), core::Progress(), core::CancelFlag());
  ASSERT_FALSE(paused);
  EXPECT_EQ(paused.error(),
            RecordingError::invalid_config("a recording that was paused and resumed cannot be extended yet"));
  EXPECT_EQ(folder_tree(recording_), before);
}

}  // namespace
}  // namespace kr::recording
