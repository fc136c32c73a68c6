#include "recording/join_recordings.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/json/json_writer.hpp"
#include "core/testing/temp_folder.hpp"
#include "project/recording/recording_metadata.hpp"
#include "recording/folder_edit_test_support.hpp"
#include "recording/folder_json.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using core::Json;
using test::folder_tree;
using test::parse;
using test::write_text;

const Rect kWhole{0, 0, 1, 1};

// A join source made by hand: a screen video of `duration_ms` starting at
// 1000 on the recorder's clock, and the recorders `recorders` (their files
// are made empty in `folder`).
JoinSource hand_source(const fs::path& folder, double duration_ms, const std::string& recorders) {
  JoinSource source;
  source.folder = folder;
  source.display_file = "channel-1-display-0.m3u8";
  source.display_probe = {.codec_name = "h264", .duration_ms = duration_ms, .fps = 29.97, .width = 320, .height = 180};
  source.metadata = parse(R"({"recorders":[{"id":"channel-1-display","type":"display","sessions":[)"
                          R"({"outputFilename":"channel-1-display-0.m3u8","processTimeStartMs":1000}]})" +
                          recorders + "]}");
  source.display_session = source.metadata["recorders"][0]["sessions"][0];
  source.display_start_ms = 1000;
  for (const Json& recorder : source.metadata["recorders"])
    if (const std::string* file = json_text(core::json_member(recorder["sessions"][0], "outputFilename")))
      write_text(folder / *file, "");
  return source;
}

std::string recorder(const std::string& id, const std::string& type, const std::string& file, double start) {
  return R"(,{"id":")" + id + R"(","type":")" + type + R"(","configuration":{"deviceId":"d"},"sessions":[)" +
         R"({"outputFilename":")" + file + R"(","processTimeStartMs":)" + std::to_string(start) + "}]}";
}

std::string graph_of(const JoinCommand& command) {
  auto it = std::find(command.arguments.begin(), command.arguments.end(), "-filter_complex");
  return it == command.arguments.end() ? "" : *(it + 1);
}

bool has_argument(const JoinCommand& command, const std::string& argument) {
  return std::find(command.arguments.begin(), command.arguments.end(), argument) != command.arguments.end();
}

TEST(JoinCommand, AlignsEachChannelOnItsScreenVideo) {
  kr::test::TempFolder root("join-command");
  // The microphone starts 40 ms after the base screen video and 30 ms after
  // the appended one: the base part ends at 9.990 s.
  const JoinSource base = hand_source(root / "base", 10000,
                                      recorder("channel-2-microphone", "microphone", "channel-2-microphone-0.m4a", 1040) +
                                          recorder("channel-3-camera", "camera", "cam-0.mp4", 1000));
  const JoinSource appended = hand_source(root / "appended", 5000,
                                          recorder("channel-4-microphone", "microphone", "m.m4a", 1030));
  const JoinedCanvasPlan plan =
      plan_joined_parts(joined_canvas_source(base), joined_canvas_source(appended), kWhole, kWhole);
  const JoinCommand command = join_command(base, appended, plan, std::pair(160u, 120u));
  const std::string graph = graph_of(command);

  EXPECT_NE(graph.find("[0:v]fps=30,scale=320:180,setsar=1,format=yuv420p[v0]"), std::string::npos) << graph;
  EXPECT_NE(graph.find("[2:a]aresample=48000,aformat=sample_fmts=fltp:channel_layouts=mono,apad,atrim=end=9.990,"
                       "asetpts=N/SR/TB[mic0]"),
            std::string::npos)
      << graph;
  EXPECT_NE(graph.find("[3:a]aresample=48000,aformat=sample_fmts=fltp:channel_layouts=mono,asetpts=PTS-STARTPTS[mic1]"),
            std::string::npos);
  // Only the base has a camera: the appended part is black, and the camera
  // "cam-0.mp4" becomes the playlist "cam-0.m3u8".
  EXPECT_NE(graph.find("color=c=black:s=160x120:r=30:d=5.000,format=yuv420p,setsar=1[cam1]"), std::string::npos);
  EXPECT_NE(graph.find("tpad=stop_mode=clone:stop_duration=10.000,trim=end=10.000"), std::string::npos);
  EXPECT_EQ(command.camera_rename, std::pair(std::string("cam-0.mp4"), std::string("cam-0.m3u8")));
  EXPECT_EQ(command.replaced, (std::vector<std::string>{"channel-1-display-0.m3u8", "cam-0.mp4"}));
  EXPECT_TRUE(command.new_recorders.empty());
  EXPECT_TRUE(has_argument(command, "channel-2-microphone-0.m4a"));
  EXPECT_TRUE(has_argument(command, "cam-0.m3u8"));
  EXPECT_TRUE(has_argument(command, "-protocol_whitelist"));
  EXPECT_TRUE(has_argument(command, (fs::absolute(root.path()) / "appended" / "m.m4a").string()));

  const JoinResult& result = command.result;
  EXPECT_EQ(result.microphone_offset_ms, 9990);
  EXPECT_EQ(result.no_camera_ranges, (std::vector<std::pair<double, double>>{{10000, 15000}}));
  EXPECT_TRUE(result.has_microphone);
  EXPECT_FALSE(result.has_system_audio);
  EXPECT_FALSE(result.frame_replanned);
}

TEST(JoinCommand, ChannelsOnlyTheAppendedRecordingHasGetNewNumbers) {
  kr::test::TempFolder root("join-new-channels");
  // Base channels up to 3, appended up to 4: the new channels are 5 and 6.
  const JoinSource base =
      hand_source(root / "base", 2000, R"(,{"id":"channel-3-input","type":"input","sessions":[{}]})");
  const JoinSource appended =
      hand_source(root / "appended", 1000,
                  recorder("channel-2-microphone", "microphone", "m.m4a", 1100) +
                      recorder("channel-4-webcam", "webcam", "channel-4-webcam-0.m3u8", 1000));
  const JoinedCanvasPlan plan =
      plan_joined_parts(joined_canvas_source(base), joined_canvas_source(appended), kWhole, kWhole);
  const JoinCommand command = join_command(base, appended, plan, std::pair(160u, 120u));
  const std::string graph = graph_of(command);
  // Silence up to where the appended microphone keeps its 100 ms.
  EXPECT_NE(graph.find("anullsrc=r=48000:cl=mono,atrim=duration=2.100[mic0]"), std::string::npos) << graph;
  EXPECT_NE(graph.find("color=c=black:s=160x120:r=30:d=2.000,format=yuv420p,setsar=1[cam0]"), std::string::npos);
  EXPECT_TRUE(has_argument(command, "channel-5-microphone-0.m4a"));
  EXPECT_TRUE(has_argument(command, "channel-6-camera-0.m3u8"));
  EXPECT_EQ(command.result.microphone_offset_ms, 2100);
  EXPECT_EQ(command.result.no_camera_ranges, (std::vector<std::pair<double, double>>{{0, 2000}}));
  ASSERT_EQ(command.new_recorders.size(), 2u);
  EXPECT_EQ(core::write_json_compact(command.new_recorders[0]),
            R"({"configuration":{"deviceId":"d"},"id":"channel-5-microphone","sessions":[{"outputFilename":)"
            R"("channel-5-microphone-0.m4a","durationMs":null,"processTimeStartMs":1000,"processTimeEndMs":null,)"
            R"("unixStartMs":null,"unixEndMs":null}],"type":"microphone"})");
  EXPECT_EQ(command.new_recorders[1]["id"], "channel-6-camera");
  EXPECT_EQ(command.new_recorders[1]["type"], "webcam");
}

TEST(JoinCommand, NumbersOfThePicture) {
  EXPECT_EQ(joined_video_bitrate(1920, 1080), 8132811u);
  EXPECT_EQ(joined_video_bitrate(640, 480), 1500000u);
  EXPECT_EQ(joined_video_bitrate(7680, 4320), 80000000u);
  EXPECT_EQ(whole_frame_rate(29.97), 30u);
  EXPECT_EQ(whole_frame_rate(0.4), 1u);
  EXPECT_EQ(whole_frame_rate(240), 120u);
  EXPECT_EQ(whole_frame_rate(2.5), 3u);
  EXPECT_EQ(seconds_text(12345.6), "12.346");
}

TEST(JoinCommand, AppendedRanges) {
  struct Case {
    std::string recorder;
    std::string ranges;
  };
  const Case cases[] = {
      {R"({"configuration":{"krAppended":[[5000,2000]]}})", "[[5000,2000],[12000.5,3500.0]]"},
      {R"({"configuration":{"krAppended":"x"}})", "[[12000.5,3500.0]]"},
      {R"({})", "[[12000.5,3500.0]]"},
  };
  for (const Case& c : cases) {
    Json screen = parse(c.recorder);
    ASSERT_TRUE(add_appended_range(screen, 12000.5, 3500));
    EXPECT_EQ(core::write_json_compact(screen["configuration"]["krAppended"]), c.ranges) << c.recorder;
  }
  Json odd = parse(R"({"configuration":[1]})");
  EXPECT_FALSE(add_appended_range(odd, 1, 2));
}

class JoinGenerated : public ::testing::Test {
 protected:
  test::ScopedEnv ffprobe_{"KR_FFPROBE", "/usr/bin/ffprobe"};
  test::ScopedEnv ffmpeg_{"KR_FFMPEG", "/usr/bin/ffmpeg"};
  kr::test::TempFolder root_{"join-generated"};
  fs::path base_ = root_ / "base";
  fs::path appended_ = root_ / "appended";
  const kr::test::RecordingSpec base_spec_{.session_ms = {2000}, .preset = "ultrafast", .camera = true};
};

TEST_F(JoinGenerated, EqualSizes) {
  const kr::test::RecordingSpec appended_spec{
      .session_ms = {1000}, .preset = "ultrafast", .microphone = false, .process_start_ms = 40000};
  test::copy_generated_folder(base_spec_, base_);
  test::copy_generated_folder(appended_spec, appended_);
  const auto appended_before = folder_tree(appended_);
  const std::string raw_before = test::read_whole_file(base_ / "metadata-raw.json");

  core::Progress progress;
  auto joined = join_recordings(base_, appended_, kWhole, kWhole, progress, core::CancelFlag());
  ASSERT_TRUE(joined) << joined.error().display();
  EXPECT_NEAR(joined->append_offset_ms, 2000, 20);
  EXPECT_NEAR(joined->appended_duration_ms, 1000, 20);
  EXPECT_TRUE(joined->has_microphone);
  EXPECT_FALSE(joined->microphone_offset_ms);  // only the base has one
  EXPECT_EQ(joined->no_camera_ranges.size(), 1u);           // the appended part has no camera
  EXPECT_FALSE(joined->frame_replanned);
  EXPECT_LE(progress.done(), 3000u);

  const double total = joined->append_offset_ms + joined->appended_duration_ms;
  EXPECT_NEAR(test::media_duration_ms(base_ / "channel-1-display-0.m3u8"), total, 1000.0 / 60 + 1);
  EXPECT_NEAR(test::media_duration_ms(base_ / "channel-2-microphone-0.m4a"), total, 50);
  EXPECT_NEAR(test::media_duration_ms(base_ / "channel-3-camera-0.m3u8"), total, 1000.0 / 30 + 1);
  EXPECT_FALSE(fs::exists(base_ / ".join"));
  EXPECT_EQ(folder_tree(appended_), appended_before);
  EXPECT_EQ(test::read_whole_file(base_ / "metadata-raw.json"), raw_before);

  auto metadata = project::load_recording_metadata(base_);
  ASSERT_TRUE(metadata) << metadata.error().display();
  const Json document = parse(test::read_whole_file(base_ / "metadata.json"));
  const Json* screen = first_recorder(document, {"display"});
  ASSERT_TRUE(screen);
  EXPECT_EQ(core::write_json_compact((*screen)["configuration"]["krAppended"]),
            core::write_json_compact(recording_integerize_json_numbers(Json::array(
                {Json::array({joined->append_offset_ms, joined->appended_duration_ms})}))));
  EXPECT_FALSE((*screen)["configuration"].contains("krParts"));
  EXPECT_NEAR(json_number(core::json_member(*first_session(*screen), "durationMs")).value_or(0), total, 20);
  EXPECT_NEAR(json_number(core::json_member(document["sessions"][0], "durationMs")).value_or(0), total, 20);

  // The frame just after the join is the appended recording's first.
  const fs::path png = root_ / "join-point.png";  // decodes; a person can look at it while debugging
  test::run_test_ffmpeg({"-allowed_extensions", "ALL", "-i", (base_ / "channel-1-display-0.m3u8").string(), "-ss",
                         seconds_text(joined->append_offset_ms + 8), "-frames:v", "1", png.string()});
}

TEST_F(JoinGenerated, DifferentSizesMakeACanvasOfParts) {
  const kr::test::RecordingSpec appended_spec{.session_ms = {1000}, .width = 640, .height = 480,
                                              .preset = "ultrafast", .input_events = false};
  test::copy_generated_folder(base_spec_, base_);
  test::copy_generated_folder(appended_spec, appended_);
  auto joined = join_recordings(base_, appended_, kWhole, kWhole, core::Progress(), core::CancelFlag());
  ASSERT_TRUE(joined) << joined.error().display();
  EXPECT_TRUE(joined->frame_replanned);
  EXPECT_EQ(joined->no_camera_ranges, (std::vector<std::pair<double, double>>{
                                     {joined->append_offset_ms, joined->append_offset_ms + joined->appended_duration_ms}}));
  EXPECT_NEAR(*joined->microphone_offset_ms, joined->append_offset_ms, 1);

  auto picture = ffprobe_json(base_ / "channel-1-display-0.m3u8", media::InputOrigin::OwnRecording);
  ASSERT_TRUE(picture) << picture.error().display();
  EXPECT_EQ(picture->width, 640u);
  EXPECT_EQ(picture->height, 480u);
  const Json document = parse(test::read_whole_file(base_ / "metadata.json"));
  const Json& screen = *first_recorder(document, {"display"});
  const Json expected_parts = recording_integerize_json_numbers(parse(
      R"([{"startMs":0.0,"rect01":{"x":0.0,"y":0.0,"width":0.5,"height":0.375}},)"
      R"({"startMs":)" + core::write_json_compact(Json(joined->append_offset_ms)) +
      R"(,"rect01":{"x":0.0,"y":0.0,"width":1.0,"height":1.0}}])"));
  EXPECT_EQ(core::write_json_compact(screen["configuration"]["krParts"]), core::write_json_compact(expected_parts));
  EXPECT_EQ(core::write_json_compact(screen["sessions"][0]["bounds"]), R"({"height":480,"width":640,"x":0,"y":0})");
}

TEST_F(JoinGenerated, AFailureAtAnyStageChangesNothing) {
  const kr::test::RecordingSpec appended_spec{.session_ms = {500}, .preset = "ultrafast", .process_start_ms = 9000};
  test::copy_generated_folder(base_spec_, base_);
  test::copy_generated_folder(appended_spec, appended_);
  // An image only the appended recording has, so that the copy adds one.
  fs::copy_file(appended_ / "cursors" / "arrow.png", appended_ / "cursors" / "pointer.png");
  const auto before = folder_tree(base_);

  core::CancelFlag cancelled;
  cancelled.cancel();
  auto cancel = join_recordings(base_, appended_, kWhole, kWhole, core::Progress(), cancelled);
  ASSERT_FALSE(cancel);
  EXPECT_EQ(cancel.error(), RecordingError::capture("cancelled"));
  EXPECT_EQ(folder_tree(base_), before);

  for (const FolderEditStage stage : {FolderEditStage::Encoded, FolderEditStage::InputsMerged,
                                      FolderEditStage::FilesSwapped, FolderEditStage::CursorImagesCopied}) {
    bool reached = false;
    auto failed = join_recordings(base_, appended_, kWhole, kWhole, core::Progress(), core::CancelFlag(),
                                  [&](FolderEditStage at) -> Result<void, RecordingError> {
                                    if (at != stage) return {};
                                    reached = true;
                                    if (stage == FolderEditStage::CursorImagesCopied) {
                                      EXPECT_TRUE(fs::exists(base_ / "cursors" / "pointer.png"));
                                    }
                                    return fail(RecordingError::capture("injected"));
                                  });
    EXPECT_TRUE(reached) << int(stage);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), RecordingError::capture("injected"));
    EXPECT_EQ(folder_tree(base_), before) << int(stage);
  }

  // A microphone file ffmpeg cannot read fails the run itself.
  write_text(appended_ / "channel-2-microphone-0.m4a", "not sound");
  auto broken = join_recordings(base_, appended_, kWhole, kWhole, core::Progress(), core::CancelFlag());
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().display().starts_with("capture: ffmpeg could not join the projects: "))
      << broken.error().display();
  EXPECT_EQ(folder_tree(base_), before);
}

}  // namespace
}  // namespace kr::recording
