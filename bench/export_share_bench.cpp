// The two hot steps of a share that are our own code: streaming the video
// from disk into the upload (set against the same PUT of a body held in
// memory, so the reader's cost shows), and making the poster JPEG from a
// full-HD preview image.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/files.hpp"
#include "export/share_test_support.hpp"
#include "export/share_upload.hpp"
#include "render/image.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kr;

// A scratch folder of this process, removed with what it holds.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name)
      : path_(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

std::string pattern_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = char(i * 131 + i / 4099);
  return bytes;
}

void put(benchmark::State& state, const net::Client& client, net::Request request) {
  auto answer = client.send(std::move(request));
  if (!answer || answer->status() != 200)
    state.SkipWithError(answer ? "the upload was refused" : answer.error().display().c_str());
}

// The video PUT as a share makes it: the file streamed through the upload
// reader, progress reported per whole percent.
void BM_UploadVideoFromDisk(benchmark::State& state) {
  const auto size = std::size_t(state.range(0));
  ScratchFolder folder("kr-share-bench");
  const fs::path video = folder / "video.mp4";
  if (!core::atomic_write(video, pattern_bytes(size))) return state.SkipWithError("no video file");
  export_::testing::ShareServer share;
  const net::Client client(export_::share_upload_client_settings());
  int reports = 0;
  for (auto _ : state) {
    auto file = core::FileDescriptor::open(video, O_RDONLY);
    net::Request request;
    request.method = "PUT";
    request.url = export_::testing::kVideoUpload;
    request.header("Content-Type", "video/mp4");
    request.body_source = export_::share_upload_reader(*file, size, {}, [&](std::uint32_t, float) { ++reports; });
    request.body_length = size;
    put(state, client, std::move(request));
    share.server.clear_requests();
  }
  benchmark::DoNotOptimize(reports);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UploadVideoFromDisk)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same PUT with the body already in memory: the baseline.
void BM_UploadBodyFromMemory(benchmark::State& state) {
  const auto size = std::size_t(state.range(0));
  const std::string body = pattern_bytes(size);
  export_::testing::ShareServer share;
  const net::Client client(export_::share_upload_client_settings());
  for (auto _ : state) {
    net::Request request;
    request.method = "PUT";
    request.url = export_::testing::kVideoUpload;
    request.header("Content-Type", "video/mp4");
    request.body = body;
    put(state, client, std::move(request));
    share.server.clear_requests();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UploadBodyFromMemory)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The poster of a 1920 x 1080 preview: PNG decoded, RGB made, JPEG encoded.
void BM_PosterFromPreview(benchmark::State& state) {
  const std::uint32_t width = 1920, height = 1080;
  std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = std::uint8_t(i % 4 == 3 ? 255 : (i * 7) / 4099);
  ScratchFolder folder("kr-share-bench");
  auto png = render::encode_png_rgba(rgba, width, height);
  const fs::path path = folder / "Preview.png";
  if (!png || !core::atomic_write(path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size())))
    return state.SkipWithError("no preview image");
  for (auto _ : state) {
    auto jpeg = export_::share_poster_jpeg(path);
    if (!jpeg) return state.SkipWithError("no poster");
    benchmark::DoNotOptimize(jpeg->size());
  }
}
BENCHMARK(BM_PosterFromPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
