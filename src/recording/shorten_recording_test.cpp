#include "recording/shorten_recording.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/json/json_writer.hpp"
#include "core/testing/temp_folder.hpp"
#include "project/recording/input_events.hpp"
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

TEST(ShortenJobs, OneCopyPerChannel) {
  kr::test::TempFolder folder("shorten-jobs");
  write_text(folder / "cam-0.m3u8", "");
  write_text(folder / "cam.mp4", "");
  const ChannelFiles all{"d-0.m3u8", "m.m4a", "s.m4a", "cam-0.m3u8"};
  const auto jobs = shorten_jobs(folder.path(), all, 12345.6);
  ASSERT_EQ(jobs.size(), 4u);
  const std::string expected_outputs[] = {"d-0.m3u8", "m.m4a", "s.m4a", "cam-0.m3u8"};
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const auto& job = jobs[i];
    EXPECT_EQ(job[0], "-protocol_whitelist");
    auto t = std::find(job.begin(), job.end(), "-t");
    ASSERT_NE(t, job.end());
    EXPECT_EQ(*(t + 1), "12.346");
    EXPECT_EQ(job.back(), expected_outputs[i]);
    EXPECT_NE(std::find(job.begin(), job.end(), (fs::absolute(folder.path()) / expected_outputs[i]).string()),
              job.end());
  }
  // A camera stored as one file, or missing, is left alone.
  EXPECT_EQ(shorten_jobs(folder.path(), {"d-0.m3u8", std::nullopt, std::nullopt, "cam.mp4"}, 1000).size(), 1u);
  EXPECT_EQ(shorten_jobs(folder.path(), {"d-0.m3u8", "m.m4a", std::nullopt, "gone-0.m3u8"}, 1000).size(), 2u);
}

class ShortenGenerated : public ::testing::Test {
 protected:
  void SetUp() override {
    test::copy_generated_folder({.session_ms = {2000}, .preset = "ultrafast", .camera = true}, recording_);
  }
  // Sets the screen recorder's `krParts` and `krAppended`.
  void set_screen_keys(const std::string& parts, const std::string& appended) {
    Json document = parse(test::read_whole_file(recording_ / "metadata.json"));
    Json& screen = *const_cast<Json*>(first_recorder(document, {"display"}));
    screen["configuration"]["krParts"] = parse(parts);
    screen["configuration"]["krAppended"] = parse(appended);
    write_text(recording_ / "metadata.json", core::write_json_pretty(document));
  }
  Json screen_configuration() {
    const Json document = parse(test::read_whole_file(recording_ / "metadata.json"));
    return first_recorder(document, {"display"})->at("configuration");
  }

  test::ScopedEnv ffprobe_{"KR_FFPROBE", "/usr/bin/ffprobe"};
  test::ScopedEnv ffmpeg_{"KR_FFMPEG", "/usr/bin/ffmpeg"};
  kr::test::TempFolder root_{"shorten"};
  fs::path recording_ = root_ / "recording";
};

TEST_F(ShortenGenerated, NothingToCut) {
  const double d = test::media_duration_ms(recording_ / "channel-1-display-0.m3u8");
  const auto before = folder_tree(recording_);
  for (const double keep : {0.0, -5.0, d - 1, d, d + 100}) {
    ASSERT_TRUE(shorten_recording(recording_, keep)) << keep;
    EXPECT_EQ(folder_tree(recording_), before) << keep;
  }
  ASSERT_TRUE(shorten_recording(recording_, d - 1.5));
  EXPECT_NE(folder_tree(recording_), before);
}

TEST_F(ShortenGenerated, CutsMediaEventsAndMetadata) {
  const std::string rect = R"("rect01":{"x":0,"y":0,"width":1,"height":1})";
  set_screen_keys("[{\"startMs\":0," + rect + "},{\"startMs\":1000," + rect + "},{\"startMs\":1500," + rect +
                      "},{\"startMs\":\"x\"}]",
                  "[[0,1000],[1000,1000],[1500,500],\"x\"]");
  const double d = test::media_duration_ms(recording_ / "channel-1-display-0.m3u8");
  const std::string raw_before = test::read_whole_file(recording_ / "metadata-raw.json");

  ASSERT_TRUE(shorten_recording(recording_, 1500));
  EXPECT_NEAR(test::media_duration_ms(recording_ / "channel-1-display-0.m3u8"), 1500, 1000.0 / 60 + 1);
  EXPECT_NEAR(test::media_duration_ms(recording_ / "channel-2-microphone-0.m4a"), 1500, 50);
  EXPECT_NEAR(test::media_duration_ms(recording_ / "channel-3-camera-0.m3u8"), 1500, 1000.0 / 30 + 1);
  EXPECT_FALSE(fs::exists(recording_ / ".trim"));
  EXPECT_EQ(test::read_whole_file(recording_ / "metadata-raw.json"), raw_before);
  // Every segment left is one of the new playlist's.
  const std::string playlist = test::read_whole_file(recording_ / "channel-1-display-0.m3u8");
  for (const auto& entry : fs::directory_iterator(recording_)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("channel-1-display-0-")) {
      EXPECT_NE(playlist.find(name), std::string::npos) << name;
    }
  }

  Json configuration = screen_configuration();
  EXPECT_EQ(configuration["krParts"].size(), 2u);
  EXPECT_EQ(core::write_json_compact(configuration["krAppended"]), "[[0,1000],[1000,1000]]");
  auto metadata = project::load_recording_metadata(recording_);
  ASSERT_TRUE(metadata) << metadata.error().display();
  for (const auto& recorder : metadata->recorders)
    if (recorder.type == "display") {
      EXPECT_NEAR(recorder.sessions[0].durationMs, 2000 - (d - 1500), 1);
    }
  const auto& input = *std::find_if(metadata->recorders.begin(), metadata->recorders.end(),
                                    [](const auto& r) { return r.type == "input"; });
  auto events = project::load_input_events(recording_, input.sessions[0]);
  ASSERT_TRUE(events) << events.error().display();
  for (const auto& move : events->mouse_moves) EXPECT_LT(move.processTimeMs, 1000 + 1500);
  EXPECT_EQ(events->mouse_moves.size(), 6u);  // at 125, 375, ... 1375 ms
  EXPECT_TRUE(events->keystrokes.empty());    // the key falls at 1500 ms

  // Cutting before every appended range takes the key away.
  set_screen_keys("[{\"startMs\":0," + rect + "},{\"startMs\":1000," + rect + "}]", "[[600,400]]");
  ASSERT_TRUE(shorten_recording(recording_, 500));
  EXPECT_FALSE(screen_configuration().contains("krAppended"));
  EXPECT_EQ(screen_configuration()["krParts"].size(), 1u);
}

TEST_F(ShortenGenerated, FailuresChangeNothing) {
  const auto before = folder_tree(recording_);
  for (const FolderEditStage stage :
       {FolderEditStage::Encoded, FolderEditStage::InputsMerged, FolderEditStage::FilesSwapped}) {
    auto failed = shorten_recording(recording_, 1000, [&](FolderEditStage at) -> Result<void, RecordingError> {
      if (at != stage) return {};
      return fail(RecordingError::capture("injected"));
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), RecordingError::capture("injected"));
    EXPECT_EQ(folder_tree(recording_), before) << int(stage);
  }
  // A microphone the metadata names but the folder lacks fails its run.
  fs::rename(recording_ / "channel-2-microphone-0.m4a", root_ / "kept.m4a");
  const auto without = folder_tree(recording_);
  auto missing = shorten_recording(recording_, 1000);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().display().starts_with("capture: ffmpeg could not shorten the recording: "))
      << missing.error().display();
  EXPECT_EQ(folder_tree(recording_), without);
}

}  // namespace
}  // namespace kr::recording
