#pragma once
// What the export benchmarks share: the recording they export, the export
// job run as the export panel starts it, and the CPU time a run takes.

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>

#include "core/result.hpp"
#include "export/export_worker.hpp"
#include "fixtures/recording_folder.hpp"

namespace kr::bench {

// 60 s of a 1920 × 1080 display at 30 frames a second, as the recorder
// encodes and tags it, with the microphone and the input events.
inline const kr::test::RecordingSpec kExportRecording{.session_ms = {60000},
                                                     .width = 1920,
                                                     .height = 1080,
                                                     .fps = 30,
                                                     .preset = "veryfast",
                                                     .bt709_tags = true,
                                                     .microphone = true,
                                                     .input_events = true};

// CPU-seconds used so far by this process and its children that were
// waited for (user and system time).
inline double cpu_seconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    ::getrusage(who, &usage);
    total += double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
    total += double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

// Exports `package` into `output` as `kind` (H.264 by default) with the
// sound (none for GIF), at `fps`, `quality` and `height`, the details made
// locally at once, with the worker's `options`. Returns the frames written,
// or the job's error text.
inline Result<std::uint64_t, std::string> run_export_job(const std::filesystem::path& package,
                                                         const std::filesystem::path& output, double fps,
                                                         double quality, std::uint32_t height,
                                                         export_::OutputKind kind = export_::OutputKind::H264,
                                                         const export_::ExportWorkerOptions& options = {}) {
  auto [progress_tx, progress_rx] = core::make_channel<export_::ExportProgress>();
  auto [details_tx, details_rx] = core::make_channel<export_::VideoDetails>();
  { auto dropped = std::move(details_tx); }  // local details at once
  export_::ExportJob job{output, fps, quality, height, true, kind,
                         std::move(progress_tx), std::move(details_rx), package, {}, core::CancelFlag{}};
  export_::export_worker(std::move(job), options);
  std::uint64_t frames = 0;
  for (auto& message : progress_rx.drain()) {
    if (auto* progress = std::get_if<export_::ExportFrameProgress>(&message)) frames = progress->frames_done;
    if (auto* finished = std::get_if<export_::ExportFinished>(&message))
      if (auto* error = std::get_if<std::string>(&finished->result)) return fail(std::move(*error));
  }
  return frames;
}

}  // namespace kr::bench
