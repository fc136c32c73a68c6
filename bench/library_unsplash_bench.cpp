// The photo browser's own work: reading a search reply of 30 photos as the
// backend hands it over (a parsed value), the credit line it draws every frame
// while the background is a photo, and a full image of 8 MiB fetched from the
// loopback image host into a folder (body in 64 KiB pieces, partial file,
// rename).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/json/json_reader.hpp"
#include "fixtures/https_server.hpp"
#include "library/photos/photo.hpp"
#include "library/photos/photo_download.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kr;
using namespace kr::library;

std::string reply_text() {
  std::string text = R"({"results":[)";
  for (int i = 0; i < 30; ++i) {
    const std::string id = "Xk3pQ-" + std::to_string(1000 + i);
    if (i > 0) text += ',';
    text += R"({"id":")" + id + R"(","thumb":"https://images.unsplash.com/photo-)" + id +
            R"(?ixid=M3w1&w=200","full":"https://images.unsplash.com/photo-)" + id +
            R"(?ixid=M3w1","color":"#0c2626","author":"Some Photographer","authorUrl":"https://unsplash.com/@someone",)"
            R"("photoUrl":"https://unsplash.com/photos/)" + id +
            R"(","downloadLocation":"https://api.unsplash.com/photos/)" + id +
            R"(/download?ixid=M3w1","description":"A quiet lake under a mountain range at dawn"})";
  }
  return text + R"(],"totalPages":334})";
}

void BM_ReadSearchReply(benchmark::State& state) {
  const std::string text = reply_text();
  for (auto _ : state) benchmark::DoNotOptimize(parse_photo_search_reply_text(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadSearchReply);

void BM_CreditLine(benchmark::State& state) {
  const core::Json value = *core::parse_json(
      R"({"image":"/p/assets/unsplash-x.jpg","id":"x","author":"Some Photographer",)"
      R"("authorUrl":"https://unsplash.com/@someone","photoUrl":"https://unsplash.com/photos/x","color":"#0c2626"})");
  for (auto _ : state) benchmark::DoNotOptimize(photo_credit_line(value));
}
BENCHMARK(BM_CreditLine);

void BM_DownloadFullImage(benchmark::State& state) {
  std::string image(8 << 20, '\0');
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 131 + i / 4099);
  test::HttpsServer server({std::string(kUnsplashImageHost)});
  server.route("GET", "/photo", test::Reply::bytes(image, "image/jpeg"));
  const fs::path folder = fs::temp_directory_path() / ("kr-bench-unsplash-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string url = "https://" + std::string(kUnsplashImageHost) + "/photo";
  core::ProgressCell progress{-1.0f};
  for (auto _ : state) {
    auto done = download_unsplash_image(url, folder / "unsplash-x.jpg", kFullImageLimit, &progress, {});
    if (!done) {
      state.SkipWithError(done.error().c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(image.size()));
  fs::remove_all(folder);
}
BENCHMARK(BM_DownloadFullImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
