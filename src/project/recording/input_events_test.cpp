#include "project/recording/input_events.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>

#include "core/testing/temp_folder.hpp"
#include "project/recording/event_window.hpp"
#include "project/recording/recording_metadata.hpp"
#include "project/recording/recording_test_support.hpp"

namespace kr::project {
namespace {

using testing::fixture;
using testing::map_of;
using kr::test::TempFolder;

// "ok <count>", "cut <count>" or the error with its position.
std::string outcome(std::string_view text) {
  auto parsed = parse_input_events(text);
  if (!parsed) return parsed.error().display();
  return (parsed->cut_short ? "cut " : "ok ") + std::to_string(parsed->events.size());
}

std::string event(std::string_view keys) {
  return R"([{"type":"t","processTimeMs":1,"unixTimeMs":2)" + std::string(keys) + "}]";
}

InputEvent make(std::string_view type, double process, double unix_ms) {
  InputEvent e;
  e.type = SharedText(type);
  e.processTimeMs = process;
  e.unixTimeMs = unix_ms;
  return e;
}

TEST(InputEventsRead, AcceptsAndRefusesAsTheFormatSays) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::string deep = std::string(125, '[') + std::string(125, ']');
  const std::string too_deep = std::string(126, '[') + std::string(126, ']');
  const Case cases[] = {
      {"[]", "ok 0"},
      {" \n[\n]\n ", "ok 0"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \n ", "EOF while parsing a value at line 2 column 1"},
      {"null", "invalid type: null, expected a sequence at line 1 column 4"},
      {"\xEF\xBB\xBF[]", "expected value at line 1 column 1"},
      {"[] x", "trailing characters at line 1 column 4"},
      {"[null]", "invalid type: null, expected struct InputEvent at line 1 column 5"},
      {"[[]]", "invalid type: sequence, expected struct InputEvent at line 1 column 3"},
      {R"([{"processTimeMs":1,"unixTimeMs":2}])", "missing field `type` at line 1 column 35"},
      {"[{}]", "missing field `type` at line 1 column 3"},
      {R"([{"type":"t","processTimeMs":1}])", "missing field `unixTimeMs` at line 1 column 31"},
      {event(R"(,"x":null,"y":12)"), "ok 1"},
      {event(R"(,"x":"12")"), "invalid type: string \"12\", expected f64 at line 1 column 54"},
      {event(R"(,"keyCode":65)"), "ok 1"},
      {event(R"(,"keyCode":4294967295)"), "ok 1"},
      {event(R"(,"keyCode":65.0)"), "invalid type: floating point `65.0`, expected u32 at line 1 column 60"},
      {event(R"(,"keyCode":6.5e1)"), "invalid type: floating point `65.0`, expected u32 at line 1 column 61"},
      {event(R"(,"keyCode":-1)"), "invalid value: integer `-1`, expected u32 at line 1 column 58"},
      {event(R"(,"keyCode":4294967296)"), "invalid value: integer `4294967296`, expected u32 at line 1 column 66"},
      {event(R"(,"keyCode":"65")"), "invalid type: string \"65\", expected u32 at line 1 column 60"},
      {event(R"(,"keyCode":null,"isARepeat":null,"cursorId":null)"), "ok 1"},
      {event(R"(,"activeModifiers":[])"), "ok 1"},
      {event(R"(,"activeModifiers":null)"), "invalid type: null, expected a sequence at line 1 column 68"},
      {event(R"(,"activeModifiers":["shift",1])"), "invalid type: integer `1`, expected a string at line 1 column 74"},
      {event(R"(,"isARepeat":1)"), "invalid type: integer `1`, expected a boolean at line 1 column 59"},
      {event(R"(,"type":"u")"), "duplicate field `type` at line 1 column 53"},
      {event(R"(,"button":null,"button":"left")"), "duplicate field `button` at line 1 column 69"},
      {event(R"(,"caretX":true)"), "invalid type: boolean `true`, expected f64 at line 1 column 59"},
      {event(R"(,"v":)" + deep), "ok 1"},
      {event(R"(,"v":)" + too_deep), "recursion limit exceeded at line 1 column 176"},
      // A file cut short keeps the complete events before the cut; one bad
      // complete event still fails it.
      {"[", "cut 0"},
      {"[\n" + event("").substr(1, event("").size() - 2), "cut 1"},
      {"[\n" + event("").substr(1, event("").size() - 2) + ",\n", "cut 1"},
      {"[\n" + event("").substr(1, event("").size() - 2) + R"(,{"type":"mouseMo)", "cut 1"},
      {"[\n" + event("").substr(1, event("").size() - 2) + R"(,{"type":"t","processTimeMs":1.)", "cut 1"},
      {"[\n" + event("").substr(1, event("").size() - 2) + ",{\"type\":\"t\",\"character\":\"\xC3", "cut 1"},
      {R"([{"type":7,"processTimeMs":1,"unixTimeMs":2},)", "invalid type: integer `7`, expected a string at line 1 column 10"},
      {"[{\"type\":\"t\",\"processTimeMs\":1,\"unixTimeMs\":2}\n{", "expected `,` or `]` at line 2 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << "input: " << c.text;
}

TEST(InputEventsRead, ValuesAndExtraKeys) {
  auto parsed = parse_input_events(
      R"([{"b":1,"type":"keyDown","a":[2.0],"processTimeMs":10,"unixTimeMs":-20.5,"keyCode":65,"b":{"c":null},)"
      R"("x":12,"isARepeat":true,"activeModifiers":["shift","option"],"character":"\u00e9"},)"
      R"({"type":"keyDown","processTimeMs":1e2,"unixTimeMs":0,"x":null,"character":""}])");
  ASSERT_TRUE(parsed) << parsed.error().display();
  ASSERT_EQ(parsed->events.size(), 2u);
  InputEvent first = make("keyDown", 10, -20.5);
  first.keyCode = 65;
  first.x = 12.0;
  first.isARepeat = true;
  first.activeModifiers = {"shift", "option"};
  first.character = OptionalText("\xC3\xA9");
  first.extra = map_of(R"({"b":{"c":null},"a":[2.0]})");
  EXPECT_EQ(parsed->events[0], first);
  EXPECT_TRUE(testing::identical(parsed->events[0].extra, first.extra));
  InputEvent second = make("keyDown", 100, 0);
  second.character = OptionalText("");
  EXPECT_EQ(parsed->events[1], second);
  EXPECT_FALSE(parsed->events[1].x.has_value());
  EXPECT_TRUE(parsed->events[1].activeModifiers.empty());
}

// Events in the recorder's plain form take a quicker path than events with
// other keys; the same members must read the same either way, to the bit.
// A key no field names sends an event down the slower path.
TEST(InputEventsRead, PlainEventsReadAsTheGeneralReaderReadsThem) {
  const std::string numbers[] = {"0",
                                 "-0",
                                 "-0.0",
                                 "323.0",
                                 "1007.200755155533",
                                 "1700000001007.6382",
                                 "0.1",
                                 "0.30000000000000004",
                                 "9007199254740993",
                                 "9007199254740993.5",
                                 "123456789012345678901234",
                                 "0.0000000000000000000000001",
                                 "1e3",
                                 "-2.5E-3",
                                 "2.2250738585072014e-308",
                                 "1.7976931348623157e308",
                                 "4.35",
                                 "-84213.118734"};
  const std::string members[] = {
      R"("activeModifiers":["shift","command"],"keyCode":4294967295,"isARepeat":true,"character":"a")",
      R"("activeModifiers":[ ],"keyCode":0,"isARepeat":false,"character":null,"caretX":null)",
      R"("cursorId":null,"button":"left","keyCode":null,"isARepeat":null)",
      R"("character":"\"","cursorId":"arrow")",  // an escape
      R"("character":"é")",                      // not ASCII
      " \"caretX\" :\t12 ,\n\"y\":\r-3 ",
  };
  auto read = [](const std::string& text) -> std::optional<InputEvent> {
    auto parsed = parse_input_events(text);
    if (!parsed || parsed->events.size() != 1) return std::nullopt;
    InputEvent event = parsed->events[0];
    event.extra = {};
    return event;
  };
  for (const std::string& number : numbers) {
    for (const std::string& more : members) {
      const std::string body = R"("type":"mouseMoved","processTimeMs":)" + number + R"(,"unixTimeMs":)" + number +
                               R"(,"x":)" + number + "," + more;
      const auto plain = read("[{" + body + "}]");
      const auto general = read("[{" + body + R"(,"zz":0})");
      ASSERT_TRUE(plain && general) << body;
      EXPECT_TRUE(*plain == *general) << body;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(plain->processTimeMs), std::bit_cast<std::uint64_t>(general->processTimeMs))
          << body;
    }
  }
  // What the general reader refuses, the plain form does not read either.
  for (const std::string bad : {R"("keyCode":4294967296)", R"("keyCode":-1)", R"("keyCode":01)", R"("x":01)",
                                R"("x":1.)", R"("x":.5)", R"("x":1e400)", R"("x":+1)", R"("type":"again")",
                                R"("isARepeat":nul)", R"("button":"a	b")"}) {
    const std::string text = R"([{"type":"t","processTimeMs":1,"unixTimeMs":2,)" + bad + "}]";
    EXPECT_FALSE(parse_input_events(text)) << text;
  }
}

TEST(InputEventsLoad, FixtureSessions) {
  const auto folder = fixture("two-recorders");
  auto metadata = load_recording_metadata(folder);
  ASSERT_TRUE(metadata) << metadata.error().display();
  const Recorder& input = metadata->recorders[1];

  auto first = load_input_events(folder, input.sessions[0]);
  ASSERT_TRUE(first) << first.error().display();
  InputEvent drag = make("mouseDragged", 120, 1700000000019.75);
  drag.x = 813.0;
  drag.y = 431.5;
  drag.button = OptionalText("left");
  drag.cursorId = OptionalText("ibeam");
  ASSERT_EQ(first->mouse_moves.size(), 2u);
  EXPECT_EQ(first->mouse_moves[1], drag);
  ASSERT_EQ(first->mouse_clicks.size(), 2u);
  EXPECT_EQ(first->mouse_clicks[0].type, "mouseDown");
  EXPECT_EQ(first->mouse_clicks[0].activeModifiers, TextList({"shift"}));
  EXPECT_EQ(first->mouse_clicks[1].processTimeMs, 380.125);
  InputEvent key_up = make("keyUp", 960, 1700000000859.75);
  key_up.caretX = 640.0;
  key_up.caretY = 360.5;
  key_up.character = OptionalText("");
  key_up.isARepeat = false;
  ASSERT_EQ(first->keystrokes.size(), 2u);
  EXPECT_EQ(first->keystrokes[1], key_up);
  EXPECT_EQ(first->keystrokes[0].keyCode, 65u);
  EXPECT_TRUE(testing::identical(first->keystrokes[0].extra, map_of(R"({"layout":"us"})")));

  // The second session's moves file was cut short; its clicks are named null
  // and its keystrokes name a file outside the folder (which exists there).
  ASSERT_TRUE(std::filesystem::exists(folder / "../keystrokes-1.json"));
  auto second = load_input_events(folder, input.sessions[1]);
  ASSERT_TRUE(second) << second.error().display();
  ASSERT_EQ(second->mouse_moves.size(), 2u);
  EXPECT_EQ(second->mouse_moves[1].x, 3.0);
  EXPECT_TRUE(second->mouse_clicks.empty());
  EXPECT_TRUE(second->keystrokes.empty());
}

TEST(InputEventsLoad, FilesThatAreMissingUnreadableOrOutsideTheFolder) {
  using Kind = core::ProjectError::Kind;
  TempFolder folder;
  const std::string good = event("");
  testing::write_text(folder / "good.json", good);
  testing::write_text(folder / "bad.json", "[1]");
  testing::write_text(folder / "latin1.json", "[{\"type\":\"caf\xE9\"}]");
  std::filesystem::create_directory(folder / "folder.json");

  auto count = [&](std::optional<std::string> name) -> std::string {
    auto events = read_optional_event_file(folder.path(), name);
    if (!events) return events.error().debug();
    return std::to_string(events->size());
  };
  EXPECT_EQ(count(std::nullopt), "0");
  EXPECT_EQ(count("good.json"), "1");
  EXPECT_EQ(count("missing.json"), "0");
  EXPECT_EQ(count("folder.json"), "Io { path: \"" + (folder / "folder.json").string() + "\", source: \"Is a directory\" }");
  EXPECT_EQ(count("latin1.json"),
            "Io { path: \"" + (folder / "latin1.json").string() + "\", source: \"stream did not contain valid UTF-8\" }");
  // Names that leave the folder are treated as missing, even when they lead
  // to a readable file.
  for (std::string hostile : {(folder / "good.json").string(), std::string("../") + folder.path().filename().string() + "/good.json",
                              std::string("sub/good.json"), std::string(".."), std::string("")})
    EXPECT_EQ(count(hostile), "0") << hostile;

  // The moves file fails first; the clicks file (a folder) is not read.
  RecorderSession session;
  session.mouseMovesFilename = "bad.json";
  session.mouseClicksFilename = "folder.json";
  auto events = load_input_events(folder.path(), session);
  ASSERT_FALSE(events);
  EXPECT_EQ(events.error().kind(), Kind::Json);
  EXPECT_EQ(events.error().display(),
            "JSON error in " + (folder / "bad.json").string() +
                ": invalid type: integer `1`, expected struct InputEvent at line 1 column 2");
  // A missing moves file still lets the other files be read.
  session.mouseMovesFilename = "missing.json";
  session.mouseClicksFilename = "good.json";
  session.keyStrokesFilename = "good.json";
  events = load_input_events(folder.path(), session);
  ASSERT_TRUE(events);
  EXPECT_EQ(events->mouse_moves.size(), 0u);
  EXPECT_EQ(events->mouse_clicks.size(), 1u);
  EXPECT_EQ(events->keystrokes.size(), 1u);
}

// An event file of about `bytes` bytes whose events vary in length and
// content, so that the reader's windows end at every kind of place.
std::string long_event_file(std::size_t bytes) {
  std::string text = "  \n[";
  for (int i = 0; text.size() < bytes; ++i) {
    text += i == 0 ? "\n" : ",\n";
    text += R"({"activeModifiers":)" + std::string(i % 7 == 0 ? R"(["shift"])" : "[]");
    text += R"(,"cursorId":"c)" + std::to_string(i % 5) + R"(","processTimeMs":)" + std::to_string(i * 7.25);
    text += R"(,"type":"mouseMoved","unixTimeMs":)" + std::to_string(1.7e12 + i) + R"(,"x":)" + std::to_string(i % 1000);
    if (i % 13 == 0) text += R"(,"character":"\u00e9\t)" + std::string(i % 40, 'k') + "\xE2\x82\xAC\"";
    if (i % 101 == 0) text += R"(,"note":{"deep":[[[)" + std::string(i % 3000, ' ') + "]]]}";
    text += "}";
  }
  return text + "\n]\n";
}

TEST(InputEventsLoad, LongFilesReadLikeTheirWholeText) {
  using Kind = core::ProjectError::Kind;
  TempFolder folder;
  const std::string text = long_event_file(1'500'000);
  const auto whole = parse_input_events(text);
  ASSERT_TRUE(whole) << whole.error().display();
  ASSERT_GT(whole->events.size(), 5000u);

  struct Case {
    std::string name;
    std::string bytes;
    std::string expected;  // "same", the count of a file cut short, or the error
  };
  const std::size_t fault_at = text.find(R"("x":)", 900'000) + 4;
  std::string fault = text;
  fault.replace(fault_at, 1, "\"");
  const Case cases[] = {
      {"plain.json", text, "same"},
      {"blank-start.json", std::string(600'000, ' ') + text, "same"},
      {"blank-end.json", text + std::string(600'000, '\n'), "same"},
      {"huge-event.json", "[" + event(R"(,"pad":")" + std::string(900'000, 'p') + "\"").substr(1), "1"},
      {"cut.json", text.substr(0, text.rfind(",\n{") + 2), "cut"},
      {"fault.json", fault, "json"},
      {"trailing.json", text + std::string(400'000, ' ') + "x", "json"},
      {"latin1.json", text + std::string(400'000, ' ') + "\xE9", "io"},
  };
  for (const auto& c : cases) {
    const auto path = testing::write_text(folder / c.name, c.bytes);
    auto events = read_input_event_file(path);
    auto parsed = parse_input_events(c.bytes);
    if (c.expected == "same") {
      ASSERT_TRUE(events) << c.name << ": " << events.error().display();
      EXPECT_TRUE(*events == whole->events) << c.name;
    } else if (c.expected == "cut") {
      ASSERT_TRUE(events) << c.name << ": " << events.error().display();
      EXPECT_EQ(events->size(), whole->events.size() - 1) << c.name;
      EXPECT_TRUE(std::equal(events->begin(), events->end(), whole->events.begin())) << c.name;
    } else if (c.expected == "json") {
      ASSERT_FALSE(events) << c.name;
      ASSERT_FALSE(parsed) << c.name;
      EXPECT_EQ(events.error(), core::ProjectError::json(path, parsed.error())) << c.name;
    } else if (c.expected == "io") {
      ASSERT_FALSE(events) << c.name;
      EXPECT_EQ(events.error().kind(), Kind::Io) << c.name;
    } else {
      ASSERT_TRUE(events) << c.name << ": " << events.error().display();
      EXPECT_EQ(std::to_string(events->size()), c.expected) << c.name;
    }
  }
}

// However small the window, the windowed reading gives the events of the
// whole text for every complete file, and nothing for any other.
TEST(InputEventsLoad, WindowedReadingAgreesWithTheWholeText) {
  TempFolder folder;
  const std::string one = event(R"(,"character":"\u00e9\"\\","x":1.25e2,"v":{"a":[1,{"b":"}]"}]})");
  const std::string body = one.substr(1, one.size() - 2);
  struct Case {
    std::string text;
    bool complete;
  };
  const Case cases[] = {
      {"[]", true},
      {" \n [ \t ] \r\n", true},
      {one, true},
      {"[" + body + ",\n" + body + " , " + body + "]  ", true},
      {long_event_file(20'000), true},
      {"[" + body + "," + body, false},
      {"[" + body + "," + body.substr(0, 30), false},
      {"[" + body + "] x", false},
      {"[" + body + ",]", false},
      {"[" + body + "]]", false},
      {"[1]", false},
      {"x", false},
      {"", false},
  };
  for (std::size_t window : {1, 2, 3, 5, 8, 13, 64, 1000}) {
    for (const auto& c : cases) {
      const auto path = testing::write_text(folder / "events.json", c.text);
      const auto windowed = recording_detail::read_events_windowed(path, window);
      const auto whole = parse_input_events(c.text);
      const std::string label = std::to_string(window) + ": " + c.text.substr(0, 60);
      ASSERT_EQ(windowed.has_value(), c.complete) << label;
      if (!windowed) continue;
      ASSERT_TRUE(whole && !whole->cut_short) << label;
      EXPECT_TRUE(*windowed == whole->events) << label;
    }
  }
}

// Cut into any number of chunks, a file whose events begin lines reads as
// its whole text does; a file that is not complete and well formed gives
// nothing, and so may a line start that is not an event's (the whole text
// then decides), but never other events.
TEST(InputEventsLoad, ChunkedReadingAgreesWithTheWholeText) {
  TempFolder folder;
  const std::string text = long_event_file(60'000);
  const std::string one = event(R"(,"v":{"a":[1,{"b":"}]"}]})");
  const std::string body = one.substr(1, one.size() - 2);
  const std::size_t line = text.find(",\n{", 30'000);
  std::string no_comma = text;
  no_comma.erase(line, 1);
  std::string bad_line = text;
  bad_line.insert(line + 2, "{\"x\":1},\n");
  std::string nested = "[";
  for (int i = 0; i < 400; ++i)
    nested += std::string(i ? ",\n" : "\n") + R"({"type":"t","processTimeMs":1,"unixTimeMs":2,"list":[)" +
              "\n  {\"a\":" + std::to_string(i) + "},\n  {\"b\":[]}\n]}";
  nested += "\n]";
  enum class Want { Same, None, SameOrNone };
  struct Case {
    const char* name;
    std::string text;
    Want want;
  };
  const Case cases[] = {
      {"events a line each", text, Want::Same},
      {"line ends \\r\\n, blanks before events", "[\r\n  " + body + " ,\r\n\t" + body + "\r\n]\r\n", Want::Same},
      {"events sharing lines", "[" + body + "," + body + ",\n" + body + "," + body + "]", Want::Same},
      {"lines opening nested objects", nested, Want::SameOrNone},
      {"a missing comma", no_comma, Want::None},
      {"a line that is no event", bad_line, Want::None},
      {"cut short", text.substr(0, line + 1), Want::None},
      {"cut inside an event", text.substr(0, line + 12), Want::None},
      {"text after the array", text + "\nx", Want::None},
      {"an empty element", "[\n" + body + ",\n,\n" + body + "\n]", Want::None},
      {"empty", "", Want::None},
  };
  for (std::size_t chunks : {1, 2, 3, 7, 16, 200}) {
    for (const Case& c : cases) {
      const auto path = testing::write_text(folder / "events.json", c.text);
      const auto chunked = recording_detail::read_events_in_chunks(path, chunks);
      const auto whole = parse_input_events(c.text);
      const std::string label = std::to_string(chunks) + ": " + c.name;
      if (c.want == Want::None || (c.want == Want::SameOrNone && !chunked)) {
        EXPECT_FALSE(chunked) << label;
        continue;
      }
      ASSERT_TRUE(chunked) << label;
      ASSERT_TRUE(whole && !whole->cut_short) << label;
      EXPECT_TRUE(*chunked == whole->events) << label;
    }
  }
}

}  // namespace
}  // namespace kr::project
