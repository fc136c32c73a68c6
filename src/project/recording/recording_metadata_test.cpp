#include "project/recording/recording_metadata.hpp"

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "project/recording/recording_test_support.hpp"

namespace kr::project {
namespace {

using testing::fixture;
using testing::identical;
using testing::map_of;
using kr::test::TempFolder;

// The outcome of parsing `text` as a whole metadata file: "ok" or the error
// with its position.
std::string outcome(std::string_view text) {
  core::JsonReader reader(text);
  auto metadata = parse_recording_metadata(reader);
  if (!metadata) return metadata.error().display();
  if (auto end = reader.finish(); !end) return end.error().display();
  return "ok";
}

constexpr std::string_view kTimes =
    R"("durationMs":1,"processTimeStartMs":2,"processTimeEndMs":3,"unixStartMs":4,"unixEndMs":5)";

std::string with_session(std::string_view session_keys) {
  return R"({"recorders":[{"id":"r","type":"display","sessions":[{)" + std::string(kTimes) +
         std::string(session_keys) + "}]}]}";
}

TEST(RecordingMetadataRead, FixtureKeepsEveryKeyInFileOrder) {
  auto metadata = load_recording_metadata(fixture("two-recorders"));
  ASSERT_TRUE(metadata) << metadata.error().display();

  RecorderSession display0{1500, 100.25, 1600.25, 1700000000000, 1700000001500};
  display0.outputFilename = "display-0.m3u8";
  display0.bounds = Rect{0, 0, 1920, 1080};
  display0.displayRefreshRate = 60;
  display0.recordingScale = 1;
  display0.extra = map_of(R"({"codec":"h264"})");
  RecorderSession display1{4500.5, 2000, 6500.5, 1700000002000, 1700000006500.5};
  display1.outputFilename = "display-1.m3u8";
  display1.bounds = Rect{0, 0, 1920, 1080};
  Recorder display{"display-1", "display"};
  display.configuration = map_of(R"({
      "fps": 30,
      "krBoundsMoves": [[2000, 10, 20], [0, 0, 0], [1000, 5.5, -5]],
      "krParts": [{"startMs": 1500, "rect01": {"x": 0.5, "y": 0, "width": 0.5, "height": 1}, "label": "b"},
                  [0, [0, 0, 0.5, 1]]],
      "krAppended": [[5000, 1000]],
      "cropRect": {"x": 10, "y": 20, "width": 1280, "height": 720},
      "scale": 1.0})");
  display.sessions = {display0, display1};
  display.extra = map_of(R"({"vendorKey": {"a": [1, 2.0]}})");

  RecorderSession input0{1500, 100.25, 1600.25, 1700000000000, 1700000001500};
  input0.mouseMovesFilename = "mousemoves-0.json";
  input0.mouseClicksFilename = "mouseclicks-0.json";
  input0.keyStrokesFilename = "keystrokes-0.json";
  RecorderSession input1{4500.5, 2000, 6500.5, 1700000002000, 1700000006500.5};
  input1.mouseMovesFilename = "mousemoves-1.json";
  input1.keyStrokesFilename = "../keystrokes-1.json";
  Recorder input{"input-1", "input"};
  input.sessions = {input0, input1};
  input.cursorImagesFolder = "cursors";
  input.cursorsInfoFile = "cursors.json";
  // A program key beside `configuration` is only an extra key.
  input.extra = map_of(R"({"krParts": [[0, [0, 0, 1, 1]]]})");

  RecordingMetadata expected;
  expected.recorders = {display, input};
  expected.sessions = {Session{1500, 100.25, 1600.25, 1700000000000, 1700000001500, map_of(R"({"endedBy":"pause"})")},
                       Session{4500.5, 2000, 6500.5, 1700000002000, 1700000006500.5}};
  expected.state = "complete";
  expected.logFilename = "ravazavizire.log";
  expected.ravazavizireVersion = "2.4.1";
  // "machine" occurs twice: its first place, its later value.
  expected.extra = map_of(R"({"machine": "host-2", "markers": []})");

  EXPECT_TRUE(*metadata == expected);
  // Every kept map, with its number kinds.
  auto maps = [](const RecordingMetadata& m) {
    std::vector<const JsonMap*> out = {&m.extra};
    for (const auto& s : m.sessions) out.push_back(&s.extra);
    for (const auto& r : m.recorders) {
      out.push_back(&r.configuration);
      out.push_back(&r.extra);
      for (const auto& s : r.sessions) out.push_back(&s.extra);
    }
    return out;
  };
  const auto got = maps(*metadata);
  const auto want = maps(expected);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_TRUE(identical(*got[i], *want[i])) << i << ": " << got[i]->to_json().size();
}

TEST(RecordingMetadataRead, MinimalRecordsAndNullOptionals) {
  core::JsonReader reader(R"({"recorders":[{"id":"r1","type":"display"}],"state":null,"logFilename":""})");
  auto metadata = parse_recording_metadata(reader);
  ASSERT_TRUE(metadata) << metadata.error().display();
  RecordingMetadata expected;
  expected.recorders = {Recorder{"r1", "display"}};
  expected.logFilename = "";
  EXPECT_TRUE(*metadata == expected);
  EXPECT_FALSE(metadata->state.has_value());
}

TEST(RecordingMetadataRead, ErrorsNameTheFirstFaultWithItsPosition) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::string deep = std::string(126, '[') + std::string(126, ']');
  const std::string too_deep = std::string(127, '[') + std::string(127, ']');
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[]", "invalid type: sequence, expected struct RecordingMetadata at line 1 column 2"},
      {"{}", "missing field `recorders` at line 1 column 2"},
      {R"({"recorders":null})", "invalid type: null, expected a sequence at line 1 column 17"},
      {R"({"recorders":[],"sessions":null})", "invalid type: null, expected a sequence at line 1 column 31"},
      {R"({"recorders":[]})", "ok"},
      {R"({"recorders":[],"state":null,"state":null})", "duplicate field `state` at line 1 column 37"},
      {R"({"recorders":[],"state":3})", "invalid type: integer `3`, expected a string at line 1 column 25"},
      {R"({"recorders":[],"sessions":[null]})", "invalid type: null, expected struct Session at line 1 column 32"},
      {R"({"recorders":[],"sessions":[{"durationMs":1,"processTimeStartMs":1,"processTimeEndMs":1,"unixStartMs":1}]})",
       "missing field `unixEndMs` at line 1 column 104"},
      {R"({"recorders":[],"sessions":[{"processTimeStartMs":1,"processTimeEndMs":1,"unixStartMs":1}]})",
       "missing field `durationMs` at line 1 column 89"},
      {R"({"recorders":[],"sessions":[{"durationMs":"1500"}]})",
       "invalid type: string \"1500\", expected f64 at line 1 column 48"},
      {R"({"recorders":[3]})", "invalid type: integer `3`, expected struct Recorder at line 1 column 15"},
      {R"({"recorders":[{"type":"display"}]})", "missing field `id` at line 1 column 32"},
      {R"({"recorders":[{}]})", "missing field `id` at line 1 column 16"},
      {R"({"recorders":[{"id":"r","type":"d","configuration":null}]})",
       "invalid type: null, expected a map at line 1 column 55"},
      {R"({"recorders":[{"id":"r","type":"d","sessions":null}]})",
       "invalid type: null, expected a sequence at line 1 column 50"},
      {R"({"recorders":[{"id":"r","type":"d","sessions":[null]}]})",
       "invalid type: null, expected struct RecorderSession at line 1 column 51"},
      {R"({"recorders":[{"id":null,"type":"d"}]})", "invalid type: null, expected a string at line 1 column 24"},
      // Session records of a recorder.
      {with_session(R"(,"bounds":[0,0,1920])"), "invalid length 3, expected struct Rect with 4 elements at line 1 column 162"},
      {with_session(R"(,"bounds":[0,0,1920,1080,1])"), "trailing characters at line 1 column 168"},
      {with_session(R"(,"bounds":{"x":0,"y":0,"width":1})"), "missing field `height` at line 1 column 175"},
      {with_session(R"(,"bounds":{"x":0,"x":0})"), "duplicate field `x` at line 1 column 163"},
      {with_session(R"(,"bounds":"0,0,1,1")"), "invalid type: string \"0,0,1,1\", expected struct Rect at line 1 column 161"},
      {with_session(R"(,"bounds":null,"displayRefreshRate":null)"), "ok"},
      {with_session(R"(,"outputFilename":null,"outputFilename":"a.mp4")"),
       "duplicate field `outputFilename` at line 1 column 182"},
      {with_session(R"(,"recordingScale":"2")"), "invalid type: string \"2\", expected f64 at line 1 column 163"},
      // Nesting: the record's object is the first level, so a kept value may
      // add 126 more.
      {R"({"recorders":[],"x":)" + deep + "}", "ok"},
      {R"({"recorders":[],"x":)" + too_deep + "}", "recursion limit exceeded at line 1 column 147"},
      // Syntax.
      {R"({"recorders":[],})", "trailing comma at line 1 column 17"},
      {R"({"recorders" []})", "expected `:` at line 1 column 14"},
      {"{\"recorders\":[]}\n  \t", "ok"},
      {R"({"recorders":[]}{"recorders":[]})", "trailing characters at line 1 column 17"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << "input: " << c.text;
}

TEST(RecordingMetadataLoad, FileFailuresCarryTheMetadataPath) {
  using Kind = core::ProjectError::Kind;
  struct Case {
    std::string name;
    std::string bytes;  // empty name: no file at all
    Kind kind;
    std::string text;
  };
  const Case cases[] = {
      {"", "", Kind::Io, "No such file or directory"},
      {"empty", "", Kind::Json, "EOF while parsing a value at line 1 column 0"},
      {"blank", " \n\t", Kind::Json, "EOF while parsing a value at line 2 column 1"},
      {"bom", "\xEF\xBB\xBF{\"recorders\":[]}", Kind::Json, "expected value at line 1 column 1"},
      {"latin1", "{\"recorders\":[],\"name\":\"caf\xE9\"}", Kind::Io, "stream did not contain valid UTF-8"},
      {"latin1-after", "{\"recorders\":[]}\xE9", Kind::Io, "stream did not contain valid UTF-8"},
      {"second", "{\"recorders\":[]}\n{}", Kind::Json, "trailing characters at line 2 column 1"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    if (!c.name.empty()) testing::write_text(folder / "metadata.json", c.bytes);
    auto metadata = load_recording_metadata(folder.path());
    ASSERT_FALSE(metadata) << c.name;
    EXPECT_EQ(metadata.error().kind(), c.kind) << c.name;
    EXPECT_EQ(metadata.error().path(), folder / "metadata.json") << c.name;
    EXPECT_EQ(metadata.error().text(), c.text) << c.name;
  }
  // A folder where the file should be, and no folder at all.
  TempFolder folder;
  std::filesystem::create_directory(folder / "metadata.json");
  EXPECT_EQ(load_recording_metadata(folder.path()).error().kind(), Kind::Io);
  EXPECT_EQ(load_recording_metadata(folder / "missing").error().path(), folder / "missing" / "metadata.json");
}

}  // namespace
}  // namespace kr::project
