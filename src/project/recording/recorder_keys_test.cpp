#include "project/recording/recorder_keys.hpp"

#include <sstream>

#include <gtest/gtest.h>

namespace kr::project {
namespace {

// A recorder read from text whose configuration object is `configuration`.
Recorder recorder_with(std::string_view configuration) {
  const std::string text = R"({"id":"r","type":"display","configuration":)" + std::string(configuration) + "}";
  core::JsonReader reader(text);
  EXPECT_TRUE(reader.begin_object());
  auto recorder = parse_recorder(reader);
  EXPECT_TRUE(recorder) << recorder.error().display();
  return recorder ? *recorder : Recorder{};
}

std::string rect_text(const Rect& r) {
  std::ostringstream out;
  out << r.x << "," << r.y << "," << r.width << "," << r.height;
  return out.str();
}

// The four readers' results in one line: "moves | parts | appended | crop".
std::string keys_of(std::string_view configuration) {
  const Recorder recorder = recorder_with(configuration);
  std::ostringstream out;
  for (const auto& m : recording_bounds_moves(recorder)) out << m.time_ms << ":" << m.x << "," << m.y << " ";
  out << "|";
  for (const auto& p : recording_parts(recorder)) out << " " << p.startMs << "@" << rect_text(p.rect01);
  out << " |";
  for (const auto& a : recording_appended_ranges(recorder)) out << " " << a.start_ms << "+" << a.length_ms;
  out << " | " << (recording_crop_rect(recorder) ? rect_text(*recording_crop_rect(recorder)) : "none");
  return out.str();
}

TEST(RecorderKeys, ReadShapesAndFallBackToEmpty) {
  struct Case {
    std::string configuration;
    std::string expected;
  };
  const Case cases[] = {
      {"{}", "| | | none"},
      {R"({"other":1})", "| | | none"},
      // Bounds moves: sorted by time, stably, -0 before +0.
      {R"({"krBoundsMoves":[[2000,10,20],[0,0,0],[1000,5,5]]})", "0:0,0 1000:5,5 2000:10,20 | | | none"},
      {R"({"krBoundsMoves":[[5,1,1],[5,2,2],[1,0,0],[0,3,3],[-0.0,4,4]]})", "-0:4,4 0:3,3 1:0,0 5:1,1 5:2,2 | | | none"},
      {R"({"krBoundsMoves":[[0,0,0],[1000,5]]})", "| | | none"},
      {R"({"krBoundsMoves":[[0,0,0],[1000,5,5,5]]})", "| | | none"},
      {R"({"krBoundsMoves":[[0,"0",0]]})", "| | | none"},
      {R"({"krBoundsMoves":null})", "| | | none"},
      {R"({"krBoundsMoves":{"0":[0,0,0]}})", "| | | none"},
      // Parts: both forms in one list, sorted by start.
      {R"({"krParts":[{"startMs":1500,"rect01":{"x":0.5,"y":0,"width":0.5,"height":1},"note":1},[0,[0,0,0.5,1]]]})",
       "| 0@0,0,0.5,1 1500@0.5,0,0.5,1 | | none"},
      {R"({"krParts":[{"startMs":1500,"startMs":10,"rect01":[0,0,1,1]}]})", "| 10@0,0,1,1 | | none"},
      {R"({"krParts":[[0,[0,0,1,1]],{"startMs":1500}]})", "| | | none"},
      {R"({"krParts":[[0,[0,0,1,1],1]]})", "| | | none"},
      {R"({"krParts":[[0]]})", "| | | none"},
      {R"({"krParts":[[0,[0,0,1]]]})", "| | | none"},
      {R"({"krParts":["0"]})", "| | | none"},
      // Appended stretches: file order, integers and floats alike.
      {R"({"krAppended":[[5000,1000],[2000.0,500]]})", "| | 5000+1000 2000+500 | none"},
      {R"({"krAppended":[[5000,1000],[2000]]})", "| | | none"},
      {R"({"krAppended":null})", "| | | none"},
      {R"({"krAppended":{"a":[1,2]}})", "| | | none"},
      // Crop rectangle.
      {R"({"cropRect":{"x":10,"y":20,"width":1280,"height":720}})", "| | | 10,20,1280,720"},
      {R"({"cropRect":[10,20,1280,720.5]})", "| | | 10,20,1280,720.5"},
      {R"({"cropRect":{"x":10,"y":20,"width":1280}})", "| | | none"},
      {R"({"cropRect":null})", "| | | none"},
      {R"({"cropRect":"10,20,1280,720"})", "| | | none"},
  };
  for (const auto& c : cases) EXPECT_EQ(keys_of(c.configuration), c.expected) << c.configuration;
}

TEST(RecorderKeys, OnlyTheConfigurationMapCounts) {
  core::JsonReader reader(R"({"id":"r","type":"display","krParts":[[0,[0,0,1,1]]],"krAppended":[[1,2]]})");
  ASSERT_TRUE(reader.begin_object());
  auto recorder = parse_recorder(reader);
  ASSERT_TRUE(recorder);
  EXPECT_TRUE(recording_parts(*recorder).empty());
  EXPECT_TRUE(recording_appended_ranges(*recorder).empty());
  EXPECT_EQ(recorder->extra.size(), 2u);
}

}  // namespace
}  // namespace kr::project
