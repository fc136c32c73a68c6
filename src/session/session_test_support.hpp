#pragma once
// Helpers shared by the tests of this library: packages around generated
// recording folders, synthetic decoders and environment changes.

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include "core/log.hpp"
#include "fixtures/recording_folder.hpp"
#include "media/ffmpeg.hpp"
#include "media/media_test_support.hpp"
#include "project/package/package_files.hpp"
#include "project/recording/recording_metadata.hpp"
#include "session/media_source.hpp"

namespace kr::session::testing {

namespace fs = std::filesystem;

// A package record whose recording folder is `package_folder / "recording"`,
// with its metadata read (absent when there is no metadata.json).
inline project::PackageFiles package_at(const fs::path& package_folder) {
  project::PackageFiles package;
  package.path = package_folder;
  if (fs::exists(package_folder / "recording" / "metadata.json")) {
    auto metadata = project::load_recording_metadata(package_folder / "recording");
    EXPECT_TRUE(metadata) << metadata.error().display();
    if (metadata) package.recording = std::move(*metadata);
  }
  return package;
}

// The shared generated recording of `spec`, as a package record; fails the
// test when it cannot be made.
inline std::optional<project::PackageFiles> generated_package(const kr::test::RecordingSpec& spec) {
  auto folder = kr::test::shared_recording_folder(spec);
  EXPECT_TRUE(folder) << (folder ? "" : folder.error().text());
  if (!folder) return std::nullopt;
  return package_at(folder->parent_path());
}

using media::testing_support::ScopedEnv;

// Decoders without ffmpeg: frames of `width` x `height` on the grid of the
// asked rate from the start on (as the real reader dates them), until
// `duration_ms`; each frame's first byte is its index modulo 256. Counts the
// decoders started and keeps what was asked.
struct FakeDecoders {
  std::uint32_t width = 64;
  std::uint32_t height = 36;
  double duration_ms = 10000;
  // When set, every start fails with it.
  std::optional<media::MediaError> start_error;
  // When set, a decoder fails with it after this many frames.
  std::optional<std::size_t> fail_after_frames;
  int starts = 0;
  std::vector<ReaderRequest> requests;

  FrameReaderFactory factory() {
    return [this](const ReaderRequest& request) -> Result<std::unique_ptr<FrameReader>, media::MediaError> {
      ++starts;
      requests.push_back(request);
      if (start_error) return fail(*start_error);
      return std::unique_ptr<FrameReader>(std::make_unique<Reader>(*this, request));
    };
  }

 private:
  class Reader final : public FrameReader {
   public:
    Reader(const FakeDecoders& owner, const ReaderRequest& request)
        : owner_(owner), fps_(request.fps),
          next_(std::uint64_t(std::max(0.0, std::ceil(request.start_ms * request.fps / 1000.0 - 1e-6)))) {}
    Result<std::optional<media::Frame>, media::MediaError> next_frame() override {
      if (owner_.fail_after_frames && read_ >= *owner_.fail_after_frames)
        return fail(media::MediaError::ffmpeg_failed("exit code: 1", "broken"));
      const double time = double(next_) * 1000.0 / fps_;
      if (time >= owner_.duration_ms) return std::optional<media::Frame>{};
      const std::size_t size = std::size_t{owner_.width} * owner_.height * 4;
      std::shared_ptr<std::uint8_t[]> pixels(new std::uint8_t[size]());
      pixels[0] = static_cast<std::uint8_t>(next_);
      media::Frame frame{.data = std::move(pixels), .time_ms = time, .width = owner_.width, .height = owner_.height};
      ++next_;
      ++read_;
      return std::optional<media::Frame>(std::move(frame));
    }

   private:
    const FakeDecoders& owner_;
    double fps_;
    std::uint64_t next_;
    std::size_t read_ = 0;
  };
};

// Every event of one log target, kept (the last 64) instead of printed while
// the value lives.
class CapturedLog {
 public:
  explicit CapturedLog(std::string_view target) : log_(core::logger(target)), sinks_(log_->sinks()), level_(log_->level()) {
    log_->sinks() = {sink_};
    log_->set_level(spdlog::level::trace);
  }
  ~CapturedLog() {
    log_->sinks() = sinks_;
    log_->set_level(level_);
  }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::vector<std::string> lines() const { return sink_->last_formatted(); }
  // How many events hold `text`.
  int count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : lines()) n += line.find(text) != std::string::npos;
    return n;
  }
  bool has(const std::string& text) const { return count(text) > 0; }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
  std::shared_ptr<spdlog::logger> log_;
  std::vector<spdlog::sink_ptr> sinks_;
  spdlog::level::level_enum level_;
};

}  // namespace kr::session::testing
