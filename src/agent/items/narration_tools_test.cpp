#include "agent/items/narration_tools.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/items/items_test_support.hpp"
#include "project/document/document_test_support.hpp"

namespace kr::agent {
namespace {

using testing::compact;
using testing::FakeHost;
using testing::Json;
using testing::list_of;
using testing::parse;
using testing::said;
using testing::video_slice;

// A host that reads every text into a 4.3 s take.
std::shared_ptr<FakeHost> reading_host() {
  auto host = std::make_shared<FakeHost>();
  host->synthesize_narration = FakeHost::answers<NarrationTake>({NarrationTake{"take-1.wav", 4300}});
  return host;
}

// A ten-second video with a reading host.
ToolContext ten_seconds() {
  return testing::context_on(testing::project_with_slices({video_slice("a", 0, 10000)}),
                             reading_host());
}

ToolContext ten_seconds_no_host() {
  ToolContext context = ten_seconds();
  context.host = nullptr;
  return context;
}

ToolContext no_slices() {
  return testing::context_on(testing::project_with_slices({}), reading_host());
}

ToolContext narrator_speed(double speed) {
  ToolContext context = ten_seconds();
  context.project.config.audio.krNarrationSpeed = speed;
  return context;
}
ToolContext fast_narrator() { return narrator_speed(1.5); }
ToolContext slow_narrator() { return narrator_speed(0.6); }

// A take with this source, anchored at source `anchor_ms`.
project::VoiceOver take(std::string id, double anchor_ms, Json source) {
  project::VoiceOver voice_over = project::testing::voice_over_take(std::move(id), anchor_ms, 2000, 1);
  voice_over.fileName = "old.wav";
  voice_over.source = std::move(source);
  voice_over.volume = 0.8;
  voice_over.krBoostDb = 6;
  voice_over.krFileOffsetMs = 500;
  voice_over.isDisabled = true;
  return voice_over;
}

// The fixture (a cut at source 10,000..12,000) with a narration take n1 at
// source 2,000 that was enhanced, one n2 inside the cut, a microphone take
// mic and a narration take bare without text.
ToolContext with_takes() {
  ToolContext context = testing::context_on(testing::fixture_project(), reading_host());
  auto& takes = context.project.scenes.front().voiceOvers;
  takes.push_back(take("n1", 2000,
                       parse(R"({"type": "kokoro", "text": "Hello there", "voiceId": "af_bella",
                                 "krEnhanced": "studio", "krOriginal": "orig.wav"})")));
  takes.push_back(
      take("n2", 11000, parse(R"({"type": "kokoro", "text": "In the cut", "voiceId": "am_puck"})")));
  takes.push_back(take("mic", 3000, parse(R"({"type": "microphone"})")));
  takes.push_back(take("bare", 4000, parse(R"({"type": "kokoro", "voiceId": "am_puck"})")));
  return context;
}

ToolContext with_takes_no_host() {
  ToolContext context = with_takes();
  context.host = nullptr;
  return context;
}

std::string takes_of(const ToolContext& context) {
  return list_of(context, "/scenes/0/voiceOvers",
                 {"id", "fileName", "sourceStartMs", "voiceoverDurationMs", "source", "attachMode",
                  "timeScale", "volume", "krFileOffsetMs", "krBoostDb", "krLayer", "isDisabled",
                  "hideRecording"});
}

// One call: its context, input, the takes afterwards (empty: unchanged), the
// answer, and the narration the host was asked for (empty: none).
struct NarrationRow {
  ToolContext (*make)();
  std::string input;
  std::string after;
  std::string answer;
  std::string reading;
};

void run_narration_rows(std::string_view tool, std::span<const NarrationRow> rows) {
  for (const NarrationRow& row : rows) {
    ToolContext context = row.make();
    core::ScopedIdSource ids(core::sequential_id_source());
    const Json before = project_to_value(context.project);
    const std::string before_text = takes_of(context);
    const ToolAnswer answer = testing::call_item(context, tool, row.input);
    EXPECT_EQ(said(answer), row.answer) << tool << " " << row.input;
    EXPECT_EQ(takes_of(context), row.after.empty() ? before_text : row.after)
        << tool << " " << row.input;
    testing::expect_same_outside(before, context, {"/scenes/0/voiceOvers"});
    std::string reading;
    if (auto* host = dynamic_cast<FakeHost*>(context.host.get())) {
      for (const std::string& call : host->call_texts()) {
        if (call.starts_with("host_synthesize_narration ")) reading += call.substr(26);
      }
    }
    EXPECT_EQ(reading, row.reading) << tool << " " << row.input;
  }
}

constexpr const char* kNewTake =
    "0123456789 take-1.wav 8000 4300 {\"type\":\"kokoro\",\"text\":\"Hello\",\"voiceId\":"
    "\"am_fenrir\"} first-frame 1 1 - - - false false";

TEST(AddNarration, ChecksItsInputInOrderThenReadsTheText) {
  const NarrationRow rows[] = {
      {ten_seconds, R"({"text": "   ", "start_ms": 0})", "", "`text` is required", ""},
      {ten_seconds, R"({})", "", "`text` is required", ""},
      {ten_seconds, R"("Hello")", "", "`text` is required", ""},
      {ten_seconds, R"({"text": "Hello", "start_ms": "0"})", "", "`start_ms` must be a number", ""},
      {ten_seconds, R"({"text": "Hello", "start_ms": 10000})", "",
       "0:10.0 is not on the timeline (it is 0:10.0 long)", ""},
      {ten_seconds, R"({"text": "Hello", "start_ms": -500})", "",
       "0:00.0 is not on the timeline (it is 0:10.0 long)", ""},
      {no_slices, R"({"text": "Hello", "start_ms": 0})", "",
       "0:00.0 is not on the timeline (it is 0:00.0 long)", ""},
      {ten_seconds, R"({"text": "Hello", "start_ms": 0, "speed": 0.49})", "",
       "`speed` is 0.7–1.3 (1 = normal)", ""},
      {ten_seconds, R"({"text": "Hello", "start_ms": 0, "speed": 2.01})", "",
       "`speed` is 0.7–1.3 (1 = normal)", ""},
      {ten_seconds, R"({"text": "Hello", "start_ms": 0, "speed": "fast"})", "",
       "`speed` must be a number", ""},
      {ten_seconds, R"({"text": "Hello", "start_ms": 0, "language": "english"})", "",
       R"(`language` is a two-letter language code ("es", "de", "ja"), not english)", ""},
      // Without an editor every other check still comes first.
      {ten_seconds_no_host, R"({"text": "Hello", "start_ms": 20000})", "",
       "0:20.0 is not on the timeline (it is 0:10.0 long)", ""},
      {ten_seconds_no_host, R"({"text": "Hello", "start_ms": 1000})", "",
       "not available here (no editor)", ""},
      // A take running past the end is noted and the summary stops at the end.
      {ten_seconds, R"({"text": "  Hello ", "start_ms": 8000})", kNewTake,
       R"({"id":"0123456789","startMs":8000.0,"endMs":12300.0,"voice":"am_fenrir","language":"en",)"
       R"("note":"The narration runs 2.3 s past the end of the video and is cut there; shorten the )"
       R"(text, speed it up, or start it earlier."} Narration 0:08.0 – 0:10.0)",
       R"({"text":"Hello","voice":"am_fenrir","speed":1.0,"language":null})"},
      {ten_seconds, R"({"text": "Hi", "start_ms": 1234.5, "speed": 1.8, "language": " ES "})",
       "0123456789 take-1.wav 1234.5 4300 {\"type\":\"kokoro\",\"text\":\"Hi\",\"voiceId\":"
       "\"am_fenrir\"} first-frame 1 1 - - - false false",
       R"({"id":"0123456789","startMs":1235.0,"endMs":5535.0,"voice":"am_fenrir","language":"es"})"
       R"( Narration 0:01.2 – 0:05.5)",
       R"({"text":"Hi","voice":"am_fenrir","speed":1.8,"language":"es"})"},
  };
  run_narration_rows("add_narration", rows);
}

TEST(AddNarration, TheSpeedRule) {
  struct Row {
    ToolContext (*make)();
    const char* input;
    const char* speed;  // as the host got it, or the error
  };
  const Row rows[] = {
      {ten_seconds, R"({"text": "a", "start_ms": 9999, "speed": 1.8})", "1.8"},
      {ten_seconds, R"({"text": "a", "start_ms": 0, "speed": 0.5})", "0.5"},
      {ten_seconds, R"({"text": "a", "start_ms": 0, "speed": 2.0})", "2.0"},
      {ten_seconds, R"({"text": "a", "start_ms": 0})", "1.0"},
      {fast_narrator, R"({"text": "a", "start_ms": 0})", "1.3"},
      {slow_narrator, R"({"text": "a", "start_ms": 0})", "0.7"},
      {fast_narrator, R"({"text": "a", "start_ms": 0, "speed": 1.5})", "1.5"},
  };
  for (const Row& row : rows) {
    ToolContext context = row.make();
    auto* host = static_cast<FakeHost*>(context.host.get());
    const ToolAnswer answer = testing::call_item(context, "add_narration", row.input);
    ASSERT_TRUE(answer) << answer.error();
    const auto calls = host->calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(compact(calls.back().arguments["speed"]), row.speed) << row.input;
  }
}

TEST(AddNarration, AHostErrorIsPassedOnAndChangesNothing) {
  const NarrationRow rows[] = {
      {[] {
         ToolContext context = ten_seconds();
         static_cast<FakeHost*>(context.host.get())->synthesize_narration =
             FakeHost::answers<NarrationTake>({fail(std::string("the voice model is missing"))});
         return context;
       },
       R"({"text": "Hello", "start_ms": 0})", "", "the voice model is missing",
       R"({"text":"Hello","voice":"am_fenrir","speed":1.0,"language":null})"},
  };
  run_narration_rows("add_narration", rows);
}

TEST(UpdateNarration, ReadsATakeAgainInPlace) {
  const NarrationRow rows[] = {
      {with_takes, R"({})", "", "`id` is required (a voice-over from get_project)", ""},
      {with_takes, R"({"id": "zz", "text": "x"})", "", "no voice-over zz", ""},
      {with_takes, R"({"id": "mic", "text": "x"})", "",
       "that take was recorded with a microphone, not read by an AI voice; only narration takes "
       "can be read again",
       ""},
      {with_takes, R"({"id": "n1"})", "", "give the new text, voice, speed or language", ""},
      {with_takes, R"({"id": "n1", "text": "  "})", "", "give the new text, voice, speed or language",
       ""},
      {with_takes, R"({"id": "n1", "speed": "slow"})", "", "`speed` must be a number", ""},
      {with_takes, R"({"id": "n1", "speed": 3})", "", "`speed` is 0.7–1.3 (1 = normal)", ""},
      {with_takes, R"({"id": "bare", "speed": 1})", "", "this take has no text to read; give `text`",
       ""},
      {with_takes_no_host, R"({"id": "n1", "text": "New words"})", "",
       "not available here (no editor)", ""},
      // A new voice reads the stored text; the enhancement's keys go, the
      // offset becomes 0 and everything else stays.
      {with_takes, R"({"id": "n1", "voice": "am_michael"})",
       "n1 take-1.wav 2000 4300 {\"type\":\"kokoro\",\"text\":\"Hello there\",\"voiceId\":"
       "\"am_michael\"} first-frame 1 0.8 - 6 1 true true | "
       "n2 old.wav 11000 2000 {\"type\":\"kokoro\",\"text\":\"In the cut\",\"voiceId\":\"am_puck\"}"
       " first-frame 1 0.8 500 6 1 true true | "
       "mic old.wav 3000 2000 {\"type\":\"microphone\"} first-frame 1 0.8 500 6 1 true true | "
       "bare old.wav 4000 2000 {\"type\":\"kokoro\",\"voiceId\":\"am_puck\"} first-frame 1 0.8 "
       "500 6 1 true true",
       R"({"id":"n1","startMs":2000.0,"endMs":6300.0,"voice":"am_michael","language":"en"})"
       R"( Narration at 0:02.0 read again)",
       R"({"text":"Hello there","voice":"am_michael","speed":1.0,"language":null})"},
      // A language of null reads again with the stored text and voice.
      {with_takes, R"({"id": "n2", "language": null})",
       "n1 old.wav 2000 2000 {\"type\":\"kokoro\",\"text\":\"Hello there\",\"voiceId\":"
           "\"af_bella\",\"krEnhanced\":\"studio\",\"krOriginal\":\"orig.wav\"} first-frame 1 0.8 "
           "500 6 1 true true | n2 take-1.wav 11000 4300 {\"type\":\"kokoro\",\"text\":\"In the "
           "cut\",\"voiceId\":\"am_puck\"} first-frame 1 0.8 - 6 1 true true | "
           "mic old.wav 3000 2000 {\"type\":\"microphone\"} first-frame 1 0.8 500 6 1 true true | "
           "bare old.wav 4000 2000 {\"type\":\"kokoro\",\"voiceId\":\"am_puck\"} first-frame 1 0.8 "
           "500 6 1 true true",
       R"({"id":"n2","startMs":0.0,"endMs":4300.0,"voice":"am_puck","language":"en"})"
       R"( Narration at 0:00.0 read again)",
       R"({"text":"In the cut","voice":"am_puck","speed":1.0,"language":null})"},
  };
  run_narration_rows("update_narration", rows);
}

TEST(NewNarrationVoiceOver, MakesAnEnabledTakeAtTheAnchor) {
  core::ScopedIdSource ids(core::sequential_id_source());
  const project::VoiceOver made =
      new_narration_voice_over({"t.wav", 1500}, 700, "Hola", "el_my_voice");
  EXPECT_EQ(made.id, "0123456789");
  EXPECT_EQ(made.fileName, "t.wav");
  EXPECT_EQ(made.sourceStartMs, 700);
  EXPECT_EQ(made.voiceoverDurationMs, 1500);
  EXPECT_EQ(compact(made.source), R"({"type":"kokoro","text":"Hola","voiceId":"el_my_voice"})");
  EXPECT_EQ(made.attachMode, "first-frame");
  EXPECT_FALSE(made.isDisabled);
  EXPECT_FALSE(made.hideRecording);
}

}  // namespace
}  // namespace kr::agent
