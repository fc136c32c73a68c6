#include "project/recording/cursor_index.hpp"

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "project/recording/recording_test_support.hpp"

namespace kr::project {
namespace {

using testing::fixture;
using testing::map_of;
using kr::test::TempFolder;

// "ok" and the cursors' points and sizes, or the error with its position.
std::string outcome(std::string_view text) {
  core::JsonReader reader(text);
  auto cursors = parse_cursors(reader);
  if (!cursors) return cursors.error().display();
  if (auto end = reader.finish(); !end) return end.error().display();
  std::string out = "ok";
  for (const auto& c : *cursors)
    out += " " + c.id + "(" + std::to_string(int(c.hotSpot.x)) + "," + std::to_string(int(c.hotSpot.y)) + " " +
           std::to_string(int(c.standardSize.width)) + "x" + std::to_string(int(c.standardSize.height)) +
           (c.systemCursor ? " system" : "") + ")";
  return out;
}

std::string cursor(std::string_view keys) { return "[{" + std::string(keys) + "}]"; }

constexpr std::string_view kSize = R"("standardSize":{"width":32,"height":32})";

TEST(CursorIndexRead, AcceptsAndRefusesAsTheFormatSays) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::string size(kSize);
  const Case cases[] = {
      {"[]", "ok"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{}", "invalid type: map, expected a sequence at line 1 column 2"},
      {"[null]", "invalid type: null, expected struct CursorInfo at line 1 column 5"},
      {cursor(R"("id":"a","hotSpot":{"x":3,"y":4},)" + size), "ok a(3,4 32x32)"},
      {cursor(R"("id":"a","hotSpot":[3,4],"standardSize":[32,48],"systemCursor":true)"), "ok a(3,4 32x48 system)"},
      {cursor(R"("id":"","hotSpot":{"z":[1],"y":4,"x":3},)" + size), "ok (3,4 32x32)"},
      {cursor(R"("id":"a","hotSpot":[3],)" + size),
       "invalid length 1, expected struct Point with 2 elements at line 1 column 24"},
      {cursor(R"("id":"a","hotSpot":[3,4,5],)" + size), "trailing characters at line 1 column 27"},
      {cursor(R"("id":"a","hotSpot":{"y":4},)" + size), "missing field `x` at line 1 column 28"},
      {cursor(R"("id":"a","hotSpot":{},)" + size), "missing field `x` at line 1 column 23"},
      {cursor(R"("id":"a","hotSpot":{"x":1,"x":2},)" + size), "duplicate field `x` at line 1 column 32"},
      {cursor(R"("id":"a","hotSpot":{"x":"1","y":2},)" + size), "invalid type: string \"1\", expected f64 at line 1 column 29"},
      {cursor(R"("id":"a","hotSpot":null,)" + size), "invalid type: null, expected struct Point at line 1 column 25"},
      {cursor(R"("id":"a","hotSpot":[1,2],"standardSize":null)"),
       "invalid type: null, expected struct Size at line 1 column 46"},
      {cursor(R"("id":"a","hotSpot":[1,2],"standardSize":[1])"),
       "invalid length 1, expected struct Size with 2 elements at line 1 column 45"},
      {cursor(R"("id":"a","hotSpot":[1,2],"standardSize":{"width":1})"), "missing field `height` at line 1 column 53"},
      {cursor(R"("id":"a","hotSpot":[1,2],"systemCursor":null,)" + size),
       "invalid type: null, expected a boolean at line 1 column 46"},
      {cursor(R"("id":"a","hotSpot":[1,2],"systemCursor":0,)" + size),
       "invalid type: integer `0`, expected a boolean at line 1 column 43"},
      {cursor(R"("systemCursor":false)"), "missing field `id` at line 1 column 23"},
      {cursor(R"("id":"a","hotSpot":[1,2])"), "missing field `standardSize` at line 1 column 27"},
      {cursor(R"("id":7,"hotSpot":[1,2],)" + size), "invalid type: integer `7`, expected a string at line 1 column 8"},
      {cursor(R"("id":"a","id":"b")"), "duplicate field `id` at line 1 column 16"},
      {"[] []", "trailing characters at line 1 column 4"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << "input: " << c.text;
}

TEST(CursorIndexLoad, FixtureAndFileFailures) {
  auto cursors = load_cursors(fixture("two-recorders"));
  ASSERT_TRUE(cursors) << cursors.error().display();
  const std::vector<CursorInfo> expected = {
      {"arrow", {3, 4}, {32, 32}, true, {}},
      {"ibeam", {16, 16.5}, {32, 48}, false, map_of(R"({"scale":2,"name":"I-beam"})")},
  };
  EXPECT_EQ(*cursors, expected);
  EXPECT_TRUE(testing::identical((*cursors)[1].extra, expected[1].extra));

  using Kind = core::ProjectError::Kind;
  TempFolder folder;
  EXPECT_EQ(load_cursors(folder.path()).error().kind(), Kind::Io);
  EXPECT_EQ(load_cursors(folder.path()).error().path(), folder / "cursors.json");
  testing::write_text(folder / "cursors.json", "");
  EXPECT_EQ(load_cursors(folder.path()).error().kind(), Kind::Json);
  testing::write_text(folder / "cursors.json", "[{\"id\":\"\xFF\"}]");
  EXPECT_EQ(load_cursors(folder.path()).error().text(), "stream did not contain valid UTF-8");
}

TEST(CursorIndexLoad, ImagePathsStayInTheCursorsFolder) {
  const std::filesystem::path folder = "/recording";
  CursorInfo cursor;
  cursor.id = "arrow";
  EXPECT_EQ(cursor_image_path(folder, cursor), folder / "cursors" / "arrow.png");
  for (std::string hostile : {"", ".", "..", "../../etc/x", "a/b", "a\\b", "/abs", "C:x"}) {
    cursor.id = hostile;
    EXPECT_EQ(cursor_image_path(folder, cursor), std::nullopt) << hostile;
  }
}

}  // namespace
}  // namespace kr::project
