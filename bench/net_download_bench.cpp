// Streaming a body through the HTTP client from the loopback HTTPS server:
// the client's own cost per byte (TLS, buffering, copies into the caller's
// buffer) bounds every large download (videos, model files, updates).

#include <benchmark/benchmark.h>

#include <vector>

#include "net/http_client.hpp"
#include "fixtures/https_server.hpp"

namespace {

void BM_StreamBody(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i * 131 + i / 4099);
  kr::test::HttpsServer server;
  server.route("GET", "/body", kr::test::Reply::bytes(std::move(body)));
  const kr::net::Client client;
  std::vector<std::byte> buffer(256 * 1024);
  for (auto _ : state) {
    auto response = client.send(kr::net::Request::get(server.url("/body")));
    if (!response) {
      state.SkipWithError(response.error().display().c_str());
      return;
    }
    std::size_t total = 0;
    while (true) {
      auto count = response->read(buffer);
      if (!count || *count == 0) break;
      total += *count;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StreamBody)->Arg(64 << 10)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
