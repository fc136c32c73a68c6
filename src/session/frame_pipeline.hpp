#pragma once
// The export's frame pipeline: the frames of an open package drawn on the
// GPU, read back and piped into an encoder, the three stages at work at
// once. Frame n + 1 is drawn while the GPU copies frame n into a read-back
// ring and a thread of its own pipes frame n - 1 into the encoder. The ring
// and the queue in front of the encoder are bounded, so only a few frames
// are ever in memory; their buffers go back to the ring's pool once written
// and are used again for later frames.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "media/writer.hpp"
#include "render/compositor.hpp"
#include "render/readback.hpp"
#include "session/edit_session.hpp"

namespace kr::session {

// Has the session's channels decode at the export's frame rate (60 / the
// decode divisor, at most 60), so that the decoders deliver no frame the
// export skips, and read their decoders as an export does (whole pipes at
// a time). An export calls it before its first frame; a caller that
// renders the same frames another way calls it to get the same pictures.
void prepare_export_session(EditSession& session, double fps);

// True when the export's frames at width × height can take the screen's
// planes as decoded (`render::set_yuv420_frames`): the screen fills the
// frame in one part, uncropped, and its one file is BT.709 planar YUV 4:2:0
// of that very size, upright. `encode_session_frames` then has the screen
// decoded as planar YUV (`MediaSource::yuv420p`); elsewhere it stays RGBA,
// which a software GPU samples for less than planes.
bool screen_planes_pass_through(const EditSession& session, std::uint32_t width, std::uint32_t height);

// True when each export frame at width × height is the screen's planes as
// decoded with at most the cursor and its clicks drawn over them: the
// planes pass through the whole frame (`screen_planes_pass_through`) with
// square corners, and the project draws nothing else at any time: no zoom
// but turned-off ones, no mask, camera layout, shown camera, device frame,
// card, transition, track (a hidden one too), caption or key label. An
// encoder that converts planar YUV 4:2:0 into its own format
// (`media::codec_converts_yuv420p`) can then take the planes and convert
// them as it converts a recording, instead of composited RGBA: only the
// rows under the cursor are drawn, in YUV 4:2:0.
bool export_frames_are_screen_planes(const EditSession& session, std::uint32_t width, std::uint32_t height);

// The width at which the export of frames `width` × `height` decodes the
// screen, so that the decoder scales it (with its threads) to the size it
// is drawn at: `screen_decode_width_for` the screen's drawn rectangle, where
// it is drawn smaller than recorded at one place and size in every frame
// (no zoom but turned off ones, no mask, camera or device frame, one part,
// uncropped, upright). The frame scene then draws the screen at its decoded
// size (`export_screen_rect`), which the compositor copies pixel for pixel
// where it lies inside the frame. None elsewhere: the screen is then
// decoded at its own size.
std::optional<std::uint32_t> export_screen_width(const EditSession& session, std::uint32_t width,
                                                 std::uint32_t height);

// The width to ask the decoder of a `source_width` × `source_height` video
// for, to draw it at `drawn` (output pixels, maybe fractions of one) in a
// `frame_width` × `frame_height` frame: an even width whose decoded frame
// (`media::reader_output_size`) is within `kScreenDecodeSlack` of the drawn
// size both ways and smaller than the source; of two, the one that lies
// inside the frame at the drawn place rounded, then the nearer, then the
// narrower. None elsewhere.
std::optional<std::uint32_t> screen_decode_width_for(std::uint32_t source_width, std::uint32_t source_height,
                                                     const project::Rect& drawn, std::uint32_t frame_width,
                                                     std::uint32_t frame_height);

// Which frames go through the pipeline, at what size, and how deep its two
// bounded stretches are.
struct FramePipeline {
  std::uint32_t width = 0;  // of the frames drawn, as the encoder takes them
  std::uint32_t height = 0;
  std::uint64_t frame_count = 0;  // frames 0 .. frame_count - 1
  double frame_ms = 0;            // frame i shows output time i × frame_ms
  std::size_t ring_depth = 3;     // read-back copies in flight on the GPU
  std::size_t queue_depth = 3;    // frames read back, waiting for the encoder
  // How frames leave the GPU: by default the faster way on this GPU, as
  // the first frames measure it. The frames are the same either way.
  render::ReadBackMode read_back = render::ReadBackMode::Measured;
  // Each frame is converted on the GPU into planar YUV 4:2:0 and read back
  // so (`render::convert_frame_to_yuv420`), for a writer that takes
  // "yuv420p"; else the RGBA target is read back. The size must then be
  // `render::yuv420_convertible`, or have an even width and a height that
  // is a multiple of 4: frames made of the screen's planes in memory then
  // have the rows drawn over them converted on the processor, and any other
  // frame is read back as RGBA and converted there (`render::rgba_to_yuv420`).
  bool yuv420p = false;
  // With `yuv420p`, for an encoder that converts the planes itself
  // (`media::codec_converts_yuv420p`) where `export_frames_are_screen_planes`
  // holds: the screen is decoded as planar YUV also where it is decoded
  // smaller than recorded, to the frame's size.
  bool screen_planes_alone = false;
  // Each frame is converted on the GPU into ProRes's 10-bit planes with
  // alpha and read back so (`render::convert_to_yuva444p10`), for a writer
  // that takes "yuva444p10le". The size must then be
  // `render::yuva444p10_convertible`.
  bool yuva444p10le = false;
};

// Starts the screen's decoder for the first frame of `pipeline` in the form
// `encode_session_frames` will want it (planar YUV where the planes pass
// through), so that it starts up while the caller starts the encoder; the
// first frame then finds it running. Does nothing when the screen decodes
// already or in the background; a decoder that cannot start is remembered
// as failed, as the first frame would have found it.
void start_export_decoder(EditSession& session, const FramePipeline& pipeline);

// Told after the encoder took frame `index` (counted from 0), on the
// encoder's thread.
using FrameEncoded = std::function<void(std::uint64_t index)>;

// Why the frames stopped before the last: the cancel flag, or the first
// failure of a stage.
struct FramePipelineStop {
  bool cancelled = false;
  std::string text;  // the failure and its causes; empty when cancelled
};

// Draws, reads back (in the writer's pixel format, which `pipeline.yuv420p`
// and `pipeline.yuva444p10le` must match) and encodes the frames of `pipeline` into `writer`,
// looking at `cancel` before each frame is drawn. The encoder's own failure
// is the one reported when the drawing side stopped after it. On a stop the
// writer holds the frames taken so far; the caller then aborts it.
Result<void, FramePipelineStop> encode_session_frames(EditSession& session, render::Compositor& compositor,
                                                      media::VideoWriter& writer, const FramePipeline& pipeline,
                                                      const core::CancelFlag& cancel,
                                                      const FrameEncoded& encoded = {});

}  // namespace kr::session
