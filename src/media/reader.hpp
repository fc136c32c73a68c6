#pragma once
// The video frame reader: one ffmpeg child decodes a video file (or the HLS
// playlist of a recording) from a start time into raw RGBA frames of a chosen
// rate and size, read whole from its standard output.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "core/work_file_hold.hpp"
#include "media/ffmpeg.hpp"
#include "media/media_error.hpp"
#include "media/probe.hpp"
#include "platform/process.hpp"

namespace kr::media {

// The bytes of a decoded frame. RGBA: 4 a pixel, red, green, blue, alpha.
// The YUV forms are ffmpeg's "yuv420p" at limited range: the Y plane
// (width × height bytes), then the U and the V plane (each width / 2 ×
// height / 2 bytes, a sample for each 2 × 2 pixels), rows top to bottom;
// they differ in the colour matrix the planes were made with (BT.709, or
// BT.601, which ffmpeg assumes for a video that names none).
enum class PixelFormat : std::uint8_t { Rgba, Yuv420pBt709, Yuv420pBt601 };

// Bytes of a width × height frame in `format`.
std::size_t frame_bytes(PixelFormat format, std::uint32_t width, std::uint32_t height);

struct ReaderOptions {
  std::optional<double> fps;              // frame rate of the frames; 60 when absent
  std::optional<std::uint32_t> max_width;  // scale down to at most this width, never up
  double start_ms = 0;                     // source time where decoding starts
  InputOrigin origin = InputOrigin::Foreign;
  // Frames a thread of the reader's own reads from the decoder ahead of the
  // caller (0: none, the caller reads them itself). The decoder's output
  // pipe holds a whole frame where the system allows it; frames read ahead
  // let the decoder go on while the caller is busy with the last one.
  std::size_t read_ahead = 0;
  // Tunes the decoder for a first frame soon (a preview's jump), as a
  // standby decoder always is: see `quick_start_input_options`. The frames
  // are the same.
  bool quick_start = false;
  // Asks for the decoder's own planar YUV instead of RGBA, for a caller
  // that converts on the GPU: 2.7 times fewer bytes and no conversion in
  // ffmpeg. Given only where ffmpeg's RGBA would be those planes converted
  // with a plain matrix (`yuv420p_format_of`); elsewhere the frames stay
  // RGBA. The frame's `format` tells. Such a reader takes no standby
  // decoder (those write RGBA).
  bool yuv420p = false;
  // Reads the decoder's output a pipe's worth at a time through a pipe of
  // the usual size (`platform::Process::read_stdout_filled`), for a caller
  // that takes every frame as fast as it can (an export) rather than one
  // frame soon: on a minute of 1080p this saves seconds of processor time
  // that reading each frame as it is written spends on the pipe, and the
  // frame-sized pipe, whose pages leave the cache before they are read.
  bool whole_pipe_reads = false;
};

// The YUV form a reader asking for it gives for `video` at an output size
// of width × height: the stream's own planes where its pixel format is
// "yuv420p" at limited range ("tv" or none) with the matrix "bt709" (BT.709)
// or none, "smpte170m", "bt470bg" (BT.601, ffmpeg's choice for RGBA) and
// the size is even; RGBA otherwise.
PixelFormat yuv420p_format_of(const StreamInfo& video, std::uint32_t width, std::uint32_t height);

// The options (placed before the input) of a decoder tuned for its first
// frame soon (a preview's jump), on any input. Four decoding threads instead
// of ffmpeg's one per processor: each thread takes a frame, so the first
// picture comes only once every thread has one (a tenth of a second at 1080p
// with 16 of them, and far more on a busy machine, where each of them waits
// for a processor), while four keep most of the speed of decoding from a key
// frame on. Two filter threads instead of one per processor: scaling or
// converting one picture gains little from more, and their start and
// hand-offs delay the first picture, most on a busy machine.
std::vector<std::string> quick_start_thread_options();
// The same and, for input whose container headers already describe the
// stream (a recording's fMP4 playlist, whose initialisation segment does, or
// an MP4 or MOV file), a stream analysis that stops at the first packet:
// ffmpeg would otherwise decode pictures from the file's start (for a
// playlist twice, once for the playlist and once for its segments) to learn
// it again before it seeks.
std::vector<std::string> quick_start_input_options();
// The output options of such a decoder: the raw frames are written by one
// thread, not handed to one per processor (the copy gains nothing from them,
// and their start delays the first frame).
std::vector<std::string> quick_start_output_options();

// True for a probe whose container is of the MP4 family ("mov,mp4,...",
// ffprobe's name of the demuxer that reads MP4, MOV and 3GP files): its
// headers describe every stream.
bool container_describes_streams(const MediaInfo& info);

// One decoded frame: `width` x `height` pixels in `format` (by default 4
// bytes in the order red, green, blue, alpha, rows from top to bottom
// without gaps). Copies share the pixels.
//
// Frame times lie on the grid of the reader's frame rate from time 0: the
// first frame is the one at the first grid time at or after the start time,
// each further frame one step later. (Dating the first frame with the start
// time itself would date it up to a frame too early, and a caller reading on
// "until the frame's time reaches the wanted time" would then skip the frame
// it wanted.) The picture is the video's frame at that time when the video's
// frames lie on that grid, as a recording's do at its own rate or at half of
// it; otherwise the frame rate filter's choice.
struct Frame {
  std::shared_ptr<const std::uint8_t[]> data;
  double time_ms = 0;  // source time of the frame
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PixelFormat format = PixelFormat::Rgba;

  std::size_t size_bytes() const { return frame_bytes(format, width, height); }
  std::span<const std::uint8_t> pixels() const { return {data.get(), size_bytes()}; }
};

// The red, green and blue bytes of pixel (x, y) of `frame` (inside it),
// converted as ffmpeg converts for a YUV form.
std::array<std::uint8_t, 3> frame_rgb_at(const Frame& frame, std::uint32_t x, std::uint32_t y);

// The frame size a reader produces from a source size: with `max_width`
// below the source width, that width made even (down) and the height of
// that width at the source's shape, to the nearest even number; otherwise
// the source size unchanged.
std::pair<std::uint32_t, std::uint32_t> reader_output_size(std::uint32_t source_width,
                                                           std::uint32_t source_height,
                                                           std::optional<std::uint32_t> max_width);

// How the decoder reaches the start time.
struct SeekPlan {
  std::filesystem::path input;  // what ffmpeg opens: the file itself, or a cut playlist
  double input_seek_ms = 0;     // "-ss" before the input: the demuxer seeks
  // Frames of the frame rate filter dropped before they are scaled: the way
  // to the start time in a playlist the demuxer cannot seek in.
  std::uint64_t skip_frames = 0;
  // The input is a recording's fMP4 playlist (whole or cut).
  bool fmp4_playlist = false;
  // The input is a file whose container headers describe its streams
  // (`container_describes_streams`).
  bool described_by_headers = false;
};

// The decoder's command: `base` (the shared ffmpeg command) with the input
// seek ("-ss" with three decimals, only when above 0), the input options,
// the input, no audio, subtitle or data streams, the filter
// "fps=<fps>,scale=<width>:<height>:flags=bicubic" (with
// ",trim=start_frame=<n>" after the rate when frames are skipped) and raw
// RGBA frames (or `pixels`' "yuv420p") on the standard output. With
// `quick_start` the input options begin with `quick_start_input_options` for
// an fMP4 playlist or a file described by its headers and with
// `quick_start_thread_options` for any other input, and the output options
// with `quick_start_output_options`.
platform::Command reader_command(platform::Command base, const SeekPlan& seek, InputOrigin origin, double fps,
                                 std::uint32_t width, std::uint32_t height, bool quick_start = false,
                                 PixelFormat pixels = PixelFormat::Rgba);
// The filter of that command: "fps=<fps>[,trim=start_frame=<n>],scale=...".
std::string reader_filter(double fps, std::uint64_t skip_frames, std::uint32_t width, std::uint32_t height);

// True for a playlist text of fragmented-MP4 segments: it starts with
// "#EXTM3U" and names an initialisation segment ("#EXT-X-MAP:").
bool is_fmp4_playlist(std::string_view text);

// The plain form of an fMP4 playlist that a recorder writes (see
// `cut_fmp4_playlist`), read: its header tags (without the media sequence),
// its initialisation segment and its segments, each file by its absolute
// path.
struct Fmp4Playlist {
  struct Segment {
    double start_ms = 0;  // the sum of the durations before it
    std::string extinf;   // its "#EXTINF:" line
    std::filesystem::path file;
  };
  std::string header;
  std::filesystem::path init;
  std::vector<Segment> segments;  // at least one
};

// Reads the fMP4 playlist `text` whose files lie in the absolute folder
// `folder`; none for any other form (see `cut_fmp4_playlist`).
std::optional<Fmp4Playlist> read_fmp4_playlist(std::string_view text, const std::filesystem::path& folder);

// An HLS playlist cut to begin with the segment that holds a time.
struct PlaylistCut {
  std::string text;             // the cut playlist, every file named by its absolute path
  double segment_start_ms = 0;  // where its first segment starts in the whole playlist
};

// Cuts the fMP4 playlist `text`, whose files lie in the absolute folder
// `folder`, at the last segment starting at or before `start_ms` (so a time
// past the end cuts at the last segment): the header tags (without the media
// sequence), the initialisation segment, and the segments from that one on.
// Only the plain form a recorder writes is cut: one "#EXT-X-MAP" with just a URI, segments
// of "#EXTINF:<seconds>," and a file name, no other tag between segments,
// and file names that are relative paths inside `folder` (no scheme, no
// "..", no quote or control character). Anything else gives none.
std::optional<PlaylistCut> cut_fmp4_playlist(std::string_view text, const std::filesystem::path& folder,
                                             double start_ms);

namespace detail {
class FrameBuffers;
class FrameStream;
class Handover;

// A private folder in the system's temporary folder (mode 0700,
// "kr-seek-XXXXXX", `is_scratch_folder_name`), held while in use (see
// core/work_file_hold.hpp) and removed with everything in it when the value
// goes.
class ScratchFolder {
 public:
  ScratchFolder() = default;
  ScratchFolder(std::filesystem::path path, core::WorkFileHold hold) : path_(std::move(path)), hold_(std::move(hold)) {}
  ScratchFolder(ScratchFolder&& other) noexcept
      : path_(std::exchange(other.path_, {})), hold_(std::move(other.hold_)) {}
  ScratchFolder& operator=(ScratchFolder&& other) noexcept;
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  core::WorkFileHold hold_;
};
}  // namespace detail

// Whether `name` is that of a decoder's scratch folder ("kr-seek-" and six
// letters or digits). A process killed while it decoded leaves one.
bool is_scratch_folder_name(std::string_view name);

// A cut playlist written to a file of its own.
struct CutPlaylistFile {
  detail::ScratchFolder folder;  // holds `path`; removed with it
  std::filesystem::path path;
  double segment_start_ms = 0;  // where its first segment starts in the whole playlist
};

// How a decoder that must begin at `start_ms` of `input` (an absolute path)
// gets there.
struct PlaylistStart {
  // `input` is an fMP4 playlist (extension "m3u8" in any case, a playlist
  // text of at most 16 MiB naming an initialisation segment): a seek of the
  // demuxer would give no frame at all, so the frames before the start must
  // be decoded and dropped.
  bool fmp4_playlist = false;
  // When it is one: the playlist cut at the segment holding `start_ms`
  // (`cut_fmp4_playlist`), written into a private temporary folder; none when
  // it cannot be cut or written (logged), so decoding starts at the
  // playlist's beginning.
  std::optional<CutPlaylistFile> cut;
};
PlaylistStart fmp4_playlist_start(const std::filesystem::path& input, double start_ms);

// A decoder started before it is known what it will decode: ffmpeg runs
// with its libraries loaded (a tenth of a second of every start on a loaded
// machine) and waits on two named pipes in a private folder for the cut
// playlist of a recording and its filter (rate, start frame and size).
// `VideoReader::open` hands them over when a reader of input of its origin
// starts in an fMP4 playlist; the frames are the same as those of a decoder
// started then. It is tuned for its first frame (`quick_start_input_options`).
// Dropping it unused kills its ffmpeg and removes the folder.
class StandbyDecoder {
 public:
  // `frame_bytes`: the size of the frames it is likely to decode, for its
  // output pipe (a hint: any size works). Errors: FfmpegNotFound; Io when
  // the folder, its pipes or ffmpeg cannot be made.
  static Result<StandbyDecoder, MediaError> start(InputOrigin origin, std::size_t frame_bytes);

  StandbyDecoder(StandbyDecoder&&) noexcept;
  StandbyDecoder& operator=(StandbyDecoder&&) noexcept;
  ~StandbyDecoder();

  InputOrigin origin() const { return origin_; }
  // The waiting ffmpeg's process id.
  int pid() const;

 private:
  friend class VideoReader;
  StandbyDecoder() = default;

  InputOrigin origin_ = InputOrigin::Foreign;
  // Holds the pipes; removed after ffmpeg has gone.
  detail::ScratchFolder folder_;
  std::unique_ptr<platform::Process> process_;
};

// Owns its decoder: dropping a reader kills the decoder and waits for it.
// Each call needs exclusive use of the reader; it never seeks (a new start
// time needs a new reader).
//
// Any start time works, also in the fMP4 playlists of recordings: Debian's
// ffmpeg 5.1 gives no frame at all after a demuxer seek in those, so such a
// playlist (extension "m3u8") is cut at the segment holding the start time
// (`cut_fmp4_playlist`, written to a private temporary folder that lives as
// long as the reader) and the frames before the start are dropped before
// they are scaled. When it cannot be cut or written, the whole playlist is
// decoded up to the start time: slower, but the same frames. Plain files and
// MPEG-TS playlists are seeked by the demuxer.
class VideoReader {
 public:
  // Probes `path` (once per file: `probe_media_once`), works out the frame
  // size and starts the decoder.
  // Errors: FfmpegNotFound; the probe's error; Probe "<path>: no video
  // stream", or "<path>: video stream has no frame size" (no size from the
  // probe, or one that scales to nothing); Io when the decoder cannot start.
  static Result<VideoReader, MediaError> open(const std::filesystem::path& path, ReaderOptions options);
  // The same with the probe of `path` already at hand (`media_info` of an
  // earlier reader of the same file), which saves an ffprobe run (about a
  // tenth of a second) on every restart.
  static Result<VideoReader, MediaError> open(const std::filesystem::path& path, ReaderOptions options,
                                              MediaInfo probe);
  // The same, taking the decoder waiting in `standby` (which is then
  // emptied) when the reader's input has its origin and is an fMP4 playlist
  // that can be cut; otherwise `standby` stays as it is.
  static Result<VideoReader, MediaError> open(const std::filesystem::path& path, ReaderOptions options,
                                              MediaInfo probe, std::optional<StandbyDecoder>& standby);

  VideoReader(VideoReader&&) noexcept;
  VideoReader& operator=(VideoReader&&) noexcept;
  ~VideoReader();

  // The next frame, blocking until all of it has arrived; nullopt at the end
  // of the stream (and again on every later call). Errors: Probe "truncated
  // frame from ffmpeg" when the output ends inside a frame; FfmpegFailed when
  // the decoder exits without success, whatever its error stream holds; Io
  // when reading or waiting fails.
  Result<std::optional<Frame>, MediaError> next_frame();

  const ReaderOptions& options() const { return options_; }
  const std::filesystem::path& path() const { return path_; }
  // What the probe of the file said.
  const MediaInfo& media_info() const { return info_; }
  double fps() const { return fps_; }
  double duration_ms() const { return duration_ms_; }  // 0 when the probe gives none
  std::uint64_t frames_read() const { return frames_read_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // The video's size as shown (width and height swapped for a rotated video).
  std::uint32_t source_width() const { return source_width_; }
  std::uint32_t source_height() const { return source_height_; }
  // The form of the frames it gives.
  PixelFormat pixel_format() const { return format_; }

 private:
  VideoReader() = default;
  static Result<VideoReader, MediaError> start(const std::filesystem::path& path, const std::filesystem::path& input,
                                               ReaderOptions options, MediaInfo info,
                                               std::optional<StandbyDecoder>* standby);

  // Holds the cut playlist the decoder reads; removed after the decoder has
  // gone (members are destroyed in reverse order).
  detail::ScratchFolder scratch_;
  // Writes the playlist and filter into a standby decoder's pipes; ends
  // after the decoder.
  std::unique_ptr<detail::Handover> handover_;
  ReaderOptions options_;
  // The decoder and its output, frame by frame.
  std::unique_ptr<detail::FrameStream> stream_;
  std::filesystem::path path_;
  MediaInfo info_;
  double fps_ = 60;
  double duration_ms_ = 0;
  std::uint64_t frames_read_ = 0;
  std::uint64_t first_frame_ = 0;  // the first frame's index on the grid of `fps_`
  std::uint64_t dropped_before_first_ = 0;  // frames the decoder drops before its first
  std::chrono::steady_clock::time_point started_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t source_width_ = 0;
  std::uint32_t source_height_ = 0;
  PixelFormat format_ = PixelFormat::Rgba;
  std::optional<MediaError> end_error_;  // kept once the decoder failed
};

// The same as `VideoReader::open` and `VideoReader::next_frame`.
Result<VideoReader, MediaError> video_reader_open(const std::filesystem::path& path, ReaderOptions options);
Result<std::optional<Frame>, MediaError> video_reader_next_frame(VideoReader& reader);

}  // namespace kr::media
