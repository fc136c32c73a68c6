#pragma once
// The export worker: the body of the thread that renders a project package
// into a video. It opens the package on its own (sharing nothing with the
// editor but the job's cancel flag), renders every output frame off-screen
// on the GPU, streams the frames into the encoder with the project's audio
// and chapters, writes the side files beside the video and reports through
// the job's progress channel: `Progress` after every frame written, then
// `Details`, then `Finished`. A failed job sends only `Finished`.
//
// Frames go through the session's frame pipeline
// (`session::encode_session_frames`): frame n + 1 is drawn while the GPU
// copies frame n into a read-back ring and a writer thread pipes frame n - 1
// into ffmpeg, with only a few frames in memory at any time.
//
// The encoder writes a temporary file renamed over the output only on
// success: a cancelled or failed export leaves an earlier video intact.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/result.hpp"

#include "export/export_records.hpp"

namespace kr::export_ {

// The size of the video for an output of `width` x `height` (the session's
// output shape) at the job's `height`: the working height is `height`, or 2
// below 3; the width is working height x width / height rounded half away
// from zero, clamped to the unsigned 32-bit range; then both lose their
// lowest bit (721 high at 16:10 gives 1154 x 720).
struct ExportSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const ExportSize&, const ExportSize&) = default;
};
ExportSize export_output_size(double width, double height, std::uint32_t job_height);

// The number of frames of a video ending at `end_ms` at `fps`: at least 1,
// else ceil(end_ms / (1000 / fps)), saturating at the 64-bit maximum.
std::uint64_t export_frame_count(double end_ms, double fps);

// How long the worker waits for the model's details after the video is done.
inline constexpr std::chrono::milliseconds kModelDetailsWait{60'000};

struct ExportWorkerOptions {
  std::chrono::milliseconds details_wait = kModelDetailsWait;
  std::size_t ring_depth = 3;   // read-back copies in flight on the GPU
  std::size_t queue_depth = 3;  // frames read back, waiting for the encoder
  // Whether ProRes frames are converted into the encoder's own planes on
  // the GPU (where their size allows it) instead of by ffmpeg: by default
  // on a hardware GPU alone. A software renderer is the processor itself,
  // and there the pass costs about twice the CPU time of ffmpeg's own
  // conversion (28 against 13 ms a 1080p frame), with twice the bytes to
  // pipe. Tests and benchmarks choose.
  std::optional<bool> prores_planes_on_gpu;
  // Whether an encoder that converts planar YUV 4:2:0 itself (ProRes, the
  // GIF) takes the screen's planes where each frame is the screen with at
  // most the cursor over it (`session::export_frames_are_screen_planes`),
  // instead of composited RGBA. Tests turn it off to compare the two.
  bool screen_planes_to_encoder = true;
};

// A render of a whole project package into one video file: what the export
// job writes, and what the share job makes when no export can be uploaded.
struct ProjectVideoJob {
  std::filesystem::path output;  // the video file to write
  double fps = 60;
  double quality = 0.75;  // a quality factor
  std::uint32_t height = 1080;
  bool include_audio = true;  // never for GIF
  OutputKind kind = OutputKind::H264;
  std::filesystem::path package;
  core::CancelFlag cancel;  // read before every frame
};

struct ProjectVideo {
  std::filesystem::path video;  // the file written
  ExportSize size;
  double end_ms = 0;  // the output end of the project's timeline
  // The chapters side file written beside the video, when the video has
  // chapters.
  std::optional<std::filesystem::path> chapters_file;
};

// Told after every frame the encoder has taken, on the encoder's thread.
using FrameWritten = std::function<void(const ExportFrameProgress&)>;

// Opens the package on a GPU of its own, renders every frame of its output
// timeline into the encoder with the project's audio (unless left out) and
// chapters (unless GIF), then writes the chapters side file beside the
// video. Fails with "cancelled" when the cancel flag is found set before a
// frame, else with the GPU's, the package's, the encoder's, a frame's or
// ffmpeg's error and its causes, or the file system's for the chapters file.
// A failed render leaves an earlier file at `job.output` as it was.
Result<ProjectVideo, std::string> render_project_video(const ProjectVideoJob& job,
                                                      const ExportWorkerOptions& options,
                                                      const FrameWritten& frame_written);

// Runs `job` to its end; everything it reports goes through `job.progress`
// (a send to a panel that is gone is ignored). Failures end the job with
// `Finished` holding the error and its causes as text: "cancelled" when the
// cancel flag was found set before a frame; the GPU's, the package's, the
// encoder's, a frame's or ffmpeg's error; or the file system's when the
// chapters file cannot be written. A details file that cannot be written
// does not fail the job. Blocks at most `options.details_wait` for the
// details of the "export-details" thread, then makes them locally.
void export_worker(ExportJob job, const ExportWorkerOptions& options = {});

}  // namespace kr::export_
