// The item tools on the one-hour project (300 zooms, 60 masks, 200 titles,
// 40 voice-overs, about 600 detached audio clips, three music parts): remove
// of 100 ids, update_audio on an audio clip and add_mask, each through the
// call guard as the router runs them, on the fixture's own first scene and
// configuration (put back untimed).

#include <benchmark/benchmark.h>

#include <string>

#include "agent/items/item_tools.hpp"
#include "agent/tools/call_guard.hpp"
#include "core/json/json_reader.hpp"
#include "fixtures/agent/one_hour_project.hpp"
#include "project/timeline/scene_lists.hpp"

namespace {

using kr::agent::ToolContext;
using kr::core::Json;

std::string numbered(const char* prefix, int n) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%03d", prefix, n);
  return text;
}

kr::agent::ToolAnswer run(ToolContext& context, const char* name, const Json& input) {
  return kr::agent::run_guarded(context, name, [&](ToolContext& c) {
    return *kr::agent::run_item_tool(c, name, input);
  });
}

void BM_ItemTool(benchmark::State& state, const char* name, Json input) {
  ToolContext context = kr::test::one_hour_context();
  const kr::project::Scene scene = context.project.scenes.front();
  const kr::project::Config config = context.project.config;
  for (auto _ : state) {
    auto answer = run(context, name, input);
    if (!answer) state.SkipWithError(answer.error().c_str());
    benchmark::DoNotOptimize(answer);
    state.PauseTiming();
    context.project.scenes.front() = scene;
    context.project.config = config;
    state.ResumeTiming();
  }
}

// 50 zooms, 20 masks, 20 titles and 10 voice-overs.
Json hundred_ids() {
  Json ids = Json::array();
  for (int k = 0; k < 50; ++k) ids.push_back(numbered("z", k * 6));
  for (int k = 0; k < 20; ++k) ids.push_back(numbered("m", k * 3));
  for (int k = 0; k < 20; ++k) ids.push_back(numbered("t", k * 10));
  for (int k = 0; k < 10; ++k) ids.push_back(numbered("v", k * 4));
  return Json{{"ids", ids}};
}

Json audio_change() {
  const auto clips =
      kr::project::read_scene_audio_clips(kr::test::one_hour_project().scenes.front());
  return Json{{"id", clips->at(300).id}, {"speed", 1.5}, {"volume", 0.8}, {"boost_db", 6}};
}

// A mask over the first free 2 s from 30:00 on.
Json free_mask() {
  ToolContext context = kr::test::one_hour_context();
  for (double start = 1800000; start < 1900000; start += 2500) {
    Json input{{"start_ms", start},
               {"end_ms", start + 2000},
               {"kind", "highlight"},
               {"areas", Json::array({Json{{"x", 0.1}, {"y", 0.2}, {"width", 0.3}, {"height", 0.2}}})}};
    if (run(context, "add_mask", input)) return input;
  }
  return Json::object();
}

BENCHMARK_CAPTURE(BM_ItemTool, remove_100_ids, "remove", hundred_ids())
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ItemTool, update_audio, "update_audio", audio_change())
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ItemTool, add_mask, "add_mask", free_mask())
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
