#include "recording/folder_model.hpp"

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"

namespace kr::recording {
namespace {

using core::Json;

Json parse(std::string_view text) {
  auto value = core::parse_json(text);
  EXPECT_TRUE(value) << text;
  return value ? std::move(*value) : Json();
}

Result<RecordingMetadata, core::JsonError> read(std::string_view text) {
  return recording_metadata_from_value(parse(text));
}

// A document with one display recorder whose one session has `session_tail`
// after its five times.
std::string with_session(std::string_view session_tail) {
  return R"({"recorders":[{"id":"channel-1-display","type":"display","sessions":[{"durationMs":1,)"
         R"("processTimeStartMs":2,"processTimeEndMs":3,"unixStartMs":4,"unixEndMs":5)" +
         std::string(session_tail) + "}]}]}";
}

TEST(FolderModel, ReadingErrors) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string times = R"("durationMs":1,"processTimeStartMs":2,"processTimeEndMs":3,"unixStartMs":4)";
  const Case cases[] = {
      {"{}", "missing field `recorders`"},
      {"[]", "invalid type: sequence, expected struct RecordingMetadata"},
      {R"({"recorders":{}})", "invalid type: map, expected a sequence"},
      {R"({"recorders":null})", "invalid type: null, expected a sequence"},
      {R"({"recorders":[],"sessions":null})", "invalid type: null, expected a sequence"},
      {R"({"recorders":[5]})", "invalid type: integer `5`, expected struct Recorder"},
      {R"({"recorders":[],"sessions":[[]]})", "invalid type: sequence, expected struct Session"},
      {R"({"recorders":[],"sessions":[{)" + times + "}]}", "missing field `unixEndMs`"},
      {R"({"recorders":[],"sessions":[{"durationMs":null}]})", "invalid type: null, expected f64"},
      {R"({"recorders":[{}]})", "missing field `id`"},
      {R"({"recorders":[{"id":"a"}]})", "missing field `type`"},
      {R"({"recorders":[{"id":1,"type":"display"}]})", "invalid type: integer `1`, expected a string"},
      {R"({"recorders":[{"id":"a","type":"display","configuration":[]}]})",
       "invalid type: sequence, expected a map"},
      {R"({"recorders":[{"id":"a","type":"display","configuration":null}]})", "invalid type: null, expected a map"},
      {R"({"recorders":[{"id":"a","type":"display","sessions":[true]}]})",
       "invalid type: boolean `true`, expected struct RecorderSession"},
      {R"({"recorders":[],"state":7.5})", "invalid type: floating point `7.5`, expected a string"},
      {with_session(R"(,"durationMs":null)"), "invalid type: null, expected f64"},
      {with_session(R"(,"displayRefreshRate":"60")"), "invalid type: string \"60\", expected f64"},
      {with_session(R"(,"bounds":[0,0,1920])"), "invalid length 3, expected struct Rect with 4 elements"},
      {with_session(R"(,"bounds":[0,0,1920,1080,1])"), "invalid length 5, expected fewer elements in array"},
      {with_session(R"(,"bounds":[0,0,1,1,[1,[2,"],"]],"a,]",{"b":[1,2]}])"),
       "invalid length 7, expected fewer elements in array"},
      {with_session(R"(,"bounds":[0,0,"1",1])"), "invalid type: string \"1\", expected f64"},
      {with_session(R"(,"bounds":{"x":0,"y":0,"width":1})"), "missing field `height`"},
      {with_session(R"(,"bounds":"x")"), "invalid type: string \"x\", expected struct Rect"},
  };
  for (const Case& c : cases) {
    auto metadata = read(c.text);
    ASSERT_FALSE(metadata) << c.text;
    EXPECT_EQ(metadata.error().message, c.message) << c.text;
    EXPECT_EQ(metadata.error().line, 0u) << "a value has no positions: " << c.text;
  }
}

TEST(FolderModel, SmallestDocuments) {
  auto empty = read(R"({"recorders":[]})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, RecordingMetadata{});

  auto bare = read(R"({"recorders":[{"id":"a","type":"window"}]})");
  ASSERT_TRUE(bare);
  ASSERT_EQ(bare->recorders.size(), 1u);
  EXPECT_EQ(bare->recorders[0].type, "window");
  EXPECT_TRUE(bare->recorders[0].configuration.empty());
  EXPECT_TRUE(bare->recorders[0].sessions.empty());
}

TEST(FolderModel, SessionFieldsAndBoundsForms) {
  auto as_array = read(with_session(R"(,"bounds":[0,0,1920,1080],"displayRefreshRate":60,"recordingScale":null)"));
  auto as_object = read(with_session(R"(,"bounds":{"width":1920,"height":1080,"x":0,"y":0,"z":[1]})"));
  ASSERT_TRUE(as_array);
  ASSERT_TRUE(as_object);
  const RecorderSession& a = as_array->recorders[0].sessions[0];
  const RecorderSession& b = as_object->recorders[0].sessions[0];
  EXPECT_EQ(a.bounds, (Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(b.bounds, a.bounds);
  EXPECT_TRUE(b.extra.empty()) << "the Rect's own further member is dropped";
  EXPECT_EQ(a.displayRefreshRate, 60.0);
  EXPECT_EQ(a.recordingScale, std::nullopt);
  EXPECT_EQ(b.displayRefreshRate, std::nullopt);
  EXPECT_EQ(a.durationMs, 1.0);
  EXPECT_EQ(a.unixEndMs, 5.0);
}

TEST(FolderModel, ExtraKeysAndConfigurationKeepTheirOrderAndKinds) {
  const std::string configuration =
      R"({"deviceId":"x","krParts":[{"startMs":0,"rect01":[0,0,1,1]}],"krAppended":[[10,2.5]],)"
      R"("krBoundsMoves":[[0,1,2]],"cropRect":{"x":0,"y":0,"width":10,"height":10},"a":null})";
  const std::string text =
      R"({"zeta":1,"recorders":[{"id":"c","type":"display","configuration":)" + configuration +
      R"(,"later":{"k":[1,2.0]},"sessions":[{"durationMs":1,"processTimeStartMs":2,"processTimeEndMs":3,)"
      R"("unixStartMs":4,"unixEndMs":5,"krNew":7,"outputFilename":"channel-1-display-0.m3u8"}]}],)"
      R"("unixStartMs":1700000000000,"sessions":[],"alpha":2.5,"state":"complete","logFilename":null})";
  auto metadata = read(text);
  ASSERT_TRUE(metadata) << metadata.error().message;
  EXPECT_EQ(core::write_json_compact(metadata->extra.to_json()),
            R"({"zeta":1,"unixStartMs":1700000000000,"alpha":2.5})");
  const Recorder& recorder = metadata->recorders[0];
  EXPECT_EQ(core::write_json_compact(recorder.configuration.to_json()), configuration);
  EXPECT_EQ(core::write_json_compact(recorder.extra.to_json()), R"({"later":{"k":[1,2.0]}})");
  EXPECT_EQ(core::write_json_compact(recorder.sessions[0].extra.to_json()), R"({"krNew":7})");
  EXPECT_EQ(recorder.sessions[0].outputFilename, "channel-1-display-0.m3u8");
  EXPECT_EQ(metadata->state, "complete");
  EXPECT_EQ(metadata->logFilename, std::nullopt);
}

TEST(FolderModel, RectFromAnyValue) {
  EXPECT_EQ(recording_rect_from_value(parse("[1,2,3,4]")), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(recording_rect_from_value(parse(R"({"height":4,"q":"x","width":3,"y":2,"x":1})")), (Rect{1, 2, 3, 4}));
  struct Case {
    const char* text;
    const char* message;
  };
  for (const Case& c : {Case{"[1,2,3]", "invalid length 3, expected struct Rect with 4 elements"},
                        Case{"[1,2,3,4,5]", "invalid length 5, expected fewer elements in array"},
                        Case{"null", "invalid type: null, expected struct Rect"},
                        Case{R"({"x":1,"y":2,"height":4})", "missing field `width`"},
                        Case{"[1,2,null,4]", "invalid type: null, expected f64"}}) {
    auto rect = recording_rect_from_value(parse(c.text));
    ASSERT_FALSE(rect) << c.text;
    EXPECT_EQ(rect.error().message, c.message) << c.text;
  }
}

TEST(FolderModel, DisplayRecorderLookup) {
  Json document = parse(R"([{"type":"window","id":"w"},5,{"type":7},{"id":"n"},{"type":"Display"},)"
                        R"({"type":"display","id":"a"},{"type":"display","id":"b"}])");
  auto& recorders = *document.get_ptr<Json::array_t*>();
  Json* found = find_display_recorder(recorders);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ((*found)["id"], "a");
  (*found)["configuration"] = Json::object();  // edited in place
  EXPECT_TRUE(recorders[5].contains("configuration"));

  Json none = parse(R"([{"type":"window"},"display",{"type":["display"]}])");
  EXPECT_EQ(find_display_recorder(*none.get_ptr<Json::array_t*>()), nullptr);
}

}  // namespace
}  // namespace kr::recording
