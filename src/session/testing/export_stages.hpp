#pragma once
// The stages of an export, put together for measuring: frames rendered by
// `render_session_frame`, read back from the GPU and encoded by a
// `media::VideoWriter`. Serial runs each frame through the three stages one
// after the other; overlapped runs them through the export's own frame
// pipeline (`encode_session_frames`), so rendering, read-back and encoding
// proceed at once.
//
// This is the measuring harness of the frame pipeline, used by the frame
// scene's tests and the export stage benchmark; it is not the export job
// (no audio, chapters, progress or cancelling).

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "core/result.hpp"
#include "render/compositor.hpp"
#include "session/edit_session.hpp"

namespace kr::session::testing {

struct ExportStageSettings {
  std::uint32_t width = 1280;
  std::uint32_t height = 720;
  double fps = 30;
  double duration_ms = 0;  // frames i / fps below this are rendered
  double quality = 0.75;   // the encoder's (media::WriterSettings)
  bool overlapped = true;
  std::size_t ring_depth = 3;   // read-back buffers in flight
  std::size_t queue_depth = 4;  // frames waiting for the encoder
};

// What one run did, seconds of wall-clock time.
struct ExportStageRun {
  std::uint64_t frames = 0;
  double seconds = 0;
  double frames_per_second() const { return seconds > 0 ? double(frames) / seconds : 0; }
};

// Renders the frames of `session` from output time 0 (frame i at
// i × (1000 / fps) ms, as the export times them), after `prepare_export_session`, and encodes them to the
// H.264 file `output`. Fails with the first error of a stage as a sentence;
// the partial output is then removed.
Result<ExportStageRun> run_export_stages(EditSession& session, render::Compositor& compositor,
                                         const std::filesystem::path& output, const ExportStageSettings& settings);

}  // namespace kr::session::testing
