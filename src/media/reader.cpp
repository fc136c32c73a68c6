#include "media/reader.hpp"

#include <fcntl.h>
#include <sys/mman.h>

#include <cctype>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "core/files.hpp"
#include "core/id.hpp"
#include "core/log.hpp"
#include "core/posix_file.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "media/numbers.hpp"
#include "media/probe.hpp"

namespace kr::media {
namespace {

namespace fs = std::filesystem;

std::uint32_t even(std::uint32_t value) { return value & ~std::uint32_t{1}; }

constexpr std::uintmax_t kLargestCutPlaylist = 16 << 20;

// The lines of a playlist, without their line ends ("\n" or "\r\n").
std::vector<std::string_view> playlist_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The absolute path of a file a playlist names, when the name is a plain
// relative path inside `folder` that can stand in a playlist line and in a
// quoted attribute: no scheme (no ":"), no "..", no backslash, quote or
// control character.
std::optional<fs::path> segment_path(const fs::path& folder, std::string_view name) {
  if (name.empty() || name.front() == '/') return std::nullopt;
  for (char c : name)
    if (c == ':' || c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
  fs::path relative(name);
  for (const auto& part : relative)
    if (part == "..") return std::nullopt;
  return folder / relative;
}

// The header tags a cut playlist keeps as they stand.
bool is_kept_header_tag(std::string_view line) {
  static constexpr std::string_view kTags[] = {"#EXTM3U", "#EXT-X-VERSION:", "#EXT-X-TARGETDURATION:",
                                               "#EXT-X-PLAYLIST-TYPE:", "#EXT-X-INDEPENDENT-SEGMENTS"};
  for (std::string_view tag : kTags)
    if (line == tag || (tag.ends_with(':') && line.starts_with(tag))) return true;
  return false;
}

constexpr std::string_view kScratchFolderPrefix = "kr-seek";

// A folder of the reader's own in the system's temporary folder.
std::optional<detail::ScratchFolder> make_scratch_folder() {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return std::nullopt;
  auto made = core::make_held_work_folder(temp, kScratchFolderPrefix);
  if (!made) return std::nullopt;
  return detail::ScratchFolder(std::move(made->first), std::move(made->second));
}

// True for a playlist by its name ("m3u8" in any letter case).
bool has_playlist_extension(const fs::path& path) {
  return core::ascii_lower(path.extension().string()) == ".m3u8";
}

// The index on the grid of `fps` of the first frame at or after `start_ms`.
std::uint64_t first_frame_at(double start_ms, double fps) {
  const double index = std::ceil(start_ms * fps / 1000.0 - 1e-9);
  return index > 0 ? static_cast<std::uint64_t>(index) : 0;
}

// The demuxer's seek for a frame at `frame_ms`: ffmpeg takes the time to
// the millisecond, seeks to the key frame at or before it and keeps the
// frames from it on, so the time is cut down to its millisecond (never
// rounded up past the frame). A frame on a key frame is then sought to that
// key frame itself, not to the one before it a whole group of pictures
// earlier.
double input_seek_for_frame(double frame_ms) { return std::max(0.0, std::floor(frame_ms + 1e-6)); }

const StreamInfo* first_video_stream(const MediaInfo& info) {
  for (const auto& stream : info.streams)
    if (stream.codec_type == "video") return &stream;
  return nullptr;
}

// The video's size as shown: ffmpeg turns rotated pictures upright while
// decoding, so the frames have width and height swapped for a quarter turn.
std::pair<std::uint32_t, std::uint32_t> shown_size(const StreamInfo& video) {
  std::uint32_t width = video.width.value_or(0);
  std::uint32_t height = video.height.value_or(0);
  const int rotation = display_rotation_degrees(video);
  if (rotation == 90 || rotation == 270) std::swap(width, height);
  return {width, height};
}

// The text of `input` when it is an fMP4 playlist by its name, its size (a
// playlist is a few lines per segment; a huge file is no recording's) and
// its text.
std::optional<std::string> fmp4_playlist_text(const fs::path& input) {
  if (!has_playlist_extension(input)) return std::nullopt;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(input, ec);
  if (ec || size > kLargestCutPlaylist) return std::nullopt;
  auto text = core::read_file(input);
  if (!text || !is_fmp4_playlist(*text)) return std::nullopt;  // MPEG-TS segments seek well
  return std::move(*text);
}

// How the decoder of `input` (absolute) starts at frame `first_frame` of the
// grid of `fps`; see VideoReader. A cut playlist is written into `scratch`,
// which must then live as long as the decoder.
SeekPlan plan_seek(const fs::path& input, std::uint64_t first_frame, double fps, detail::ScratchFolder& scratch) {
  SeekPlan plan{.input = input};
  if (first_frame == 0) {
    plan.fmp4_playlist = fmp4_playlist_text(input).has_value();
    return plan;
  }
  const double frame_ms = double(first_frame) * 1000.0 / fps;
  PlaylistStart start = fmp4_playlist_start(input, frame_ms);
  plan.fmp4_playlist = start.fmp4_playlist;
  if (!start.fmp4_playlist) {
    plan.input_seek_ms = input_seek_for_frame(frame_ms);  // a missing file fails in ffmpeg
    return plan;
  }
  plan.skip_frames = first_frame;
  if (!start.cut) return plan;
  scratch = std::move(start.cut->folder);
  plan.input = start.cut->path;
  // The cut playlist's frames are counted from its first segment's start.
  plan.skip_frames = first_frame_at(frame_ms - start.cut->segment_start_ms, fps);
  return plan;
}

}  // namespace

std::size_t frame_bytes(PixelFormat format, std::uint32_t width, std::uint32_t height) {
  const std::size_t pixels = std::size_t{width} * height;
  return format == PixelFormat::Rgba ? pixels * 4 : pixels + 2 * (std::size_t{width / 2} * (height / 2));
}

PixelFormat yuv420p_format_of(const StreamInfo& video, std::uint32_t width, std::uint32_t height) {
  if (width % 2 != 0 || height % 2 != 0 || video.pix_fmt != "yuv420p") return PixelFormat::Rgba;
  if (video.color_range && *video.color_range != "tv" && *video.color_range != "unknown") return PixelFormat::Rgba;
  const std::string matrix = video.color_space.value_or("unknown");
  if (matrix == "bt709") return PixelFormat::Yuv420pBt709;
  if (matrix == "unknown" || matrix == "smpte170m" || matrix == "bt470bg") return PixelFormat::Yuv420pBt601;
  return PixelFormat::Rgba;
}

std::array<std::uint8_t, 3> frame_rgb_at(const Frame& frame, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* bytes = frame.data.get();
  const std::size_t w = frame.width, h = frame.height;
  if (frame.format == PixelFormat::Rgba) {
    const std::uint8_t* p = bytes + (y * w + x) * 4;
    return {p[0], p[1], p[2]};
  }
  const std::size_t chroma = (y / 2) * (w / 2) + x / 2;
  const double l = 1.16438356 * (bytes[y * w + x] - 16.0);
  const double cb = bytes[w * h + chroma] - 128.0;
  const double cr = bytes[w * h + (w / 2) * (h / 2) + chroma] - 128.0;
  const bool bt709 = frame.format == PixelFormat::Yuv420pBt709;
  const double rgb[3] = {l + (bt709 ? 1.79274107 : 1.59602679) * cr,
                         l - (bt709 ? 0.21324861 : 0.39176229) * cb - (bt709 ? 0.53290933 : 0.81296765) * cr,
                         l + (bt709 ? 2.11240179 : 2.01723214) * cb};
  std::array<std::uint8_t, 3> out{};
  for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(std::clamp(std::lround(rgb[c]), 0l, 255l));
  return out;
}

std::pair<std::uint32_t, std::uint32_t> reader_output_size(std::uint32_t source_width,
                                                           std::uint32_t source_height,
                                                           std::optional<std::uint32_t> max_width) {
  if (!max_width || *max_width >= source_width) return {source_width, source_height};
  // The height of the even width at the source's shape, to the nearest even
  // number: 852 wide of 1920 × 1080 is 479.25 high, decoded 480.
  const std::uint32_t width = even(*max_width);
  const double scaled = 2 * std::round(double(width) * double(source_height) / double(source_width) / 2);
  const double clamped = std::clamp(scaled, 0.0, 4294967294.0);
  return {width, static_cast<std::uint32_t>(clamped)};
}

std::vector<std::string> quick_start_thread_options() { return {"-threads", "4", "-filter_threads", "2"}; }

std::vector<std::string> quick_start_input_options() {
  std::vector<std::string> options = quick_start_thread_options();
  options.insert(options.end(), {"-probesize", "32", "-analyzeduration", "0"});
  return options;
}

bool container_describes_streams(const MediaInfo& info) {
  if (!info.format || !info.format->format_name) return false;
  return info.format->format_name->starts_with("mov,mp4,");
}

std::vector<std::string> quick_start_output_options() { return {"-threads", "1"}; }

platform::Command reader_command(platform::Command base, const SeekPlan& seek, InputOrigin origin, double fps,
                                 std::uint32_t width, std::uint32_t height, bool quick_start, PixelFormat pixels) {
  if (seek.input_seek_ms > 0) {
    base.arg("-ss");
    base.arg(seconds_text(seek.input_seek_ms));
  }
  if (quick_start)
    for (auto& option : seek.fmp4_playlist || seek.described_by_headers ? quick_start_input_options()
                                                                        : quick_start_thread_options())
      base.arg(std::move(option));
  for (auto& option : input_file_options(seek.input, origin)) base.arg(std::move(option));
  base.arg("-i");
  base.arg(seek.input.string());
  base.args_from({"-an", "-sn", "-dn", "-vf"});
  base.arg(reader_filter(fps, seek.skip_frames, width, height));
  if (quick_start)
    for (auto& option : quick_start_output_options()) base.arg(std::move(option));
  base.args_from({"-f", "rawvideo", "-pix_fmt", pixels == PixelFormat::Rgba ? "rgba" : "yuv420p", "-"});
  return base;
}

std::string reader_filter(double fps, std::uint64_t skip_frames, std::uint32_t width, std::uint32_t height) {
  const std::string skip = skip_frames > 0 ? ",trim=start_frame=" + std::to_string(skip_frames) : "";
  return "fps=" + shortest_decimal_text(fps) + skip + ",scale=" + std::to_string(width) + ":" +
         std::to_string(height) + ":flags=bicubic";
}

bool is_fmp4_playlist(std::string_view text) {
  if (!text.starts_with("#EXTM3U")) return false;
  for (std::string_view line : playlist_lines(text))
    if (line.starts_with("#EXT-X-MAP:")) return true;
  return false;
}

std::optional<Fmp4Playlist> read_fmp4_playlist(std::string_view text, const fs::path& folder) {
  if (!text.starts_with("#EXTM3U")) return std::nullopt;
  Fmp4Playlist playlist;
  std::optional<fs::path> init;
  // The duration text of a segment whose file name comes on the next line.
  bool in_segment = false;
  std::string_view extinf;
  double position_ms = 0;
  bool ended = false;
  for (std::string_view line : playlist_lines(text)) {
    if (line.empty() || (line.starts_with('#') && !line.starts_with("#EXT"))) continue;  // blank or a comment
    if (ended) return std::nullopt;
    if (in_segment) {
      if (line.starts_with('#')) return std::nullopt;  // a tag inside a segment
      auto file = segment_path(folder, line);
      auto seconds = parse_decimal(extinf.substr(0, extinf.find(',')));
      if (!file || !seconds || !std::isfinite(*seconds) || *seconds < 0) return std::nullopt;
      playlist.segments.push_back({position_ms, "#EXTINF:" + std::string(extinf), std::move(*file)});
      position_ms += *seconds * 1000.0;
      in_segment = false;
    } else if (line.starts_with("#EXTINF:")) {
      if (!init) return std::nullopt;
      in_segment = true;
      extinf = line.substr(8);
    } else if (line.starts_with("#EXT-X-MAP:")) {
      if (init || !playlist.segments.empty()) return std::nullopt;
      std::string_view uri = line.substr(11);
      if (!uri.starts_with("URI=\"") || uri.size() < 6 || !uri.ends_with('"')) return std::nullopt;
      init = segment_path(folder, uri.substr(5, uri.size() - 6));
      if (!init) return std::nullopt;
    } else if (line == "#EXT-X-ENDLIST") {
      ended = true;
    } else if (!playlist.segments.empty() || !line.starts_with('#')) {
      return std::nullopt;  // a tag between segments, or a file without its duration
    } else if (is_kept_header_tag(line)) {
      playlist.header += line;
      playlist.header += '\n';
    } else if (!line.starts_with("#EXT-X-MEDIA-SEQUENCE:")) {
      return std::nullopt;  // keys, byte ranges, variants: not the recorder's form
    }
  }
  if (!init || playlist.segments.empty() || in_segment) return std::nullopt;
  playlist.init = std::move(*init);
  return playlist;
}

std::optional<PlaylistCut> cut_fmp4_playlist(std::string_view text, const fs::path& folder, double start_ms) {
  auto playlist = read_fmp4_playlist(text, folder);
  if (!playlist) return std::nullopt;
  const auto& segments = playlist->segments;
  std::size_t first = 0;
  while (first + 1 < segments.size() && segments[first + 1].start_ms <= start_ms) ++first;
  PlaylistCut cut;
  cut.segment_start_ms = segments[first].start_ms;
  cut.text = playlist->header + "#EXT-X-MAP:URI=\"" + playlist->init.string() + "\"\n";
  for (std::size_t i = first; i < segments.size(); ++i) cut.text += segments[i].extinf + "\n" + segments[i].file.string() + "\n";
  cut.text += "#EXT-X-ENDLIST\n";
  return cut;
}

PlaylistStart fmp4_playlist_start(const fs::path& input, double start_ms) {
  PlaylistStart start;
  const std::optional<std::string> text = fmp4_playlist_text(input);
  if (!text) return start;
  start.fmp4_playlist = true;
  auto cut = cut_fmp4_playlist(*text, input.parent_path(), start_ms);
  if (!cut) return start;
  auto folder = make_scratch_folder();
  if (!folder) {
    core::logger("kr_media::reader")->warn("no temporary folder for seeking in {}; decoding from its start",
                                           input.string());
    return start;
  }
  const fs::path file = folder->path() / "cut.m3u8";
  {
    std::ofstream out(file, std::ios::binary);
    out << cut->text;
    out.close();
    if (!out) {
      core::logger("kr_media::reader")->warn("could not write {}; decoding {} from its start", file.string(),
                                             input.string());
      return start;
    }
  }
  start.cut = CutPlaylistFile{std::move(*folder), file, cut->segment_start_ms};
  return start;
}

namespace detail {

// Memory of a frame's pixels taken from the system on its own
// (anonymous pages) and given back to it when the frame goes. Frames are
// megabytes each and made and dropped on several threads: from the heap,
// the allocator would keep their memory in per-thread arenas, which grow
// with every new reader's thread and are never given back.
struct PixelPages {
  void operator()(std::uint8_t* pixels) const { ::munmap(pixels, size); }
  std::size_t size = 0;
};
using PixelBuffer = std::unique_ptr<std::uint8_t[], PixelPages>;

PixelBuffer map_pixels(std::size_t size) {
  void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  return PixelBuffer(static_cast<std::uint8_t*>(pages), PixelPages{size});
}

// The pixel buffers of one reader's frames. While the reader runs, a
// buffer whose last frame has gone is handed out again: a fresh one would be
// fresh memory, which costs its page faults (2048 of them for a 1080p
// frame) on every frame. Once the reader has gone (`close`) its buffers go
// back to the system with their frames, though frames kept elsewhere (a
// preview's frames shown) keep this object alive.
class FrameBuffers : public std::enable_shared_from_this<FrameBuffers> {
 public:
  FrameBuffers(std::size_t size, std::size_t spare) : size_(size), keep_(spare) {}

  std::shared_ptr<std::uint8_t[]> take() {
    PixelBuffer buffer;
    {
      std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        buffer = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (!buffer) buffer = map_pixels(size_);
    return std::shared_ptr<std::uint8_t[]>(buffer.release(),
                                           [owner = shared_from_this()](std::uint8_t* p) { owner->give_back(p); });
  }

  // Keeps no spare buffer from now on.
  void close() {
    std::vector<PixelBuffer> spare;
    std::lock_guard lock(mutex_);
    closed_ = true;
    spare.swap(spare_);
  }

 private:
  // Frames may go on any thread.
  void give_back(std::uint8_t* pixels) {
    PixelBuffer buffer(pixels, PixelPages{size_});
    std::lock_guard lock(mutex_);
    if (!closed_ && spare_.size() < keep_) spare_.push_back(std::move(buffer));
  }

  const std::size_t size_;
  const std::size_t keep_;
  std::mutex mutex_;
  bool closed_ = false;
  std::vector<PixelBuffer> spare_;
};

// The decoder's output, one frame after the other: read on the caller's
// thread, or by a thread of its own up to `ahead` frames ahead. Dropping it
// kills the decoder, ends the thread and waits for the decoder.
class FrameStream {
 public:
  // A frame's pixels, or nothing at the end of a decoder that succeeded.
  using Read = Result<std::shared_ptr<std::uint8_t[]>, MediaError>;

  FrameStream(platform::Process process, std::size_t frame_size, std::size_t ahead, bool whole_pipe_reads = false)
      : process_(std::move(process)),
        frame_size_(frame_size),
        ahead_(ahead),
        whole_pipe_reads_(whole_pipe_reads),
        buffers_(std::make_shared<FrameBuffers>(frame_size, ahead + 3)) {
    if (ahead_ > 0) thread_ = std::thread([this] { read_ahead(); });
  }
  FrameStream(const FrameStream&) = delete;
  FrameStream& operator=(const FrameStream&) = delete;
  ~FrameStream() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
      (void)process_.kill();  // a read blocked in the pipe returns
      thread_.join();
    }
    buffers_->close();
  }

  // The next frame; once the stream has ended (or failed) the same outcome
  // again.
  Read next() {
    if (ahead_ == 0) return read_one();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !ready_.empty(); });
    Read read = ready_.front();
    if (ready_.size() > 1 || (read && *read)) ready_.pop_front();  // the last outcome stays
    changed_.notify_all();
    return read;
  }

 private:
  void read_ahead() {
    while (true) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || ready_.size() < ahead_; });
        if (stopping_) return;
      }
      Read read = read_one();
      const bool last = !read || !*read;
      {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(read));
      }
      changed_.notify_all();
      if (last) return;
    }
  }

  // Reads one frame straight into the array it is handed out in.
  Read read_one() {
    std::shared_ptr<std::uint8_t[]> pixels = buffers_->take();
    const auto bytes = std::as_writable_bytes(std::span(pixels.get(), frame_size_));
    auto filled = whole_pipe_reads_ ? process_.read_stdout_filled(bytes) : process_.read_stdout_full(bytes);
    if (!filled) return fail(MediaError::io_error(filled.error()));
    if (*filled == 0) return finish();
    if (*filled < frame_size_) return fail(MediaError::probe("truncated frame from ffmpeg"));
    return pixels;
  }

  Read finish() {
    auto status = process_.wait();
    if (!status) return fail(MediaError::io_error(status.error()));
    if (status->success()) return std::shared_ptr<std::uint8_t[]>();
    // A decoder that failed or crashed is an error even when it said nothing:
    // its missing frames must not pass for the end of the video.
    return fail(MediaError::ffmpeg_failed(status->text(), core::utf8_lossy(process_.finish_stderr())));
  }

  platform::Process process_;
  const std::size_t frame_size_;
  const std::size_t ahead_;
  const bool whole_pipe_reads_;
  std::shared_ptr<FrameBuffers> buffers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Read> ready_;
  bool stopping_ = false;
  std::thread thread_;
};

// Writes texts into named pipes, one after the other, on a thread of its
// own: opening a pipe blocks until its reader (a standby decoder) opens it.
// Dropping it waits for the thread; a pipe whose reader has gone without
// opening it is opened from here so that the thread's open returns.
class Handover {
 public:
  explicit Handover(std::vector<std::pair<fs::path, std::string>> writes) {
    for (const auto& write : writes) paths_.push_back(write.first);
    thread_ = std::thread([this, writes = std::move(writes)] {
      for (const auto& [path, text] : writes)
        if (!write_pipe(path, text)) break;
      done_ = true;
    });
  }
  Handover(const Handover&) = delete;
  Handover& operator=(const Handover&) = delete;
  // Call only once the reader is gone (its decoder killed): until then the
  // thread may rightly still wait for it.
  ~Handover() {
    while (!done_) {
      for (const fs::path& path : paths_) (void)core::FileDescriptor::open(path, O_RDONLY | O_NONBLOCK);
      std::this_thread::yield();
    }
    thread_.join();
  }

 private:
  // False when the pipe cannot be opened or its reader went.
  static bool write_pipe(const fs::path& path, std::string_view text) {
    auto file = core::FileDescriptor::open(path, O_WRONLY);
    while (!file && file.error() == std::errc::interrupted) file = core::FileDescriptor::open(path, O_WRONLY);
    if (!file) return false;
    // A failed write means the reader went: SIGPIPE is ignored.
    return core::write_all(file->get(), text).has_value();
  }

  std::vector<fs::path> paths_;
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

ScratchFolder& ScratchFolder::operator=(ScratchFolder&& other) noexcept {
  if (this != &other) {
    ScratchFolder old(std::move(*this));
    path_ = std::exchange(other.path_, {});
    hold_ = std::move(other.hold_);
  }
  return *this;
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

}  // namespace detail

bool is_scratch_folder_name(std::string_view name) {
  return name.size() == kScratchFolderPrefix.size() + 7 && name.starts_with(kScratchFolderPrefix) &&
         name[kScratchFolderPrefix.size()] == '-' && core::is_id_text(name.substr(kScratchFolderPrefix.size() + 1), 6);
}

namespace {

constexpr const char* kStandbyPlaylist = "cut.m3u8";
constexpr const char* kStandbyFilter = "filter";

// A decoder's command set to write whole frames of `frame_size` bytes into
// its output pipe, or into a pipe of the usual size for a reader that reads
// whole pipes (`ReaderOptions::whole_pipe_reads`).
void pipe_frames(platform::Command& command, std::size_t frame_size, bool whole_pipe_reads = false) {
  command.stdout_mode = platform::Stdio::Pipe;
  command.stderr_mode = platform::Stdio::Pipe;
  command.pipe_bytes = whole_pipe_reads ? 0 : frame_size;
}

}  // namespace

Result<StandbyDecoder, MediaError> StandbyDecoder::start(InputOrigin origin, std::size_t frame_bytes) {
  KR_TRY_ASSIGN(platform::Command command, ffmpeg_base_command());
  auto folder = make_scratch_folder();
  if (!folder) return fail(MediaError::io_error(std::make_error_code(std::errc::io_error)));
  const fs::path playlist = folder->path() / kStandbyPlaylist;
  const fs::path filter = folder->path() / kStandbyFilter;
  for (const fs::path& pipe : {playlist, filter})
    if (auto made = core::make_named_pipe(pipe, 0600); !made) return fail(MediaError::io_error(made.error()));
  // The same command as a reader's, its playlist and filter read from the
  // pipes once they are written.
  for (auto& option : quick_start_input_options()) command.arg(std::move(option));
  for (auto& option : input_file_options(playlist, origin)) command.arg(std::move(option));
  command.args_from({"-f", "hls", "-i", playlist.string(), "-an", "-sn", "-dn", "-filter_script:v", filter.string()});
  for (auto& option : quick_start_output_options()) command.arg(std::move(option));
  command.args_from({"-f", "rawvideo", "-pix_fmt", "rgba", "-"});
  pipe_frames(command, frame_bytes);
  auto process = platform::Process::spawn(command);
  if (!process) return fail(MediaError::io_error(process.error()));
  StandbyDecoder standby;
  standby.origin_ = origin;
  standby.folder_ = std::move(*folder);
  standby.process_ = std::make_unique<platform::Process>(std::move(*process));
  return standby;
}

StandbyDecoder::StandbyDecoder(StandbyDecoder&&) noexcept = default;
StandbyDecoder& StandbyDecoder::operator=(StandbyDecoder&&) noexcept = default;
// The process member goes first (killed and waited for), then the folder.
StandbyDecoder::~StandbyDecoder() = default;

int StandbyDecoder::pid() const { return process_ ? process_->pid() : -1; }

Result<VideoReader, MediaError> VideoReader::open(const fs::path& path, ReaderOptions options) {
  KR_TRY_ASSIGN(fs::path input, media_input_path(path));
  KR_TRY_ASSIGN(MediaInfo info, probe_media_once(input, options.origin));
  return start(path, input, std::move(options), std::move(info), nullptr);
}

Result<VideoReader, MediaError> VideoReader::open(const fs::path& path, ReaderOptions options, MediaInfo probe) {
  KR_TRY_ASSIGN(fs::path input, media_input_path(path));
  return start(path, input, std::move(options), std::move(probe), nullptr);
}

Result<VideoReader, MediaError> VideoReader::open(const fs::path& path, ReaderOptions options, MediaInfo probe,
                                                  std::optional<StandbyDecoder>& standby) {
  KR_TRY_ASSIGN(fs::path input, media_input_path(path));
  return start(path, input, std::move(options), std::move(probe), &standby);
}

Result<VideoReader, MediaError> VideoReader::start(const fs::path& path, const fs::path& input,
                                                   ReaderOptions options, MediaInfo info,
                                                   std::optional<StandbyDecoder>* standby) {
  const StreamInfo* video = first_video_stream(info);
  if (!video) return fail(MediaError::probe(path.string() + ": no video stream"));
  const auto [source_width, source_height] = shown_size(*video);
  const auto [width, height] = reader_output_size(source_width, source_height, options.max_width);
  // Without a size no whole frame could ever be read while the decoder
  // writes into a pipe nobody drains.
  if (width == 0 || height == 0) return fail(MediaError::probe(path.string() + ": video stream has no frame size"));
  const double fps = options.fps.value_or(60.0);
  const PixelFormat format = options.yuv420p ? yuv420p_format_of(*video, width, height) : PixelFormat::Rgba;
  const std::size_t frame_size = frame_bytes(format, width, height);
  const std::uint64_t first_frame = first_frame_at(options.start_ms, fps);

  VideoReader reader;
  std::optional<platform::Process> process;
  const double frame_ms = double(first_frame) * 1000.0 / fps;
  std::optional<std::string> playlist;
  if (standby && *standby && (*standby)->origin() == options.origin && format == PixelFormat::Rgba)
    playlist = fmp4_playlist_text(input);
  std::optional<PlaylistCut> cut;
  if (playlist) cut = cut_fmp4_playlist(*playlist, input.parent_path(), frame_ms);
  if (cut) {
    StandbyDecoder& taken = **standby;
    const std::uint64_t skip = first_frame_at(frame_ms - cut->segment_start_ms, fps);
    const fs::path folder = taken.folder_.path();
    reader.handover_ = std::make_unique<detail::Handover>(std::vector<std::pair<fs::path, std::string>>{
        {folder / kStandbyPlaylist, std::move(cut->text)},
        {folder / kStandbyFilter, reader_filter(fps, skip, width, height)}});
    reader.scratch_ = std::move(taken.folder_);
    reader.dropped_before_first_ = skip;
    process.emplace(std::move(*taken.process_));
    standby->reset();
    core::logger("kr_media::reader")->debug("handing {} from {:.0f} ms to a waiting decoder", path.string(), frame_ms);
  } else {
    KR_TRY_ASSIGN(platform::Command base, ffmpeg_base_command());
    detail::ScratchFolder scratch;
    SeekPlan seek = plan_seek(input, first_frame, fps, scratch);
    seek.described_by_headers = !seek.fmp4_playlist && container_describes_streams(info);
    platform::Command command =
        reader_command(std::move(base), seek, options.origin, fps, width, height, options.quick_start, format);
    pipe_frames(command, frame_size, options.whole_pipe_reads);
    core::logger("kr_media::reader")->debug("starting {}", command.display());
    auto spawned = platform::Process::spawn(command);
    if (!spawned) return fail(MediaError::io_error(spawned.error()));
    process.emplace(std::move(*spawned));
    reader.scratch_ = std::move(scratch);
    reader.dropped_before_first_ = seek.skip_frames;
  }
  reader.started_ = std::chrono::steady_clock::now();

  reader.stream_ = std::make_unique<detail::FrameStream>(std::move(*process), frame_size, options.read_ahead,
                                                         options.whole_pipe_reads);
  reader.options_ = options;
  reader.path_ = path;
  reader.info_ = std::move(info);
  reader.fps_ = fps;
  reader.first_frame_ = first_frame;
  reader.duration_ms_ = media_duration_ms(reader.info_).value_or(0.0);
  reader.width_ = width;
  reader.height_ = height;
  reader.source_width_ = source_width;
  reader.source_height_ = source_height;
  reader.format_ = format;
  return reader;
}

VideoReader::VideoReader(VideoReader&&) noexcept = default;
VideoReader& VideoReader::operator=(VideoReader&&) noexcept = default;
VideoReader::~VideoReader() = default;

Result<std::optional<Frame>, MediaError> VideoReader::next_frame() {
  if (end_error_) return fail(*end_error_);
  auto pixels = stream_->next();
  if (!pixels) {
    end_error_ = pixels.error();
    core::logger("kr_media::reader")->warn("decoding {} failed: {}", path_.string(), end_error_->display());
    return fail(*end_error_);
  }
  if (!*pixels) return std::optional<Frame>{};
  if (frames_read_ == 0) {
    // How long a jump's first frame took, and how many frames the decoder
    // went through before it: the two parts of a seek.
    core::logger("kr_media::reader")
        ->debug("first frame of {} from {:.0f} ms ({}x{}) {:.1f} ms after the start, {} frames dropped before it",
                path_.filename().string(), double(first_frame_) * 1000.0 / fps_, width_, height_,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count(),
                dropped_before_first_);
  }
  Frame frame;
  frame.time_ms = double(first_frame_ + frames_read_) * 1000.0 / fps_;
  frame.width = width_;
  frame.height = height_;
  frame.format = format_;
  frame.data = std::move(*pixels);
  ++frames_read_;
  return std::optional<Frame>(std::move(frame));
}

Result<VideoReader, MediaError> video_reader_open(const fs::path& path, ReaderOptions options) {
  return VideoReader::open(path, std::move(options));
}

Result<std::optional<Frame>, MediaError> video_reader_next_frame(VideoReader& reader) { return reader.next_frame(); }

}  // namespace kr::media
