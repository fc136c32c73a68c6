#include "recording/join_source.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "core/json/json_writer.hpp"
#include "core/testing/temp_folder.hpp"
#include "fixtures/recording_folder.hpp"
#include "recording/join_test_support.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using core::Json;
using test::parse;
using test::ScopedEnv;
using test::write_text;

// A recording document whose first recorder is `screen` (a recorder object's
// members, without braces) and whose top-level sessions are `sessions`.
std::string document(std::string_view recorders, std::string_view sessions = "[]") {
  return R"({"recorders":[)" + std::string(recorders) + R"(],"sessions":)" + std::string(sessions) + "}";
}

std::string display(std::string_view session, std::string_view configuration = "{}",
                    std::string_view type = "display") {
  return R"({"id":"channel-1-display","type":")" + std::string(type) + R"(","configuration":)" +
         std::string(configuration) + R"(,"sessions":[)" + std::string(session) + "]}";
}

class JoinSourceLoad : public ::testing::Test {
 protected:
  void SetUp() override { test::write_tiny_video(video_); }

  // Loads a folder holding "screen.mp4" and `metadata`.
  Result<JoinSource, RecordingError> load(const std::string& metadata) {
    const fs::path recording = root_ / ("case-" + std::to_string(count_++));
    fs::create_directories(recording);
    fs::copy_file(video_, recording / "screen.mp4");
    write_text(recording / "metadata.json", metadata);
    return load_join_source(recording);
  }

  ScopedEnv ffprobe_{"KR_FFPROBE", "/usr/bin/ffprobe"};
  kr::test::TempFolder root_{"join-source"};
  fs::path video_ = root_ / "screen.mp4";
  int count_ = 0;
};

TEST_F(JoinSourceLoad, Refusals) {
  struct Case {
    std::string metadata;
    std::string message;
  };
  const std::string paused = "invalid configuration: a recording that was paused and resumed cannot be joined yet";
  const std::string no_file = "invalid configuration: the screen video has no file";
  const Case cases[] = {
      {"[]", "invalid configuration: the recording has no screen video"},
      {R"({"recorders":{}})", "invalid configuration: the recording has no screen video"},
      {document(R"({"type":"camera","sessions":[{"outputFilename":"screen.mp4"}]})"),
       "invalid configuration: the recording has no screen video"},
      {document(R"({"type":"Display","sessions":[{"outputFilename":"screen.mp4"}]})"),
       "invalid configuration: the recording has no screen video"},
      {document(display(R"({"outputFilename":"screen.mp4"},{"outputFilename":"screen.mp4"})")), paused},
      {document(display("")), paused},
      {document(R"({"type":"display"})"), paused},
      {document(R"({"type":"display","sessions":{}})"), paused},
      {document(display("{}")), no_file},
      {document(display(R"({"outputFilename":7})")), no_file},
      // Names that would leave the folder count as missing.
      {document(display(R"({"outputFilename":"../screen.mp4"})")), no_file},
      {document(display(R"({"outputFilename":"/etc/passwd"})")), no_file},
      {document(display(R"({"outputFilename":"sub/screen.mp4"})")), no_file},
      {document(display(R"({"outputFilename":".."})")), no_file},
      {document(display(R"({"outputFilename":""})")), no_file},
      {document(display(R"({"outputFilename":"gone.mp4"})")),
       "invalid configuration: "},
      {"{", "JSON: EOF while parsing an object at line 1"},
  };
  for (const Case& c : cases) {
    auto source = load(c.metadata);
    ASSERT_FALSE(source) << c.metadata;
    EXPECT_TRUE(source.error().display().starts_with(c.message)) << c.metadata << "\n" << source.error().display();
  }

  const fs::path empty = root_ / "empty";
  fs::create_directories(empty);
  auto missing = load_join_source(empty);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), RecordingError::Kind::Io);
  EXPECT_EQ(missing.error().path(), empty / "metadata.json");
}

TEST_F(JoinSourceLoad, ScreenRecorderAndItsFacts) {
  struct Case {
    std::string name;
    std::string metadata;
    Rect area;
    double start_ms;
  };
  const Case cases[] = {
      {"window recorder", document(display(R"({"outputFilename":"screen.mp4","processTimeStartMs":250})", "{}",
                                           "window")),
       {0, 0, 64, 36}, 250},
      {"window before display",
       document(display(R"({"outputFilename":"screen.mp4"})", "{}", "window") + "," +
                display(R"({"outputFilename":"gone.mp4"})")),
       {0, 0, 64, 36}, 0},
      {"bounds", document(display(R"({"outputFilename":"screen.mp4","bounds":[10,20,640,360]})")),
       {10, 20, 640, 360}, 0},
      {"bounds with width 0 falls back to the crop",
       document(display(R"({"outputFilename":"screen.mp4","bounds":{"x":1,"y":2,"width":0,"height":5}})",
                        R"({"cropRect":{"x":3,"y":4,"width":30,"height":20}})")),
       {3, 4, 30, 20}, 0},
      {"neither usable gives the probed size",
       document(display(R"({"outputFilename":"screen.mp4","bounds":null,"processTimeStartMs":"5"})",
                        R"({"cropRect":[1,2,3]})")),
       {0, 0, 64, 36}, 0},
  };
  for (const Case& c : cases) {
    auto source = load(c.metadata);
    ASSERT_TRUE(source) << c.name << ": " << source.error().display();
    EXPECT_EQ(source->display_file, "screen.mp4") << c.name;
    EXPECT_EQ(source->display_probe.width, 64u) << c.name;
    EXPECT_NEAR(source->display_probe.duration_ms, 500, 1) << c.name;
    EXPECT_EQ((Rect{source->origin_x, source->origin_y, source->width, source->height}), c.area) << c.name;
    EXPECT_EQ(source->display_start_ms, c.start_ms) << c.name;
    EXPECT_TRUE(source->display_session.is_object()) << c.name;
  }
}

TEST_F(JoinSourceLoad, BoundsMovesAndPartsAreAllOrNothing) {
  auto with_configuration = [&](std::string_view configuration) {
    auto source = load(document(display(R"({"outputFilename":"screen.mp4"})", configuration)));
    EXPECT_TRUE(source) << configuration;
    return source ? std::move(*source) : JoinSource{};
  };
  auto sorted = with_configuration(
      R"({"krBoundsMoves":[[2000,5,5],[1000,0,0],[0.0,1,1],[-0.0,2,2]],)"
      R"("krParts":[{"startMs":900,"rect01":[0,0,1,1]},[100,{"x":0,"y":0,"width":0.5,"height":1}]]})");
  EXPECT_EQ(sorted.bounds_moves, (std::vector<BoundsMove>{{-0.0, 2, 2}, {0, 1, 1}, {1000, 0, 0}, {2000, 5, 5}}));
  EXPECT_TRUE(std::signbit(sorted.bounds_moves[0].time_ms));
  EXPECT_EQ(sorted.parts, (std::vector<Part>{{100, {0, 0, 0.5, 1}}, {900, {0, 0, 1, 1}}}));

  for (std::string_view bad : {R"({"krBoundsMoves":[[1000,0,0],[2000,5,5,5]]})",
                               R"({"krBoundsMoves":[[1000,0,0],[2000,"5",5]]})", R"({"krBoundsMoves":{}})"}) {
    EXPECT_TRUE(with_configuration(bad).bounds_moves.empty()) << bad;
  }
  EXPECT_TRUE(with_configuration(R"({"krParts":[{"startMs":0,"rect01":[0,0,1,1]},{"startMs":5}]})").parts.empty());
}

TEST(JoinSourceGenerated, LoadsARecorderFolder) {
  ScopedEnv ffprobe("KR_FFPROBE", "/usr/bin/ffprobe");
  auto folder = kr::test::shared_recording_folder({.session_ms = {2000}, .preset = "ultrafast", .camera = true});
  ASSERT_TRUE(folder) << folder.error().text();
  auto source = load_join_source(*folder);
  ASSERT_TRUE(source) << source.error().display();
  EXPECT_EQ(source->display_file, "channel-1-display-0.m3u8");
  EXPECT_EQ(source->display_probe.width, 320u);
  EXPECT_EQ(source->display_probe.height, 180u);
  EXPECT_NEAR(source->display_probe.duration_ms, 2000, 40);
  EXPECT_EQ(source->display_start_ms, 1000);
  EXPECT_EQ((Rect{source->origin_x, source->origin_y, source->width, source->height}), (Rect{0, 0, 320, 180}));
  EXPECT_EQ(next_channel_number(*source), 4u);  // cursor 0, input 0, display 1, microphone 2, camera 3
  EXPECT_EQ(cursor_images_folder(*source), "cursors");

  auto microphone = recorder_file_offset(*source, {"microphone"});
  ASSERT_TRUE(microphone);
  EXPECT_EQ(microphone->first, "channel-2-microphone-0.m4a");
  EXPECT_EQ(microphone->second, 0);
  auto camera = recorder_file_offset(*source, {"camera", "webcam"});
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->first, "channel-3-camera-0.m3u8");
  EXPECT_FALSE(recorder_file_offset(*source, {"systemAudio"}));

  const JoinedCanvasSource canvas = joined_canvas_source(*source);
  EXPECT_EQ(canvas.video_width, 320u);
  EXPECT_EQ(canvas.crop_width, 320);
  EXPECT_EQ(canvas.duration_ms, source->display_probe.duration_ms);
  EXPECT_TRUE(canvas.parts.empty());
}

// A source whose metadata is `metadata`, in `folder`, without a probe.
JoinSource source_of(std::string_view metadata, fs::path folder = {}) {
  JoinSource source;
  source.folder = std::move(folder);
  source.metadata = parse(metadata);
  return source;
}

TEST(JoinSourceQueries, ChannelNumbers) {
  struct Case {
    std::string id;
    std::optional<std::uint64_t> number;
  };
  const Case cases[] = {
      {R"("channel-3-microphone")", 3},
      {R"("channel-0-cursor")", 0},
      {R"("channel-+7-camera")", 7},
      {R"("channel-channel-5")", 5},
      {R"("12")", 12},
      {R"("channel-18446744073709551615-x")", 18446744073709551615u},
      {R"("display")", std::nullopt},
      {R"("channel--1")", std::nullopt},
      {R"("channel-+-1")", std::nullopt},
      {R"("channel-++1-a")", std::nullopt},
      {R"("channel- 1-a")", std::nullopt},
      {R"("channel-")", std::nullopt},
      {R"("channel-18446744073709551616-x")", std::nullopt},
      {R"("channel-99999999999999999999-x")", std::nullopt},
      {"3", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(recorder_channel_number(parse(R"({"id":)" + c.id + "}")), c.number) << c.id;
  EXPECT_EQ(recorder_channel_number(parse("[]")), std::nullopt);

  struct Next {
    std::string recorders;
    std::uint64_t next;
  };
  const Next nexts[] = {
      {R"({"recorders":[{"id":"channel-0-cursor"},{"id":"channel-1-display"},{"id":"channel-4-camera"}]})", 5},
      {R"({"recorders":[{"id":"display"},{"id":"webcam"}]})", 2},
      {R"({"recorders":[{"id":"channel-0-cursor"}]})", 1},
      {R"({"recorders":"none"})", 2},
      {"[]", 2},
      {R"({"recorders":[{"id":"channel-18446744073709551615-x"}]})", 18446744073709551615u},
  };
  for (const Next& n : nexts) EXPECT_EQ(next_channel_number(source_of(n.recorders)), n.next) << n.recorders;
}

TEST(JoinSourceQueries, RecordersAndTheirFiles) {
  kr::test::TempFolder folder("join-source-files");
  write_text(folder / "mic.m4a", "m");
  write_text(folder / "cam.m3u8", "c");
  fs::create_directories(folder / "folder.m4a");
  JoinSource source = source_of(R"({"recorders":[
      {"id":"a","type":"camera","sessions":[]},
      {"id":"b","type":"webcam","sessions":[{"outputFilename":"cam.m3u8","processTimeStartMs":1120}]},
      {"id":"c","type":"microphone","sessions":[{"outputFilename":"mic.m4a"}]},
      {"id":"d","type":"systemAudio","sessions":[{"outputFilename":"deleted.m4a","processTimeStartMs":1}]},
      {"id":"e","type":"input","sessions":[{"outputFilename":"folder.m4a"}]},
      {"id":"f","type":"cursor","sessions":[{"outputFilename":"../mic.m4a"}],"cursorImagesFolder":"../images"},
      {"id":"g","type":"cursor","cursorImagesFolder":"images"}]})",
                                folder.path());
  source.display_start_ms = 1000;

  auto camera = find_recorder(source, {"camera", "webcam"});
  ASSERT_TRUE(camera);
  EXPECT_EQ((*camera)["id"], "b");
  EXPECT_FALSE(find_recorder(source, {"display"}));

  EXPECT_EQ(recorder_file_offset(source, {"camera", "webcam"}), (std::pair<std::string, double>{"cam.m3u8", 120}));
  EXPECT_EQ(recorder_file_offset(source, {"microphone"}), (std::pair<std::string, double>{"mic.m4a", 0}));
  EXPECT_FALSE(recorder_file_offset(source, {"systemAudio"}));  // its file was deleted
  EXPECT_FALSE(recorder_file_offset(source, {"input"}));        // a folder is no file
  EXPECT_FALSE(recorder_file_offset(source, {"cursor"}));       // outside the folder

  // The first cursor recorder decides, even when its name is refused.
  EXPECT_FALSE(cursor_images_folder(source));
  EXPECT_EQ(cursor_images_folder(source_of(R"({"recorders":[{"type":"cursor","cursorImagesFolder":"img"}]})")),
            "img");
  EXPECT_FALSE(cursor_images_folder(source_of(R"({"recorders":[{"type":"cursor","cursorImagesFolder":3}]})")));
  EXPECT_EQ(default_cursors_info_file(), "cursors.json");
}

TEST(JoinSourceQueries, UnixStart) {
  struct Case {
    std::string sessions;
    std::string screen;
    double start;
  };
  const Case cases[] = {
      {R"([{"unixStartMs":1700000000000}])", R"({"unixStartMs":5})", 1700000000000},
      {R"([{"durationMs":1}])", R"({"unixStartMs":5})", 5},
      {"[]", R"({"unixStartMs":5.5})", 5.5},
      {R"("none")", R"({"unixStartMs":"5"})", 0},
  };
  for (const Case& c : cases) {
    JoinSource source = source_of(R"({"sessions":)" + c.sessions + "}");
    source.display_session = parse(c.screen);
    EXPECT_EQ(join_source_unix_start_ms(source), c.start) << c.sessions;
  }
}

TEST(JoinSourceQueries, PositiveRects) {
  EXPECT_EQ(positive_rect_from_value(nullptr), std::nullopt);
  for (std::string_view bad : {"null", "[0,0,0,5]", "[0,0,5,-1]", R"({"x":0,"y":0,"width":5})", "[1,2,3]", "\"r\""}) {
    const Json value = parse(bad);
    EXPECT_EQ(positive_rect_from_value(&value), std::nullopt) << bad;
  }
  const Json object = parse(R"({"height":2,"width":1,"y":-4,"x":-3,"z":9})");
  EXPECT_EQ(positive_rect_from_value(&object), (Rect{-3, -4, 1, 2}));
}

TEST(JoinSourceQueries, SessionEndTimesAndPlaylistStems) {
  struct Case {
    double added;
    std::string session;
    std::string extended;
  };
  const Case cases[] = {
      {500, R"({"durationMs":1000,"processTimeStartMs":7})", R"({"durationMs":1500.0,"processTimeStartMs":7})"},
      {-2000, R"({"unixEndMs":1.5,"processTimeEndMs":5000.5,"durationMs":10000,"unixStartMs":3})",
       R"({"unixEndMs":-1998.5,"processTimeEndMs":3000.5,"durationMs":8000.0,"unixStartMs":3})"},
      {1, R"({"durationMs":"10","processTimeEndMs":null})", R"({"durationMs":"10","processTimeEndMs":null})"},
      {1e308, R"({"durationMs":1e308})", R"({"durationMs":null})"},
      {1, "[1]", "[1]"},
  };
  for (const Case& c : cases) {
    Json session = parse(c.session);
    extend_session_end_times(c.added, session);
    EXPECT_EQ(core::write_json_compact(session), c.extended) << c.session;
  }

  EXPECT_EQ(playlist_stem("channel-1-display-0.m3u8"), "channel-1-display-0");
  EXPECT_EQ(playlist_stem("a.m3u8.m3u8"), "a");
  EXPECT_EQ(playlist_stem("video.mp4"), "video.mp4");
  EXPECT_EQ(playlist_stem(".m3u8"), "");
  EXPECT_EQ(playlist_stem("a.M3U8"), "a.M3U8");
}

}  // namespace
}  // namespace kr::recording
