#include "recording/metadata_writer.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/json/json_value.hpp"
#include "core/json/json_writer.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/testing/temporary_files.hpp"
#include "project/recording/recording_metadata.hpp"
#include "recording/folder_json.hpp"
#include "recording/recording_test_support.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using core::Json;
using test::read_whole_file;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

SessionRecord session(std::uint64_t index, double start, double end) {
  return {index, start, end, 1700000000000.0 + start, 1700000000000.0 + end};
}

RecordingDescription full_description() {
  RecordingDescription d;
  d.crop = Rect{0, 0, 1280.5, 720};
  d.excluded_window_ids = {7, 42};
  d.bounds_moves = {{1000, 10, 20.5}};
  d.bounds = Rect{0, 0, 1920, 1080};
  d.display_refresh_rate = 59.94;
  d.recording_scale = 2;
  d.display_id = 3;
  d.version = "kestrova-0.1.65";
  d.audio_channels = {{std::nullopt, "microphone", 2}};
  d.camera = CameraChannelDescription{"Cam \"HD\" \u00e9", 3};
  d.sessions = {session(0, 1500, 4000.25)};
  d.capture_key_strokes = true;
  return d;
}

// The file as the other recorder lays it out, member by member.
constexpr std::string_view kFullGolden = R"({
  "logFilename": "ravazavizire.log",
  "ravazavizireVersion": "kestrova-0.1.65",
  "recorders": [
    {
      "configuration": {},
      "cursorImagesFolder": "cursors",
      "cursorsInfoFile": "cursors.json",
      "id": "channel-0-cursor",
      "type": "cursor"
    },
    {
      "configuration": {
        "captureKeyStrokes": true
      },
      "id": "channel-0-input",
      "sessions": [
        {
          "durationMs": 2500.25,
          "keyStrokesFilename": "keystrokes-0.json",
          "mouseClicksFilename": "mouseclicks-0.json",
          "mouseMovesFilename": "mousemoves-0.json",
          "processTimeEndMs": 4000.25,
          "processTimeStartMs": 1500,
          "unixEndMs": 1700000004000.25,
          "unixStartMs": 1700000001500
        }
      ],
      "type": "input"
    },
    {
      "configuration": {
        "cropRect": {
          "height": 720,
          "width": 1280.5,
          "x": 0,
          "y": 0,
          "yAxis": "topBasedIncreasingDownwards"
        },
        "displayId": 3,
        "excludeFinderDesktopIcons": false,
        "excludedWindowIds": [
          7,
          42
        ],
        "krBoundsMoves": [
          [
            1000,
            10,
            20.5
          ]
        ],
        "videoCompressionSettings": {
          "maxKeyFrameInterval": 120,
          "quality": 0.85
        }
      },
      "id": "channel-1-display",
      "sessions": [
        {
          "bounds": {
            "height": 1080,
            "width": 1920,
            "x": 0,
            "y": 0
          },
          "displayRefreshRate": 59.94,
          "durationMs": 2500.25,
          "outputFilename": "channel-1-display-0.m3u8",
          "processTimeEndMs": 4000.25,
          "processTimeStartMs": 1500,
          "recordingScale": 2,
          "unixEndMs": 1700000004000.25,
          "unixStartMs": 1700000001500
        }
      ],
      "type": "display"
    },
    {
      "configuration": {},
      "id": "channel-2-microphone",
      "sessions": [
        {
          "durationMs": 2500.25,
          "outputFilename": "channel-2-microphone-0.m4a",
          "processTimeEndMs": 4000.25,
          "processTimeStartMs": 1500,
          "unixEndMs": 1700000004000.25,
          "unixStartMs": 1700000001500
        }
      ],
      "type": "microphone"
    },
    {
      "configuration": {
        "deviceId": "Cam \"HD\" é"
      },
      "id": "channel-3-camera",
      "sessions": [
        {
          "durationMs": 2500.25,
          "outputFilename": "channel-3-camera-0.m3u8",
          "processTimeEndMs": 4000.25,
          "processTimeStartMs": 1500,
          "unixEndMs": 1700000004000.25,
          "unixStartMs": 1700000001500
        }
      ],
      "type": "camera"
    }
  ],
  "sessions": [
    {
      "durationMs": 2500.25,
      "processTimeEndMs": 4000.25,
      "processTimeStartMs": 1500,
      "unixEndMs": 1700000004000.25,
      "unixStartMs": 1700000001500
    }
  ],
  "state": "partial"
})";

// The start of a recording without an input recorder: no sessions anywhere.
constexpr std::string_view kStartGolden = R"({
  "logFilename": "ravazavizire.log",
  "ravazavizireVersion": "kestrova-0.1.65",
  "recorders": [
    {
      "configuration": {
        "displayId": 0,
        "excludeFinderDesktopIcons": true,
        "excludedWindowIds": [],
        "videoCompressionSettings": {
          "maxKeyFrameInterval": 120,
          "quality": 0.85
        }
      },
      "id": "channel-1-display",
      "sessions": [],
      "type": "display"
    },
    {
      "configuration": {
        "deviceId": "Monitor"
      },
      "id": "channel-2-systemAudio",
      "sessions": [],
      "type": "systemAudio"
    }
  ],
  "sessions": [],
  "state": "complete"
})";

TEST(MetadataWriter, GoldenDocuments) {
  EXPECT_EQ(core::write_json_pretty(build_recording_metadata(full_description(), kStatePartial)), kFullGolden);

  RecordingDescription start;
  start.version = "kestrova-0.1.65";
  start.exclude_desktop_icons = true;
  start.audio_channels = {{"Monitor", "systemAudio", 2}};
  EXPECT_EQ(core::write_json_pretty(build_recording_metadata(start, kStateComplete)), kStartGolden);
}

TEST(MetadataWriter, RecordersAndSessions) {
  RecordingDescription d = full_description();
  d.sessions.push_back(session(1, 5000, 7000));
  d.capture_key_strokes = false;
  d.bounds_moves.clear();
  d.crop.reset();
  d.display_refresh_rate = kNaN;
  const Json doc = build_recording_metadata(d, kStatePartial);
  const Json& recorders = doc["recorders"];
  ASSERT_EQ(recorders.size(), 5u);
  // Key strokes off: the input recorder says so, the cursor recorder stays.
  EXPECT_EQ(recorders[0]["id"], "channel-0-cursor");
  EXPECT_FALSE(recorders[0].contains("sessions"));
  EXPECT_EQ(recorders[1]["configuration"]["captureKeyStrokes"], false);
  EXPECT_EQ(recorders[1]["sessions"][1]["mouseMovesFilename"], "mousemoves-1.json");
  EXPECT_EQ(recorders[1]["sessions"][1]["keyStrokesFilename"], "keystrokes-1.json");
  // No crop, no bounds moves: neither key.
  EXPECT_FALSE(recorders[2]["configuration"].contains("cropRect"));
  EXPECT_FALSE(recorders[2]["configuration"].contains("krBoundsMoves"));
  EXPECT_EQ(recorders[2]["sessions"][1]["outputFilename"], "channel-1-display-1.m3u8");
  EXPECT_TRUE(recorders[2]["sessions"][0]["displayRefreshRate"].is_null());
  EXPECT_EQ(recorders[3]["sessions"][1]["outputFilename"], "channel-2-microphone-1.m4a");
  EXPECT_EQ(recorders[4]["sessions"][1]["outputFilename"], "channel-3-camera-1.m3u8");
  ASSERT_EQ(doc["sessions"].size(), 2u);
  EXPECT_TRUE(core::json_identical(doc["sessions"][1]["durationMs"], Json(2000u)));

  // Without an input recorder the display recorder comes first.
  d.capture_key_strokes.reset();
  const Json plain = build_recording_metadata(d, kStatePartial);
  EXPECT_EQ(plain["recorders"][0]["id"], "channel-1-display");
  EXPECT_EQ(plain["recorders"].size(), 3u);
}

// Each recorder's sessions start at the session's media time 0 (the
// screen's first grab), a late camera at its first frame; the top level keeps
// the session's own start. The running session comes last, marked unfinished
// and ending where it starts.
TEST(MetadataWriter, MediaStartsAndTheRunningSession) {
  RecordingDescription d = full_description();
  d.audio_channels = {{std::nullopt, "microphone", 2}};
  d.camera = CameraChannelDescription{"cam", 3};
  d.sessions[0].media_start_ms = 1620;
  d.sessions[0].channel_starts = {{3, 1650}};
  d.running = session(1, 5000, 5000);
  d.running->media_start_ms = 5100;
  const Json doc = build_recording_metadata(d, kStatePartial);
  const Json& recorders = doc["recorders"];
  ASSERT_EQ(recorders.size(), 5u);
  auto start_of = [&](std::size_t recorder, std::size_t n) {
    return recorders[recorder]["sessions"][n]["processTimeStartMs"].get<double>();
  };
  EXPECT_EQ(start_of(1, 0), 1620);  // input
  EXPECT_EQ(start_of(2, 0), 1620);  // display
  EXPECT_EQ(start_of(3, 0), 1620);  // microphone
  EXPECT_EQ(start_of(4, 0), 1650);  // camera
  EXPECT_EQ(doc["sessions"][0]["processTimeStartMs"].get<double>(), 1500);
  const Json& screen = recorders[2]["sessions"][0];
  EXPECT_EQ(screen["durationMs"].get<double>(), 4000.25 - 1620);
  EXPECT_EQ(screen["unixStartMs"].get<double>(), 1700000001620.0);
  EXPECT_EQ(screen["processTimeEndMs"].get<double>(), 4000.25);
  EXPECT_FALSE(screen.contains("krUnfinished"));

  for (std::size_t r = 1; r < 5; ++r) {
    const Json& running = recorders[r]["sessions"][1];
    EXPECT_EQ(running["krUnfinished"], true) << r;
    EXPECT_EQ(running["processTimeStartMs"].get<double>(), 5100) << r;
    EXPECT_EQ(running["processTimeEndMs"].get<double>(), 5000) << r;
  }
  EXPECT_EQ(recorders[2]["sessions"][1]["outputFilename"], "channel-1-display-1.m3u8");
  EXPECT_EQ(doc["sessions"][1]["krUnfinished"], true);
  EXPECT_EQ(doc["sessions"][1]["processTimeStartMs"].get<double>(), 5000);
  // The document still reads as a recording.
  EXPECT_TRUE(recording_metadata_from_value(doc));
}

TEST(MetadataWriter, SessionTimes) {
  const Json times = session_times_json({4, 10.5, kNaN, 1.0, std::numeric_limits<double>::infinity()});
  EXPECT_EQ(core::write_json_compact(times),
            R"({"durationMs":null,"processTimeStartMs":10.5,"processTimeEndMs":null,"unixStartMs":1.0,"unixEndMs":null})");
  EXPECT_EQ(input_event_file_names(7),
            std::make_tuple(std::string("keystrokes-7.json"), std::string("mouseclicks-7.json"),
                            std::string("mousemoves-7.json")));
}

TEST(MetadataWriter, Normalisation) {
  struct Case {
    Json in;
    const char* out;  // compact form
  };
  const Case cases[] = {
      {1500.0, "1500"},
      {1500.25, "1500.25"},
      {-3.0, "-3"},
      {-0.0, "0"},
      {8999999999999999.0, "8999999999999999"},
      {9e15, "9000000000000000.0"},
      {-9e15, "-9000000000000000.0"},
      {1e300, "1e300"},
      {Json(7), "7"},
      {Json::array({2.0, "x", nullptr, true}), "[2,\"x\",null,true]"},
      {Json{{"b", 1.0}, {"ab", 2.0}, {"a", Json{{"z", 0.5}, {"Z", 3.0}}}, {"B", false}},
       R"({"B":false,"a":{"Z":3,"z":0.5},"ab":2,"b":1})"},
      {Json{{"\u00e9", 1}, {"z", 2}}, "{\"z\":2,\"\u00e9\":1}"},  // bytes, not characters
  };
  for (const Case& c : cases) EXPECT_EQ(core::write_json_compact(recording_integerize_json_numbers(c.in)), c.out);
  // Signed and unsigned as the kinds say.
  EXPECT_TRUE(recording_integerize_json_numbers(-3.0).is_number_integer() &&
              !recording_integerize_json_numbers(-3.0).is_number_unsigned());
  EXPECT_TRUE(recording_integerize_json_numbers(-0.0).is_number_unsigned());
  EXPECT_EQ(core::write_json_compact(recording_rect_to_json(Rect{1, kNaN, 2.5, 4})),
            R"({"x":1.0,"y":null,"width":2.5,"height":4.0})");
}

TEST(MetadataWriter, WritesBothFilesAndReadsBack) {
  kr::test::TempFolder folder("metadata");
  RecordingDescription d = full_description();
  auto written = write_recording_metadata(d, folder.path(), kStatePartial);
  ASSERT_TRUE(written) << written.error().display();
  EXPECT_EQ(read_whole_file(folder / "metadata.json"), kFullGolden);
  EXPECT_EQ(read_whole_file(folder / "metadata-raw.json"), kFullGolden);
  EXPECT_EQ(written->state, "partial");
  ASSERT_EQ(written->recorders.size(), 5u);
  EXPECT_EQ(written->recorders[2].sessions[0].outputFilename, "channel-1-display-0.m3u8");
  // The typed model is what the editor reads from the file.
  auto loaded = project::load_recording_metadata(folder.path());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, *written);
  EXPECT_EQ(kr::test::temporary_files_in(folder.path()), std::vector<std::string>{});
}

TEST(MetadataWriter, DocumentThatWouldNotReadIsNotWritten) {
  kr::test::TempFolder folder("unreadable");
  ASSERT_TRUE(write_recording_metadata(full_description(), folder.path(), kStatePartial));
  RecordingDescription d = full_description();
  d.sessions.push_back(session(1, kNaN, 9000));
  auto written = write_recording_metadata(d, folder.path(), kStateComplete);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), RecordingError::Kind::Json);
  EXPECT_EQ(written.error().display(), "JSON: invalid type: null, expected f64");
  EXPECT_EQ(read_whole_file(folder / "metadata.json"), kFullGolden);
  EXPECT_EQ(read_whole_file(folder / "metadata-raw.json"), kFullGolden);
}

TEST(MetadataWriter, WriteFailures) {
  kr::test::TempFolder folder("fails");
  // A folder where the raw file must go: metadata.json is new, the error names the raw file.
  fs::create_directories(folder / "metadata-raw.json" / "x");
  auto written = write_recording_metadata(full_description(), folder.path(), kStateComplete);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), RecordingError::Kind::Io);
  EXPECT_EQ(written.error().path(), folder / "metadata-raw.json");
  EXPECT_NE(read_whole_file(folder / "metadata.json").find("\"state\": \"complete\""), std::string::npos);
  EXPECT_EQ(kr::test::temporary_files_in(folder.path()), std::vector<std::string>{});

  auto missing = write_recording_metadata(full_description(), folder / "gone", kStateComplete);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), RecordingError::Kind::Io);
}

}  // namespace
}  // namespace kr::recording
