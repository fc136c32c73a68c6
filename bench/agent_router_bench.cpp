// Every tool that needs no editor, run through run_tool on the one-hour
// project (300 slices, 300 zooms, 200 titles, 40 voice-overs, 30 chapters):
// the routing, the call guard and the lane packing after an edit included.
// Each call starts from the fixture's own project, put back untimed; putting
// it back costs far more than most calls, so each run has a fixed count.

#include <benchmark/benchmark.h>

#include <string>

#include "agent/router.hpp"
#include "agent/tools/call_guard.hpp"
#include "engine/audio_lanes.hpp"
#include "engine/timeline.hpp"
#include "core/json/json_reader.hpp"
#include "fixtures/agent/one_hour_project.hpp"

namespace {

using kr::agent::ToolContext;

struct RoutedCall {
  const char* name;
  const char* input;
};

// Inputs that succeed on the one-hour project.
constexpr RoutedCall kCalls[] = {
    {"get_project", "{}"},
    {"get_transcript", R"({"start_ms": 600000, "end_ms": 900000})"},
    {"get_activity", "{}"},
    {"get_config", R"({"path": "/config/cursor"})"},
    {"get_options", "{}"},
    {"cut", R"({"ranges": [{"start_ms": 600000, "end_ms": 605000}]})"},
    {"set_speed", R"({"start_ms": 600000, "end_ms": 660000, "speed": 2})"},
    {"split", R"({"at_ms": 1800000})"},
    {"add_zoom", R"({"start_ms": 1803000, "end_ms": 1803600})"},
    {"update_zoom", R"({"id": "z100", "level": 2})"},
    {"add_auto_zooms", "{}"},
    {"patch_project", R"({"ops": [{"op": "replace", "path": "/name", "value": "New"}]})"},
    {"undo_answers", "{}"},
    {"seek", R"({"at_ms": 5000})"},
    {"add_mask", R"({"start_ms": 1801000, "end_ms": 1801600,
                     "areas": [{"x": 0, "y": 0, "width": 0.5, "height": 0.5}]})"},
    {"update_mask", R"({"id": "m010", "kind": "highlight"})"},
    {"add_layout", R"({"start_ms": 1801000, "end_ms": 1801600, "type": "screen-only"})"},
    {"update_layout", R"({"id": "l005", "type": "screen-only"})"},
    {"remove", R"({"ids": ["z100", "t100"]})"},
    {"set_audio_detached", R"({"detached": false})"},
    {"update_audio", R"({"id": "v010", "volume": 0.5})"},
    {"set_music", R"({"volume": 0.4})"},
    {"add_music", R"({"start_ms": 3500000, "end_ms": 3550000})"},
    {"add_title", R"({"content": "A *new* step", "start_ms": 1800000, "duration_ms": 4000})"},
    {"update_clip", R"({"id": "t100", "subtitle": "Longer now"})"},
    {"remove_clip", R"({"id": "t100"})"},
    {"add_title_card", R"({"content": "Part two", "index": 100})"},
    {"remove_title_card", R"({"index": 75})"},
    {"set_transition", R"({"kind": "blur", "index": 100})"},
    {"get_chapters", "{}"},
    {"set_chapters", R"({"chapters": [{"title": "Intro", "start_ms": 0},
                                      {"title": "Middle", "start_ms": 1800000}]})"},
    {"add_chapter", R"({"title": "Late", "start_ms": 3000000})"},
    {"update_chapter", R"({"id": "ch010", "start_ms": 1000000})"},
    {"remove_chapter", R"({"id": "ch010"})"},
};

void BM_RunTool(benchmark::State& state, RoutedCall call) {
  const ToolContext fixture = kr::test::one_hour_context();
  const kr::core::Json input = kr::core::parse_json(call.input).value();
  ToolContext context = fixture;
  for (auto _ : state) {
    auto answer = kr::agent::run_tool(context, call.name, input);
    if (!answer) {
      state.SkipWithError((std::string(call.name) + ": " + answer.error()).c_str());
      break;
    }
    benchmark::DoNotOptimize(answer);
    state.PauseTiming();
    context.project = fixture.project;
    context.answer_snapshots = fixture.answer_snapshots;
    context.seek_to.reset();
    context.panel_actions.clear();
    state.ResumeTiming();
  }
}

const bool kRegistered = [] {
  for (const RoutedCall& call : kCalls) {
    benchmark::RegisterBenchmark((std::string("BM_RunTool/") + call.name).c_str(), BM_RunTool, call)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(20)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
  }
  return true;
}();

}  // namespace

namespace {

// For scale: the two fixed costs of an edit, the call guard around a call that
// changes nothing and the lane packing after it.
void BM_GuardAlone(benchmark::State& state) {
  ToolContext context = kr::test::one_hour_context();
  for (auto _ : state) {
    auto answer = kr::agent::run_guarded(context, "set_transition", [](ToolContext&) {
      return kr::agent::ToolAnswer(kr::agent::tool_edit(kr::core::Json::object(), "nothing"));
    });
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_GuardAlone)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// On the fixture as it is made, every run.
void BM_NormalizeLanes(benchmark::State& state) {
  const kr::project::Project fixture = kr::test::one_hour_project();
  kr::project::Project project = fixture;
  for (auto _ : state) {
    const kr::engine::SegmentList segments =
        kr::engine::timeline_segments(project.scenes.front().slices);
    kr::engine::normalize_lanes(project, segments);
    benchmark::ClobberMemory();
    state.PauseTiming();
    project = fixture;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NormalizeLanes)->Unit(benchmark::kMicrosecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
