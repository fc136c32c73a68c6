#pragma once
// The video encoder of an export: one ffmpeg per export, fed raw frames on
// its standard input, mixing the export's sounds and storing its chapters.
//
// The encoder writes to a temporary file beside the output (same folder,
// same extension, hidden name) that is renamed over the output only when
// the encode has succeeded. A failed, aborted or dropped export therefore
// never touches an existing file at the output path, and leaves nothing but
// what was there before.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/result.hpp"
#include "media/audio_mix.hpp"
#include "media/chapters_metadata.hpp"
#include "media/media_error.hpp"

namespace kr::media {

// The codec and its container options. The container follows from the
// output path's extension.
enum class VideoCodec : std::uint8_t {
  H264 = 0,
  Hevc = 1,    // tagged hvc1
  ProRes = 2,  // ProRes 4444, keeping alpha
  Gif = 3,     // through one palette for the whole video; no chapters
  WebM = 4,    // VP9 with Opus audio
};

struct WriterSettings {
  std::optional<double> duration_ms;  // the output is cut there when given
  std::vector<AudioInput> audio_inputs;
  std::vector<EncoderChapter> chapters;  // by start time
  double fps = 30;
  double quality = 0.75;  // 0 to 1, higher is better
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t sample_rate = 48000;
  bool bgra = false;  // byte order of the pushed frames: BGRA, else RGBA
  // The pushed frames are planar YUV 4:2:0, BT.709 at limited range
  // ("yuv420p", width × height × 3 / 2 bytes), which the encoder takes as
  // they are; `bgra` then does not apply. Only for the codecs that
  // `codec_takes_yuv420p` names, and an even width and height; the codecs
  // that `codec_converts_yuv420p` names take them too, and convert them as
  // they convert a recording's planes.
  bool yuv420p = false;
  // The pushed frames are ProRes 4444's own planes: Y, U, V and straight
  // alpha at full size, 10-bit samples in 16-bit little-endian words,
  // BT.709 at limited range ("yuva444p10le", width × height × 8 bytes),
  // which the encoder takes as they are; `bgra` then does not apply, and
  // nothing is un-premultiplied. Only where `codec_takes_yuva444p10le`
  // holds, and an even width.
  bool yuva444p10le = false;
  VideoCodec codec = VideoCodec::H264;
};

// True for the codecs whose output is BT.709 YUV 4:2:0 at limited range
// (H.264, HEVC, VP9): they can take frames already in that form.
bool codec_takes_yuv420p(VideoCodec codec);

// Which hardware encoders of the platform are usable (the VideoToolbox ones
// exist only on macOS builds of ffmpeg).
struct EncoderChoice {
  bool h264_videotoolbox = false;
  bool hevc_videotoolbox = false;
  bool prores_videotoolbox = false;

  friend bool operator==(const EncoderChoice&, const EncoderChoice&) = default;
};

// True for ProRes through ffmpeg's own encoder, which encodes
// "yuva444p10le" itself; VideoToolbox converts BGRA frames on its own.
bool codec_takes_yuva444p10le(VideoCodec codec, const EncoderChoice& encoders);

// True for the codecs whose encoder takes planar YUV 4:2:0 (BT.709, limited
// range) and converts it into its own format, as ffmpeg converts a
// recording's frames: ProRes through ffmpeg's own encoder (into its 4:4:4
// planes with alpha) and the GIF (into RGB for its palette).
bool codec_converts_yuv420p(VideoCodec codec, const EncoderChoice& encoders);

// Asks the installed ffmpeg (once per process) about the encoders `codec`
// can use: the listing for H.264 and HEVC, a test encode for ProRes.
EncoderChoice choose_encoders(VideoCodec codec);

// Quality level 0 (best) to 3 from a quality of 0 to 1: 0 from 0.9 on, 1
// from 0.6, 2 from 0.35, else 3 (also for not-a-number).
int quality_level(double quality);
// The CRF of libx264 at a level: 14, 24, 30, 42.
int libx264_crf(int level);
// The bit rate of the VideoToolbox encoders in kbit/s: a factor of the level
// times pixels per second, at least 500.
std::uint64_t videotoolbox_kbps(int level, std::uint32_t width, std::uint32_t height, double fps);

// The filter that turns RGB frames into limited-range BT.709 YUV, for every
// output tagged BT.709 (ffmpeg's own conversion would use the BT.601 matrix).
// Every codec but GIF is converted and tagged so.
inline constexpr std::string_view kBt709Conversion = "scale=out_color_matrix=bt709:out_range=tv";

// Frames ffmpeg may hold read ahead of its work. Any queue makes ffmpeg
// read its raw video input on a thread of its own, so that reading from
// the pipe overlaps converting and encoding the frame before.
inline constexpr int kVideoInputQueue = 4;

// The video codec options of `settings.codec`; without the conversion
// filter for frames pushed as planar YUV.
std::vector<std::string> video_codec_args(const WriterSettings& settings, const EncoderChoice& encoders);

// Every encoder argument after the shared ones of `ffmpeg_base_command`:
// "-y", the raw video on "pipe:0" (read on its own thread; "rgba", "bgra",
// "yuv420p" or "yuva444p10le" as the settings name), the sounds, the
// chapter file (when given), the mix, the codec, the chapter map without
// audio, "-t", and `output` last. Paths are used as given.
std::vector<std::string> writer_arguments(const WriterSettings& settings, const EncoderChoice& encoders,
                                          const std::optional<std::filesystem::path>& chapter_file,
                                          const std::filesystem::path& output);

// True when every pixel of `frame` (RGBA or BGRA, alpha last, a whole
// number of pixels) has full alpha: premultiplied and straight colour are
// then the same.
bool frame_is_opaque(std::span<const std::byte> frame);

// Straight alpha from premultiplied RGBA or BGRA (alpha last): each colour
// scaled by 255 / alpha, rounded, at most 255; a transparent pixel becomes
// all zero. `out` must be as long as `in`; both a whole number of pixels.
void unpremultiply_frame(std::span<const std::byte> in, std::span<std::byte> out);

// Whether `name` is that of the hidden temporary file an encoder writes
// beside its output: "." + the output's stem + ".partial-" + six letters or
// digits + the output's extension (".Demo.partial-Ab3dE5.mp4"). A process
// killed during an export leaves one.
bool is_partial_output_name(std::string_view name);

// Misuses of a writer by its caller (carried inside `MediaError::Io`).
enum class WriterMisuse {
  AlreadyFinished = 1,  // "writer already finished"
  WrongFrameSize,       // "the buffer is not exactly one frame long"
};
const std::error_category& writer_misuse_category();
std::error_code make_error_code(WriterMisuse misuse);

// One running encode. Owned by the job that renders; moved, not copied.
// Dropping a writer that was neither finished nor aborted aborts it.
class VideoWriter {
 public:
  VideoWriter(VideoWriter&&) noexcept;
  VideoWriter& operator=(VideoWriter&&) noexcept;
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;
  ~VideoWriter();

  // The byte length of one frame: width × height × 4, × 3 / 2 for
  // planar YUV 4:2:0, or × 8 for ProRes's planes.
  std::uint64_t frame_size() const;
  // Frames written completely so far.
  std::uint64_t frames_written() const;
  // The path the finished video is renamed to, made absolute at the start.
  const std::filesystem::path& output_path() const;
  // The temporary file the encoder writes until it has finished.
  const std::filesystem::path& partial_path() const;
  // The chapter metadata file, while the writer holds one.
  std::optional<std::filesystem::path> chapters_file() const;

 private:
  struct State;
  explicit VideoWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;

  friend Result<VideoWriter, MediaError> video_writer_spawn(const std::filesystem::path&, const WriterSettings&);
  friend Result<void, MediaError> video_writer_push_frame_pieces(VideoWriter&,
                                                                 std::span<const std::span<const std::byte>>);
  friend Result<std::filesystem::path, MediaError> video_writer_finish(VideoWriter);
  friend void video_writer_abort(VideoWriter);
};

// Writes the chapter file when there are chapters (not for GIF), creates the
// temporary output beside `output_path` and starts the encoder.
// Errors: FfmpegNotFound; Probe when a sound's path is not a regular file;
// Io (invalid argument) for planar frames with a codec that does not take
// them or an odd side; Io when `output_path` is a folder, when the chapter file or the temporary
// output cannot be made (a missing folder, say), or when ffmpeg cannot start
// (then no file is left behind).
Result<VideoWriter, MediaError> video_writer_spawn(const std::filesystem::path& output_path,
                                                   const WriterSettings& settings);

// Hands one premultiplied frame to the encoder: exactly `frame_size` bytes
// in the order `bgra` names (or planar), rows top to bottom without gaps. Blocks while the encoder
// has not taken the previous bytes, so encoding speed throttles rendering.
// For ProRes 4444 an RGBA or BGRA frame is un-premultiplied first.
// Errors: FfmpegFailed once, when the encoder has ended with a failure (the
// writer then takes only finish or abort); Io for another write failure
// (the writer stays usable); Io with `WriterMisuse` for a wrong-size buffer
// (nothing is written) or a writer whose input is closed, shown as its bare
// sentence ("writer already finished") and logged once per writer. When the encoder
// has ended successfully because the output reached `duration_ms`, further
// frames are accepted and dropped.
Result<void, MediaError> video_writer_push_frame(VideoWriter& writer, std::span<const std::byte> frame);

// The same for a frame in pieces, their bytes in order (a frame made of
// planes in memory and rows drawn over them): the encoder takes them as one
// frame, and nothing gathers them where the pipe can take them one by one.
// Errors as above; the wrong size is that of all pieces together.
Result<void, MediaError> video_writer_push_frame_pieces(VideoWriter& writer,
                                                        std::span<const std::span<const std::byte>> pieces);

// Ends the video input, waits for the encoder and renames the temporary
// output over the output path. Returns the output path (absolute). Errors: FfmpegFailed
// with the exit status and ffmpeg's error text; Io when waiting or the
// rename fails. On every error the temporary output is deleted and an
// existing file at the output path stays as it was.
Result<std::filesystem::path, MediaError> video_writer_finish(VideoWriter writer);

// Stops the encoder at once and deletes the temporary output and the
// chapter file. An existing file at the output path stays as it was.
void video_writer_abort(VideoWriter writer);

}  // namespace kr::media

template <>
struct std::is_error_code_enum<kr::media::WriterMisuse> : std::true_type {};
