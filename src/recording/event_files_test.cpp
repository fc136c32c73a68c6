#include "recording/event_files.hpp"

#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "recording/recording_test_support.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using project::OptionalText;
using project::SharedText;
using project::TextList;
using test::read_whole_file;

InputEvent left_click() {
  InputEvent e;
  e.type = SharedText("mouseDown");
  e.processTimeMs = 1234.5;
  e.unixTimeMs = 1700000001234.5;
  e.x = 640.0;
  e.y = 360.25;
  e.button = OptionalText("left");
  e.cursorId = OptionalText("arrow");
  return e;
}

InputEvent shift_a() {
  InputEvent e;
  e.type = SharedText("keyDown");
  e.processTimeMs = 2000;
  e.unixTimeMs = 1700000002000;
  e.activeModifiers = TextList{"shift"};
  e.character = OptionalText("A");
  e.isARepeat = false;
  return e;
}

TEST(EventFiles, EventObjects) {
  EXPECT_EQ(input_event_json(left_click()),
            R"({"activeModifiers":[],"button":"left","cursorId":"arrow","processTimeMs":1234.5,"type":"mouseDown",)"
            R"("unixTimeMs":1700000001234.5,"x":640.0,"y":360.25})");
  EXPECT_EQ(input_event_json(shift_a()),
            R"({"activeModifiers":["shift"],"character":"A","isARepeat":false,"processTimeMs":2000.0,)"
            R"("type":"keyDown","unixTimeMs":1700000002000.0})");

  // Every key, in order; texts escaped; a number that is not finite as null;
  // the reader's extra keys after the rest.
  InputEvent full = shift_a();
  full.type = SharedText("keyUp");
  full.activeModifiers = TextList{"shift", "control", "option", "command"};
  full.button = OptionalText("other");
  full.caretX = 10.0;
  full.caretY = std::numeric_limits<double>::quiet_NaN();
  full.character = OptionalText("\"\\\n\u00e9");
  full.cursorId = OptionalText("custom-00ff00ff00ff00ff");
  full.isARepeat = true;
  full.keyCode = 65;
  full.x = -0.5;
  full.y = 1e-7;
  full.extra.emplace("pressure", 0.5);
  EXPECT_EQ(input_event_json(full),
            R"({"activeModifiers":["shift","control","option","command"],"button":"other","caretX":10.0,)"
            R"("caretY":null,"character":"\"\\\n)"
            "\u00e9"
            R"(","cursorId":"custom-00ff00ff00ff00ff","isARepeat":true,"keyCode":65,"processTimeMs":2000.0,)"
            R"("type":"keyUp","unixTimeMs":1700000002000.0,"x":-0.5,"y":1e-7,"pressure":0.5})");
}

TEST(EventFiles, ArrayFraming) {
  kr::test::TempFolder folder("framing");
  const fs::path path = folder / "mouseclicks-0.json";
  {
    std::ofstream old(path);
    old << "an older file that is longer than the new one";
  }
  auto empty = open_event_file(path);
  ASSERT_TRUE(empty);
  ASSERT_TRUE(close_event_file(std::move(*empty)));
  EXPECT_EQ(read_whole_file(path), "[\n]");

  auto file = open_event_file(path);
  ASSERT_TRUE(file);
  ASSERT_TRUE(append_input_event(*file, left_click()));
  InputEvent up = left_click();
  up.type = SharedText("mouseUp");
  ASSERT_TRUE(append_input_event(*file, up));
  EXPECT_EQ(file->count(), 2u);
  ASSERT_TRUE(close_event_file(std::move(*file)));
  EXPECT_EQ(read_whole_file(path), "[\n" + input_event_json(left_click()) + ",\n" + input_event_json(up) + "\n]");
}

TEST(EventFiles, LongFilesReadBack) {
  kr::test::TempFolder folder("long");
  const fs::path path = folder / "mousemoves-0.json";
  auto file = open_event_file(path);
  ASSERT_TRUE(file);
  InputEvent move;
  move.type = SharedText("mouseMoved");
  move.cursorId = OptionalText("arrow");
  constexpr int kEvents = 5000;  // many buffers' worth
  for (int i = 0; i < kEvents; ++i) {
    move.processTimeMs = i * 8.25;
    move.x = i;
    move.y = i / 3.0;
    ASSERT_TRUE(append_input_event(*file, move));
  }
  ASSERT_TRUE(close_event_file(std::move(*file)));
  auto events = project::read_input_event_file(path);
  ASSERT_TRUE(events) << events.error().display();
  ASSERT_EQ(events->size(), std::size_t(kEvents));
  EXPECT_EQ((*events)[4321].processTimeMs, 4321 * 8.25);
  EXPECT_EQ((*events)[4321].y, 4321 / 3.0);  // shortest round-trip digits
}

TEST(EventFiles, DroppedFileKeepsItsEvents) {
  kr::test::TempFolder folder("dropped");
  const fs::path path = folder / "keystrokes-0.json";
  {
    auto file = open_event_file(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(append_input_event(*file, shift_a()));
  }
  EXPECT_EQ(read_whole_file(path), "[\n" + input_event_json(shift_a()));
  auto parsed = project::parse_input_events(read_whole_file(path));
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->cut_short);
  EXPECT_EQ(parsed->events.size(), 1u);
}

TEST(EventFiles, Failures) {
  kr::test::TempFolder folder("failures");
  fs::create_directories(folder / "keystrokes-0.json");
  auto opened = open_event_file(folder / "keystrokes-0.json");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().kind(), RecordingError::Kind::Io);
  EXPECT_EQ(opened.error().path(), folder / "keystrokes-0.json");

  // A full disk: the event that does not fit is refused and not counted.
  auto full = open_event_file("/dev/full");
  ASSERT_TRUE(full);
  Result<void, RecordingError> appended;
  std::uint64_t tries = 0;
  while ((appended = append_input_event(*full, left_click())) && tries < 1000) ++tries;
  ASSERT_FALSE(appended);
  EXPECT_EQ(full->count(), tries);
  EXPECT_EQ(appended.error().display(), "I/O error at /dev/full: No space left on device");
  auto closed = close_event_file(std::move(*full));
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().path(), "/dev/full");
}

TEST(EventFiles, SessionFilesRouteAndClose) {
  kr::test::TempFolder folder("session");
  auto log = open_recorder_log(folder.path());
  ASSERT_TRUE(log);
  std::optional<SessionFiles> files;
  write_input_event(files, *log, left_click());  // no session: dropped

  auto opened = open_session_files(folder.path(), 3);
  ASSERT_TRUE(opened) << opened.error().display();
  files = std::move(*opened);
  InputEvent drag = left_click();
  drag.type = SharedText("mouseDragged");
  InputEvent odd = left_click();
  odd.type = SharedText("scrollWheel");
  for (const InputEvent& e : {left_click(), shift_a(), drag, odd}) write_input_event(files, *log, e);
  ASSERT_TRUE(close_event_files(files));
  EXPECT_FALSE(files);
  EXPECT_TRUE(close_event_files(files));  // nothing open: success

  EXPECT_EQ(read_whole_file(folder / "mouseclicks-3.json"), "[\n" + input_event_json(left_click()) + "\n]");
  EXPECT_EQ(read_whole_file(folder / "keystrokes-3.json"), "[\n" + input_event_json(shift_a()) + "\n]");
  EXPECT_EQ(read_whole_file(folder / "mousemoves-3.json"),
            "[\n" + input_event_json(drag) + ",\n" + input_event_json(odd) + "\n]");
  EXPECT_EQ(read_whole_file(folder / kRecorderLogName), "");
}

TEST(EventFiles, FailuresInASession) {
  kr::test::TempFolder folder("session-fail");
  auto log = open_recorder_log(folder.path());
  ASSERT_TRUE(log);
  // The click file cannot be made: the keystroke file opened before it is released.
  fs::create_directories(folder / "mouseclicks-0.json");
  auto opened = open_session_files(folder.path(), 0);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().path(), folder / "mouseclicks-0.json");

  // A keystroke file that cannot be written: its events are logged as lost,
  // and closing still finishes the other two.
  auto keys = open_event_file("/dev/full");
  auto clicks = open_event_file(folder / "c.json");
  auto moves = open_event_file(folder / "m.json");
  ASSERT_TRUE(keys && clicks && moves);
  std::optional<SessionFiles> files = SessionFiles{std::move(*keys), std::move(*clicks), std::move(*moves)};
  InputEvent big = shift_a();
  big.character = OptionalText(std::string(9000, 'x'));
  write_input_event(files, *log, big);
  write_input_event(files, *log, big);
  write_input_event(files, *log, left_click());
  auto closed = close_event_files(files);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().path(), "/dev/full");
  EXPECT_EQ(read_whole_file(folder / "c.json"), "[\n" + input_event_json(left_click()) + "\n]");
  EXPECT_EQ(read_whole_file(folder / "m.json"), "[\n]");
  EXPECT_NE(read_whole_file(folder / kRecorderLogName)
                .find("warning  [InputRecorder] Could not write event: I/O error at /dev/full: No space left on device"),
            std::string::npos);
}

}  // namespace
}  // namespace kr::recording
