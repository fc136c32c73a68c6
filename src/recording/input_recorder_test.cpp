#include "recording/input_recorder.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/fake/cursors.hpp"
#include "platform/fake/displays.hpp"
#include "platform/fake/input_hook.hpp"
#include "platform/fake/windows.hpp"
#include "recording/recording_test_support.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using platform::HookButton;
using platform::HookEvent;
using platform::HookEventKind;
using platform::ModifierKey;
using test::read_whole_file;

HookEvent move(double x, double y) { return {.kind = HookEventKind::Move, .x = x, .y = y}; }
HookEvent button(bool press, HookButton which = HookButton::Left) {
  return {.kind = press ? HookEventKind::ButtonDown : HookEventKind::ButtonUp, .button = which};
}
HookEvent key(bool press, std::uint32_t code, std::string text = "", ModifierKey modifier = ModifierKey::NoModifier) {
  return {.kind = press ? HookEventKind::KeyDown : HookEventKind::KeyUp,
          .key = code,
          .modifier = modifier,
          .text = std::move(text)};
}
HookEvent shift(bool press) { return key(press, 50, "", ModifierKey::Shift); }

// An event's object with its two times taken out, so that cases compare.
std::string timeless(InputEvent event) {
  event.processTimeMs = 0;
  event.unixTimeMs = 0;
  std::string text = input_event_json(event);
  const std::string times[] = {"\"processTimeMs\":0.0,", "\"unixTimeMs\":0.0,", ",\"unixTimeMs\":0.0"};
  for (const auto& t : times)
    if (auto at = text.find(t); at != std::string::npos) text.erase(at, t.size());
  return text;
}

// Runs `events` through a fresh hook state and gives what it sent.
std::vector<std::string> hook_output(const std::vector<HookEvent>& events, bool capture_keys = true,
                                     double scale = 1.0) {
  auto [sender, receiver] = core::make_channel<InputWriterCommand>();
  HookState state(sender);
  state.capture_key_strokes = capture_keys;
  state.scale = scale;
  for (const auto& event : events) on_hook_event(state, event);
  std::vector<std::string> out;
  for (auto& message : receiver.drain()) {
    if (auto* k = std::get_if<KeyEvent>(&message)) out.push_back("key " + timeless(k->event));
    if (auto* p = std::get_if<PointerEvent>(&message)) out.push_back("pointer " + timeless(p->event));
  }
  return out;
}

TEST(InputHookState, TurnsHookEventsIntoInputEvents) {
  const struct {
    const char* name;
    std::vector<HookEvent> events;
    std::vector<std::string> sent;
    bool capture_keys = true;
    double scale = 1.0;
  } cases[] = {
      {"a click before any move is dropped",
       {button(true), button(false), move(10, 20), button(true)},
       {R"(pointer {"activeModifiers":[],"type":"mouseMoved","x":10.0,"y":20.0})",
        R"(pointer {"activeModifiers":[],"button":"left","type":"mouseDown","x":10.0,"y":20.0})"}},
      {"modifiers stand in their fixed order",
       {key(true, 133, "", ModifierKey::Command), key(true, 64, "", ModifierKey::Option), shift(true),
        key(true, 37, "", ModifierKey::Control), key(true, 38, "\x01")},
       {R"(key {"activeModifiers":["command"],"character":"","isARepeat":false,"type":"keyDown"})",
        R"(key {"activeModifiers":["option","command"],"character":"","isARepeat":false,"type":"keyDown"})",
        R"(key {"activeModifiers":["shift","option","command"],"character":"","isARepeat":false,"type":"keyDown"})",
        R"(key {"activeModifiers":["shift","control","option","command"],"character":"","isARepeat":false,"type":"keyDown"})",
        R"(key {"activeModifiers":["shift","control","option","command"],"character":"\u0001","isARepeat":false,"type":"keyDown"})"}},
      {"held keys repeat until released; a release has no text",
       {key(true, 38, "a"), key(true, 38, "a"), key(false, 38), key(true, 38, "a")},
       {R"(key {"activeModifiers":[],"character":"a","isARepeat":false,"type":"keyDown"})",
        R"(key {"activeModifiers":[],"character":"a","isARepeat":true,"type":"keyDown"})",
        R"(key {"activeModifiers":[],"character":"","isARepeat":false,"type":"keyUp"})",
        R"(key {"activeModifiers":[],"character":"a","isARepeat":false,"type":"keyDown"})"}},
      {"two buttons: releasing one ends the drag",
       {move(5, 5), button(true), button(true, HookButton::Right), move(6, 5), button(false, HookButton::Right),
        move(7, 5)},
       {R"(pointer {"activeModifiers":[],"type":"mouseMoved","x":5.0,"y":5.0})",
        R"(pointer {"activeModifiers":[],"button":"left","type":"mouseDown","x":5.0,"y":5.0})",
        R"(pointer {"activeModifiers":[],"button":"right","type":"mouseDown","x":5.0,"y":5.0})",
        R"(pointer {"activeModifiers":[],"button":"right","type":"mouseDragged","x":6.0,"y":5.0})",
        R"(pointer {"activeModifiers":[],"button":"right","type":"mouseUp","x":6.0,"y":5.0})",
        R"(pointer {"activeModifiers":[],"type":"mouseMoved","x":7.0,"y":5.0})"}},
      {"with keystrokes off, Shift still shows on a click",
       {move(1, 2), shift(true), key(true, 38, "A"), button(true, HookButton::Other), shift(false), button(false, HookButton::Other)},
       {R"(pointer {"activeModifiers":[],"type":"mouseMoved","x":1.0,"y":2.0})",
        R"(pointer {"activeModifiers":["shift"],"button":"other","type":"mouseDown","x":1.0,"y":2.0})",
        R"(pointer {"activeModifiers":[],"button":"other","type":"mouseUp","x":1.0,"y":2.0})"},
       false},
      {"the wheel is dropped",
       {move(1, 1), {.kind = HookEventKind::Wheel}, {.kind = HookEventKind::Wheel}},
       {R"(pointer {"activeModifiers":[],"type":"mouseMoved","x":1.0,"y":1.0})"}},
      {"positions are divided by the scale",
       {move(1920, 1080), button(true), move(1921, 1081)},
       {R"(pointer {"activeModifiers":[],"type":"mouseMoved","x":1280.0,"y":720.0})",
        R"(pointer {"activeModifiers":[],"button":"left","type":"mouseDown","x":1280.0,"y":720.0})",
        R"(pointer {"activeModifiers":[],"button":"left","type":"mouseDragged","x":1280.6666666666667,"y":720.6666666666666})"},
       true, 1.5},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(hook_output(test.events, test.capture_keys, test.scale), test.sent);
  }
}

TEST(InputHookState, EventsAfterTheStopFlagAreDropped) {
  auto [sender, receiver] = core::make_channel<InputWriterCommand>();
  auto stop = std::make_shared<platform::HookStop>();
  HookState state(sender);
  state.stop = stop;
  on_hook_event(state, move(1, 1));
  stop->request();
  on_hook_event(state, move(2, 2));
  EXPECT_EQ(receiver.drain().size(), 1u);
}

// --- the writer ----------------------------------------------------------------

InputEvent pointer_event(const char* type, double x, double y, const char* which = nullptr) {
  InputEvent event;
  event.type = project::SharedText(type);
  event.x = x;
  event.y = y;
  if (which) event.button = project::OptionalText(which);
  return event;
}

InputEvent key_event(const char* type, const char* character) {
  InputEvent event;
  event.type = project::SharedText(type);
  event.character = project::OptionalText(character);
  event.isARepeat = false;
  return event;
}

// The objects of an event file, each with its times taken out.
std::vector<std::string> file_events(const fs::path& path) {
  auto value = core::parse_json(read_whole_file(path));
  EXPECT_TRUE(value) << path;
  std::vector<std::string> out;
  if (!value) return out;
  for (auto& item : *value) {
    item.erase("processTimeMs");
    item.erase("unixTimeMs");
    std::string text;
    for (auto& [k, v] : item.items()) {
      text += text.empty() ? "" : " ";
      text += k + "=";
      if (v.is_string()) text += v.get<std::string>();
      else if (v.is_array()) text += std::to_string(v.size()) + " mods";
      else if (v.is_boolean()) text += v.get<bool>() ? "true" : "false";
      else text += std::to_string(v.get<double>());
    }
    out.push_back(text);
  }
  return out;
}

InputReply send_session(WriterState& state, InputWriterCommand command, core::ReplyReceiver<InputReply>& answer) {
  EXPECT_TRUE(handle_input_message(state, std::move(command)));
  auto reply = answer.wait();
  EXPECT_TRUE(reply.has_value());
  return reply ? std::move(*reply) : InputReply{};
}

InputReply start(WriterState& state, const fs::path& folder, std::uint64_t n) {
  auto [reply, answer] = core::make_reply<InputReply>();
  return send_session(state, StartSession{std::move(reply), folder, n}, answer);
}

InputReply end(WriterState& state) {
  auto [reply, answer] = core::make_reply<InputReply>();
  return send_session(state, EndSession{std::move(reply)}, answer);
}

TEST(InputWriter, SessionsBeginWithASyntheticMoveAndFollowDragsAndCursorChanges) {
  kr::test::TempFolder folder;
  platform::fake::FakeCursorService cursors;
  cursors.pointer = platform::Point{300, 150};
  WriterState state;
  state.scale = 1.5;
  state.cursors = &cursors;

  // Between sessions nothing is written, but the cursor id is remembered.
  EXPECT_TRUE(handle_input_message(state, CursorChanged{"iBeam"}));
  ASSERT_TRUE(start(state, folder.path(), 0));
  EXPECT_TRUE(handle_input_message(state, PointerEvent{pointer_event("mouseDown", 200, 100, "left")}));
  EXPECT_TRUE(handle_input_message(state, PointerEvent{pointer_event("mouseDragged", 210, 100, "left")}));
  EXPECT_TRUE(handle_input_message(state, CursorChanged{"openHand"}));
  EXPECT_TRUE(handle_input_message(state, PointerEvent{pointer_event("mouseUp", 210, 100, "left")}));
  EXPECT_TRUE(handle_input_message(state, CursorChanged{"arrow"}));
  EXPECT_TRUE(handle_input_message(state, KeyEvent{key_event("keyDown", "A")}));
  ASSERT_TRUE(end(state));
  // After the session: followed, not written.
  EXPECT_TRUE(handle_input_message(state, PointerEvent{pointer_event("mouseMoved", 5, 6)}));

  EXPECT_EQ(file_events(folder.path() / "mousemoves-0.json"),
            (std::vector<std::string>{
                "activeModifiers=0 mods cursorId=iBeam type=mouseMoved x=200.000000 y=100.000000",
                "activeModifiers=0 mods button=left cursorId=iBeam type=mouseDragged x=210.000000 y=100.000000",
                "activeModifiers=0 mods button=left cursorId=openHand type=mouseDragged x=210.000000 y=100.000000",
                "activeModifiers=0 mods cursorId=arrow type=mouseMoved x=210.000000 y=100.000000",
            }));
  EXPECT_EQ(file_events(folder.path() / "mouseclicks-0.json"),
            (std::vector<std::string>{
                "activeModifiers=0 mods button=left cursorId=iBeam type=mouseDown x=200.000000 y=100.000000",
                "activeModifiers=0 mods button=left cursorId=openHand type=mouseUp x=210.000000 y=100.000000",
            }));
  EXPECT_EQ(file_events(folder.path() / "keystrokes-0.json"),
            (std::vector<std::string>{"activeModifiers=0 mods character=A isARepeat=false type=keyDown"}));

  // The next session starts at the last known position, not the system's.
  ASSERT_TRUE(start(state, folder.path(), 1));
  ASSERT_TRUE(end(state));
  EXPECT_EQ(file_events(folder.path() / "mousemoves-1.json"),
            (std::vector<std::string>{"activeModifiers=0 mods cursorId=arrow type=mouseMoved x=5.000000 y=6.000000"}));
}

TEST(InputWriter, FailedOpensAreRepliedAndShutdownClosesTheSession) {
  kr::test::TempFolder folder;
  WriterState state;  // no pointer service: the system cannot tell the position
  // A folder where the move file must go: the third open fails.
  fs::create_directory(folder.path() / "mousemoves-0.json");
  auto failed = start(state, folder.path(), 0);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), RecordingError::Kind::Io);
  EXPECT_EQ(failed.error().path(), folder.path() / "mousemoves-0.json");
  EXPECT_FALSE(state.files.has_value());

  ASSERT_TRUE(start(state, folder.path(), 1));
  // No position known and none from the system: no synthetic move.
  EXPECT_TRUE(handle_input_message(state, PointerEvent{pointer_event("mouseMoved", 1, 2)}));
  EXPECT_FALSE(handle_input_message(state, Shutdown{}));
  EXPECT_EQ(file_events(folder.path() / "mousemoves-1.json"),
            (std::vector<std::string>{"activeModifiers=0 mods cursorId=arrow type=mouseMoved x=1.000000 y=2.000000"}));
  EXPECT_EQ(read_whole_file(folder.path() / "keystrokes-1.json"), "[\n]");
}

// --- the recorder's threads --------------------------------------------------

struct FakeInput {
  platform::fake::FakeInputHookService hook;
  platform::fake::FakeDisplayService displays;
  platform::fake::FakeWindowService windows;
  platform::fake::FakeCursorService cursors;
  InputServices services() const { return {hook, displays, windows, cursors}; }
};

TEST(InputRecorder, AHookThatNeverAnswersIsStoppedAndJoined) {
  FakeInput fake;
  fake.hook.installs = std::nullopt;
  const auto started = std::chrono::steady_clock::now();
  auto recorder = start_input_recorder(RecorderLog(), true, fake.services(), std::chrono::milliseconds(300));
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(recorder);
  EXPECT_EQ(recorder.error().display(), "missing permission: inputMonitoring");
  EXPECT_EQ(fake.hook.stops_seen.load(), 1);  // woken and returned before the start gave up
  EXPECT_LT(took, std::chrono::seconds(2));

  fake.hook.installs = false;
  auto refused = start_input_recorder(RecorderLog(), true, fake.services());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), RecordingError::permission_denied("inputMonitoring"));
}

TEST(InputRecorder, TheDefaultStartGivesUpWithinSixSeconds) {
  FakeInput fake;
  fake.hook.installs = std::nullopt;
  const auto started = std::chrono::steady_clock::now();
  auto recorder = start_input_recorder(RecorderLog(), false, fake.services());
  EXPECT_FALSE(recorder);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6));
}

TEST(InputRecorder, WritesWhatTheHookReportsUntilStopped) {
  kr::test::TempFolder folder;
  FakeInput fake;
  fake.displays.point_scale = 2.0;
  auto recorder = start_input_recorder(RecorderLog(), true, fake.services());
  ASSERT_TRUE(recorder) << recorder.error().display();
  ASSERT_TRUE(start_input_session(*recorder, 0, folder.path()));
  fake.hook.deliver(move(100, 50));
  fake.hook.deliver(shift(true));
  fake.hook.deliver(key(true, 38, "A"));
  auto notify = cursor_change_sender(recorder->commands());
  notify("iBeam");
  ASSERT_TRUE(end_input_session(*recorder));
  stop_input_recorder(*recorder);
  fake.hook.deliver(move(1, 1));  // the hook is gone: nothing more arrives
  notify("arrow");                // a notifier that outlives the writer sends nothing, and returns

  EXPECT_EQ(fake.hook.stops_seen.load(), 1);
  EXPECT_EQ(file_events(folder.path() / "mousemoves-0.json"),
            (std::vector<std::string>{"activeModifiers=0 mods cursorId=arrow type=mouseMoved x=50.000000 y=25.000000",
                                      "activeModifiers=0 mods cursorId=iBeam type=mouseMoved x=50.000000 y=25.000000"}));
  EXPECT_EQ(file_events(folder.path() / "keystrokes-0.json"),
            (std::vector<std::string>{"activeModifiers=1 mods character= isARepeat=false type=keyDown",
                                      "activeModifiers=1 mods character=A isARepeat=false type=keyDown"}));
  EXPECT_EQ(start_input_session(*recorder, 1, folder.path()).error(), RecordingError::capture("input writer stopped"));
  EXPECT_EQ(end_input_session(*recorder).error(), RecordingError::capture("input writer stopped"));
}

}  // namespace
}  // namespace kr::recording
