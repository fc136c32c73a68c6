// What the conversation loop pays to send a late turn of a long request: the
// request body assembled (catalogue, system prompt, the conversation lent in
// and out) and its envelope written, set against writing the same body value
// alone with write_json_compact. Turn 30 of a conversation that holds eight
// view_frames results of eight 60 KB stills each (64 images, about 5 MB of
// Base64 text).

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "agent/client.hpp"
#include "agent/conversation.hpp"
#include "agent/router.hpp"
#include "bench_rounds.hpp"
#include "core/base64.hpp"
#include "core/json/json_writer.hpp"

namespace {

using kr::core::Json;

Json text_block(std::string text) { return Json{{"type", "text"}, {"text", std::move(text)}}; }

Json still_block(std::mt19937& random) {
  std::string jpeg(60 * 1024, '\0');
  for (char& c : jpeg) c = static_cast<char>(random());
  Json source = Json::object();
  source["type"] = "base64";
  source["media_type"] = "image/jpeg";
  source["data"] = kr::core::base64_encode(jpeg);
  return Json{{"type", "image"}, {"source", std::move(source)}};
}

// A request at its 30th turn: the user's words, then 29 replies with a tool
// call each and their results, every fourth one (eight in all) the stills
// of a view_frames call.
std::vector<Json> turn_30_conversation() {
  std::mt19937 random(7);
  std::vector<Json> conversation;
  conversation.push_back(Json{{"role", "user"},
                              {"content", Json::array({text_block("tighten the whole video"),
                                                       text_block("<editor>playhead 0:00.0</editor>")})}});
  int frame_results = 0;
  for (int turn = 1; turn < 30; ++turn) {
    const bool frames = turn % 4 == 1 && frame_results < 8;
    const std::string id = "toolu_" + std::to_string(turn);
    Json call = Json::object();
    call["type"] = "tool_use";
    call["id"] = id;
    call["name"] = frames ? "view_frames" : "get_project";
    call["input"] = frames ? Json{{"at_ms", Json::array({1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000})}}
                           : Json::object();
    conversation.push_back(
        Json{{"role", "assistant"}, {"content", Json::array({text_block("Looking again."), std::move(call)})}});
    Json result = Json::object();
    result["type"] = "tool_result";
    result["tool_use_id"] = id;
    if (frames) {
      Json content = Json::array({text_block(R"({"frames":["0:01.0"],"note":"The images follow, in the same order."})")});
      for (int i = 0; i < 8; ++i) content.push_back(still_block(random));
      result["content"] = std::move(content);
      ++frame_results;
    } else {
      result["content"] = std::string(2000, 'x');
    }
    conversation.push_back(Json{{"role", "user"}, {"content", Json::array({std::move(result)})}});
  }
  return conversation;
}

void BM_TurnEnvelopeAgainstCompactWrite(benchmark::State& state) {
  std::vector<Json> conversation = turn_30_conversation();
  const kr::agent::AgentClientSettings client{{"https://backend.kestrova.test/functions/v1/agent", "key", "device"},
                                              "claude-sonnet-5-5",
                                              {}};
  // The same body as one value, for the direct write.
  Json body = Json::object();
  body["max_tokens"] = 16000;
  body["system"] = std::string(kr::agent::agent_system_prompt());
  body["tools"] = kr::agent::all_tool_definitions();
  body["messages"] = Json(conversation);
  body["output_config"] = Json{{"effort", "medium"}};
  body["cache_control"] = Json{{"type", "ephemeral"}};
  body["model"] = "claude-sonnet-5-5";
  const std::string expected = kr::agent::agent_request_envelope("device", body);
  if (kr::agent::agent_turn_envelope(conversation, client) != expected) {
    return state.SkipWithError("the turn's envelope differs from the body written alone");
  }

  kr::bench::RoundTimes times;
  for (auto _ : state) {
    times = kr::bench::alternating_rounds(
        5, [&] { benchmark::DoNotOptimize(kr::agent::agent_turn_envelope(conversation, client)); },
        [&] { benchmark::DoNotOptimize(kr::core::write_json_compact(body)); });
  }
  std::vector<double> catalogue;
  for (int i = 0; i < 5; ++i) {
    catalogue.push_back(kr::bench::seconds_of([] { benchmark::DoNotOptimize(kr::agent::all_tool_definitions()); }));
  }
  std::vector<double> envelope_only;
  for (int i = 0; i < 5; ++i) {
    envelope_only.push_back(kr::bench::seconds_of([&] { benchmark::DoNotOptimize(kr::agent::agent_request_envelope("device", body)); }));
  }
  state.counters["envelope_only_ms"] = kr::bench::median(envelope_only) * 1000;
  state.counters["catalogue_ms"] = kr::bench::median(catalogue) * 1000;
  state.counters["envelope_bytes"] = static_cast<double>(expected.size());
  state.counters["turn_ms"] = kr::bench::median(times.ours) * 1000;
  state.counters["compact_ms"] = kr::bench::median(times.direct) * 1000;
  state.counters["ratio"] = kr::bench::median(times.ratios);
}
BENCHMARK(BM_TurnEnvelopeAgainstCompactWrite)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
