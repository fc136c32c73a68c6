// The update download from the loopback HTTPS server: the client's stream,
// the running SHA-256 and the file writes through one 256 KiB buffer. Beside
// it the same body streamed and dropped (the client's own cost), so the
// difference is what hashing and writing add.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/sha256.hpp"
#include "update/update_download.hpp"
#include "update/update_test_support.hpp"
#include "fixtures/https_server.hpp"

namespace {

constexpr std::string_view kPath = "/kestrova_amd64.deb";

void BM_DownloadUpdate(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::string body = kr::update::testing::package_bytes(size);
  kr::test::HttpsServer server;
  server.route("GET", std::string(kPath), kr::test::Reply::bytes(body));
  const kr::update::ReleaseAsset asset{server.url(kPath), kr::core::sha256_hex(body), size};
  const auto folder = std::filesystem::temp_directory_path() / ("kr-update-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  kr::update::Updater updater;
  for (auto _ : state) {
    auto done = kr::update::download_update(asset, folder / "kestrova_amd64.deb", "1.0.0", {}, {}, updater);
    if (!done) {
      state.SkipWithError(done.error().c_str());
      break;
    }
  }
  std::filesystem::remove_all(folder);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DownloadUpdate)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StreamOnly(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  kr::test::HttpsServer server;
  server.route("GET", std::string(kPath), kr::test::Reply::bytes(kr::update::testing::package_bytes(size)));
  kr::net::ClientSettings settings;
  settings.accept_gzip = false;
  const kr::net::Client client(settings);
  std::vector<std::byte> buffer(kr::update::kDownloadBufferBytes);
  for (auto _ : state) {
    auto response = client.send(kr::net::Request::get(server.url(kPath)));
    if (!response) {
      state.SkipWithError(response.error().display().c_str());
      break;
    }
    while (true) {
      auto count = response->read(buffer);
      if (!count || *count == 0) break;
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StreamOnly)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
