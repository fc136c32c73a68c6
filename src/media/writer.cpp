#include "media/writer.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/atomic_file.hpp"
#include "core/id.hpp"
#include "core/log.hpp"
#include "core/posix_file.hpp"
#include "core/utf8.hpp"
#include "core/work_file_hold.hpp"
#include "media/ffmpeg.hpp"
#include "media/numbers.hpp"
#include "platform/process.hpp"

namespace kr::media {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<spdlog::logger> writer_log() { return core::logger("kr_media::writer"); }

// The colour tags of every BT.709 output.
void append_bt709_tags(std::vector<std::string>& args) {
  args.insert(args.end(), {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"});
}

// A CRF computed from the quality: nearest whole number, at least 0. A
// quality that is not a number counts as the lowest.
std::string crf_from_quality(double base, double step, double quality) {
  const double q = std::isnan(quality) ? 0.0 : quality;
  return std::to_string(std::max<std::int64_t>(0, round_to_int64(base - step * q)));
}

// This process's file mode creation mask, read without changing it.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:")) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
  }
  return 022;
}

constexpr std::string_view kPartialMark = ".partial-";

// The temporary output beside `output`: a hidden name in the same folder
// with the same extension (ffmpeg picks the container by the extension),
// created exclusively so that no other file is ever overwritten, with the
// permissions a new file would get, and held for as long as the export runs
// (see core/work_file_hold.hpp), so that only one killed midway is swept.
struct PartialOutput {
  fs::path path;
  core::WorkFileHold hold;
};
Result<PartialOutput, MediaError> create_partial_output(const fs::path& output) {
  const std::string name = output.filename().string();
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  constexpr int kAttempts = 8;
  for (int attempt = 1;; ++attempt) {
    auto made = core::make_unique_file(output.parent_path(), "." + stem + std::string(kPartialMark), extension);
    if (!made) return fail(MediaError::io_error(made.error()));
    (void)core::set_file_mode(made->file.get(), 0666 & ~current_umask());
    auto hold = core::WorkFileHold::take(made->file.get(), made->path.string());
    if (hold) return PartialOutput{made->path, std::move(*hold)};
    // Another instance's sweep took the new file at once: try another name.
    if (attempt == kAttempts) return fail(MediaError::io_error(hold.error()));
  }
}

// Straight colour values by alpha and premultiplied colour: table[a][c].
using UnpremultiplyTable = std::array<std::array<std::uint8_t, 256>, 256>;
const UnpremultiplyTable& unpremultiply_table() {
  static const UnpremultiplyTable table = [] {
    UnpremultiplyTable t{};
    for (unsigned a = 1; a < 256; ++a)
      for (unsigned c = 0; c < 256; ++c) t[a][c] = static_cast<std::uint8_t>(std::min(255u, (c * 255 + a / 2) / a));
    return t;
  }();
  return table;
}

class WriterMisuseCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "kr_media::writer"; }
  std::string message(int code) const override {
    switch (static_cast<WriterMisuse>(code)) {
      case WriterMisuse::AlreadyFinished: return "writer already finished";
      case WriterMisuse::WrongFrameSize: return "the buffer is not exactly one frame long";
    }
    return "writer misuse";
  }
};

MediaError misuse(WriterMisuse what) { return MediaError::io_error(make_error_code(what)); }

}  // namespace

const std::error_category& writer_misuse_category() {
  static const WriterMisuseCategory category;
  return category;
}

std::error_code make_error_code(WriterMisuse misuse) {
  return {static_cast<int>(misuse), writer_misuse_category()};
}

EncoderChoice choose_encoders(VideoCodec codec) {
  EncoderChoice choice;
  switch (codec) {
    case VideoCodec::H264: choice.h264_videotoolbox = encoder_listed("h264_videotoolbox"); break;
    case VideoCodec::Hevc: choice.hevc_videotoolbox = encoder_listed("hevc_videotoolbox"); break;
    case VideoCodec::ProRes: choice.prores_videotoolbox = encoder_works("prores_videotoolbox", "bgra"); break;
    case VideoCodec::Gif:
    case VideoCodec::WebM: break;
  }
  return choice;
}

int quality_level(double quality) {
  if (quality >= 0.9) return 0;
  if (quality >= 0.6) return 1;
  if (quality >= 0.35) return 2;
  return 3;
}

int libx264_crf(int level) {
  constexpr int kCrf[] = {14, 24, 30, 42};
  return kCrf[std::clamp(level, 0, 3)];
}

std::uint64_t videotoolbox_kbps(int level, std::uint32_t width, std::uint32_t height, double fps) {
  constexpr double kFactor[] = {0.3, 0.05, 0.0175, 0.0075};
  const double kbps = kFactor[std::clamp(level, 0, 3)] * width * height * fps / 1000.0;
  // Not-a-number and tiny rates fall to the floor of 500.
  if (!(kbps >= 500.0)) return 500;
  if (kbps >= 1.8e19) return UINT64_MAX;
  return static_cast<std::uint64_t>(kbps);
}

bool codec_takes_yuv420p(VideoCodec codec) {
  return codec == VideoCodec::H264 || codec == VideoCodec::Hevc || codec == VideoCodec::WebM;
}

bool codec_takes_yuva444p10le(VideoCodec codec, const EncoderChoice& encoders) {
  return codec == VideoCodec::ProRes && !encoders.prores_videotoolbox;
}

bool codec_converts_yuv420p(VideoCodec codec, const EncoderChoice& encoders) {
  return (codec == VideoCodec::ProRes && !encoders.prores_videotoolbox) || codec == VideoCodec::Gif;
}

std::vector<std::string> video_codec_args(const WriterSettings& s, const EncoderChoice& encoders) {
  const int level = quality_level(s.quality);
  const std::uint64_t rate = videotoolbox_kbps(level, s.width, s.height, s.fps);
  const std::string kbps = std::to_string(rate);
  std::vector<std::string> args;
  // Frames pushed as planar YUV are already what the encoder takes.
  auto yuv420_bt709 = [&args, &s] {
    if (!s.yuv420p) args.insert(args.end(), {"-vf", std::string(kBt709Conversion)});
    args.insert(args.end(), {"-pix_fmt", "yuv420p"});
  };
  switch (s.codec) {
    case VideoCodec::H264:
      if (encoders.h264_videotoolbox) {
        args = {"-c:v", "h264_videotoolbox", "-profile:v", "high", "-allow_sw", "1", "-b:v", kbps + "k",
                "-maxrate", std::to_string(2 * rate) + "k"};
      } else {
        args = {"-c:v", "libx264", "-preset", "medium", "-profile:v", "high", "-crf",
                std::to_string(libx264_crf(level))};
      }
      yuv420_bt709();
      args.insert(args.end(), {"-movflags", "+faststart"});
      append_bt709_tags(args);
      break;
    case VideoCodec::Hevc:
      if (encoders.hevc_videotoolbox) {
        args = {"-c:v", "hevc_videotoolbox", "-tag:v", "hvc1", "-allow_sw", "1", "-b:v", kbps + "k"};
      } else {
        args = {"-c:v", "libx265", "-tag:v", "hvc1", "-crf", crf_from_quality(32, 12, s.quality)};
      }
      yuv420_bt709();
      args.insert(args.end(), {"-movflags", "+faststart"});
      append_bt709_tags(args);
      break;
    case VideoCodec::ProRes:
      // ProRes is converted and tagged as BT.709 like the other exports:
      // players decode HD ProRes as BT.709, while ffmpeg's own conversion
      // would use the BT.601 matrix and leave the file untagged, which
      // shifts saturated colours by up to 40 levels. VideoToolbox converts
      // the BGRA frames itself, following the tags; ffmpeg's ProRes encoder
      // takes its tags from the frames, which `setparams` marks.
      // Frames pushed as its planes are converted already, and are marked
      // with the range the conversion would give them too; frames pushed
      // as BT.709 YUV 4:2:0 are marked so and become its planes as a
      // recording's do (no matrix between the two, the chroma upsampled).
      if (encoders.prores_videotoolbox) {
        args = {"-c:v", "prores_videotoolbox", "-profile:v", "4444", "-pix_fmt", "bgra"};
      } else if (s.yuva444p10le || s.yuv420p) {
        args = {"-c:v", "prores_ks", "-profile:v", "4444", "-vf",
                "setparams=range=tv:color_primaries=bt709:color_trc=bt709:colorspace=bt709", "-pix_fmt",
                "yuva444p10le"};
      } else {
        args = {"-c:v", "prores_ks", "-profile:v", "4444", "-vf",
                std::string(kBt709Conversion) + ",setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709",
                "-pix_fmt", "yuva444p10le"};
      }
      append_bt709_tags(args);
      break;
    case VideoCodec::Gif:
      // Frames pushed as BT.709 YUV 4:2:0 are brought into RGB with that
      // matrix (ffmpeg would take untagged frames as BT.601).
      args = {"-vf",
              std::string(s.yuv420p ? "scale=in_color_matrix=bt709:in_range=tv," : "") +
              "split[s0][s1];[s0]palettegen=stats_mode=diff[p];[s1][p]paletteuse=dither=bayer:bayer_scale=5:"
              "diff_mode=rectangle",
              "-loop", "0"};
      break;
    case VideoCodec::WebM:
      args = {"-c:v", "libvpx-vp9", "-b:v", "0", "-row-mt", "1"};
      yuv420_bt709();
      args.insert(args.end(), {"-crf", crf_from_quality(40, 20, s.quality)});
      append_bt709_tags(args);
      break;
  }
  return args;
}

std::vector<std::string> writer_arguments(const WriterSettings& s, const EncoderChoice& encoders,
                                          const std::optional<fs::path>& chapter_file, const fs::path& output) {
  const char* pixels = s.yuv420p ? "yuv420p" : s.yuva444p10le ? "yuva444p10le" : s.bgra ? "bgra" : "rgba";
  std::vector<std::string> args = {"-y", "-f", "rawvideo", "-pix_fmt", pixels,
                                   "-video_size", std::to_string(s.width) + "x" + std::to_string(s.height),
                                   "-framerate", shortest_decimal_text(s.fps), "-thread_queue_size",
                                   std::to_string(kVideoInputQueue), "-i", "pipe:0"};
  auto append = [&args](std::vector<std::string> more) {
    args.insert(args.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  };
  append(audio_input_args(s.audio_inputs));
  std::optional<std::size_t> chapter_input;
  if (chapter_file) {
    chapter_input = s.audio_inputs.size() + 1;
    append({"-f", "ffmetadata", "-i", chapter_file->string()});
  }
  append(audio_mix_args(s.audio_inputs, s.sample_rate,
                        s.codec == VideoCodec::WebM ? AudioCodec::Opus : AudioCodec::Aac, chapter_input));
  append(video_codec_args(s, encoders));
  if (s.audio_inputs.empty() && chapter_input) append({"-map", "0:v", "-map_chapters", std::to_string(*chapter_input)});
  if (s.duration_ms) append({"-t", seconds_text(*s.duration_ms)});
  args.push_back(output.string());
  return args;
}

bool is_partial_output_name(std::string_view name) {
  const std::size_t mark = name.rfind(kPartialMark);
  if (!name.starts_with('.') || mark == std::string_view::npos || mark == 0) return false;
  const std::string_view rest = name.substr(mark + kPartialMark.size());
  if (rest.size() < 6 || !core::is_id_text(rest.substr(0, 6), 6)) return false;
  const std::string_view extension = rest.substr(6);
  return extension.empty() || (extension.front() == '.' && extension.find('.', 1) == std::string_view::npos);
}

bool frame_is_opaque(std::span<const std::byte> frame) {
  // Eight bytes at a time, two pixels' alpha in each; the ANDs of a block
  // are looked at once per block, so that the loop stays a plain sweep.
  constexpr std::uint64_t kAlphas = 0xFF000000FF000000ull;  // bytes 3 and 7
  constexpr std::size_t kBlock = 512;                       // words per look
  const std::size_t words = frame.size() / 8;
  const std::byte* data = frame.data();
  for (std::size_t start = 0; start < words; start += kBlock) {
    const std::size_t end = std::min(words, start + kBlock);
    std::uint64_t all = ~std::uint64_t{0};
    for (std::size_t i = start; i < end; ++i) {
      std::uint64_t word;
      std::memcpy(&word, data + i * 8, 8);
      all &= word;
    }
    if ((all & kAlphas) != kAlphas) return false;
  }
  // A last pixel beyond the whole words.
  for (std::size_t at = words * 8; at + 4 <= frame.size(); at += 4)
    if (std::to_integer<std::uint8_t>(data[at + 3]) != 255) return false;
  return true;
}

void unpremultiply_frame(std::span<const std::byte> in, std::span<std::byte> out) {
  const UnpremultiplyTable& table = unpremultiply_table();
  const auto* src = reinterpret_cast<const std::uint8_t*>(in.data());
  auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
  const std::size_t pixels = std::min(in.size(), out.size()) / 4;
  for (std::size_t i = 0; i < pixels; ++i, src += 4, dst += 4) {
    const std::uint8_t a = src[3];
    if (a == 255) {
      std::memcpy(dst, src, 4);
    } else {
      const auto& row = table[a];  // all zero for a = 0
      dst[0] = row[src[0]];
      dst[1] = row[src[1]];
      dst[2] = row[src[2]];
      dst[3] = a;
    }
  }
}

// Hands frames to the encoder's input pipe by reference (see
// `Process::lend_stdin`), so that the encoder copies them out of our memory
// and nobody copies them into the pipe: that copy would happen while the
// encoder waits for the frame, at most a pipe's worth at a time.
//
// The pipe holds at most `capacity` bytes. Once a frame's last `capacity`
// bytes have been handed over, everything before them has been read; so the
// head of a frame goes straight from the caller's memory, and only its tail
// (one pipe's worth) is copied into a slot of our own, while the encoder
// reads the head. The caller may then change its frame as soon as `lend`
// returns. A tail slot is filled again only once more than a pipe's worth
// has been handed over after it.
class FrameLender {
 public:
  // Frames smaller than this go through plain writes.
  static constexpr std::uint64_t kMinFrame = 64 * 1024;
  static constexpr std::size_t kPage = 4096;

  void configure(std::uint64_t frame_size, std::size_t pipe_capacity) {
    if (frame_size < kMinFrame || pipe_capacity == 0) return;
    tail_ = std::min<std::uint64_t>(frame_size, pipe_capacity);
    slots_ = (2 * pipe_capacity + frame_size - 1) / frame_size;
    stride_ = (tail_ + kPage - 1) / kPage * kPage;
  }
  bool enabled() const { return slots_ > 0; }

  // Hands over one frame, the bytes of `pieces` in order; they are free
  // again when this returns.
  Result<void, std::error_code> lend(platform::Process& process, std::span<const std::span<const std::byte>> pieces) {
    std::size_t size = 0;
    for (const auto& piece : pieces) size += piece.size();
    const std::size_t head = size - tail_;
    const std::span<std::byte> slot = next_slot();
    std::size_t at = 0;  // bytes of the frame before the piece
    for (const auto& piece : pieces) {
      const std::size_t lent = at < head ? std::min(piece.size(), head - at) : 0;
      if (lent > 0) KR_TRY(process.lend_stdin(piece.first(lent)));
      if (lent < piece.size()) std::memcpy(slot.data() + (at + lent - head), piece.data() + lent, piece.size() - lent);
      at += piece.size();
    }
    return process.lend_stdin(slot);
  }

 private:
  // The next tail slot, made on first use; page-aligned so that each piece
  // of the pipe holds a whole page.
  std::span<std::byte> next_slot() {
    if (memory_.empty()) memory_.resize(slots_ * stride_ + kPage);
    const auto base = reinterpret_cast<std::uintptr_t>(memory_.data());
    const std::size_t offset = (kPage - base % kPage) % kPage + next_ * stride_;
    next_ = (next_ + 1) % slots_;
    return {memory_.data() + offset, tail_};
  }

  std::size_t tail_ = 0;
  std::size_t slots_ = 0;
  std::size_t stride_ = 0;
  std::size_t next_ = 0;
  std::vector<std::byte> memory_;
};

struct VideoWriter::State {
  explicit State(platform::Process p) : process(std::move(p)) {}

  // Declared before the process, so that it goes after it: the child may
  // read lent bytes until it has ended.
  FrameLender lender;
  platform::Process process;
  bool input_open = true;
  // The encoder ended successfully while frames were still coming: the
  // output reached its length, and later frames are dropped.
  bool ended_early = false;
  bool done = false;  // finished or aborted
  fs::path output_path;
  // Filled by the encoder, renamed over `output_path` once it ended well.
  std::optional<core::AtomicFile> partial;
  core::WorkFileHold partial_hold;
  std::optional<ChapterFile> chapters;
  std::uint64_t frame_size = 0;
  std::uint64_t frames_written = 0;
  bool unpremultiply = false;
  bool closed_push_logged = false;  // a push into the closed input was logged
  std::vector<std::byte> scratch;  // the un-premultiplied frame

  // Waits for the encoder and turns its end into a result.
  Result<platform::ExitStatus, MediaError> wait() {
    auto status = process.wait();
    if (!status) return fail(MediaError::io_error(status.error()));
    return *status;
  }
  MediaError failure(const platform::ExitStatus& status) {
    // The kept tail of the error stream may begin inside a character: keep
    // the rest of the text rather than nothing.
    return MediaError::ffmpeg_failed(status.text(), core::utf8_lossy(process.finish_stderr()));
  }
  void abort() {
    if (done) return;
    done = true;
    process.close_stdin();
    input_open = false;
    (void)process.kill();
    (void)process.wait();
    (void)process.finish_stderr();
    if (partial) partial->discard();
    chapters.reset();
  }
};

VideoWriter::VideoWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
VideoWriter::VideoWriter(VideoWriter&&) noexcept = default;
VideoWriter& VideoWriter::operator=(VideoWriter&& other) noexcept {
  if (this != &other) {
    if (state_) state_->abort();
    state_ = std::move(other.state_);
  }
  return *this;
}
VideoWriter::~VideoWriter() {
  if (state_) state_->abort();
}

std::uint64_t VideoWriter::frame_size() const { return state_ ? state_->frame_size : 0; }
std::uint64_t VideoWriter::frames_written() const { return state_ ? state_->frames_written : 0; }
const fs::path& VideoWriter::output_path() const {
  static const fs::path none;
  return state_ ? state_->output_path : none;
}
const fs::path& VideoWriter::partial_path() const {
  static const fs::path none;
  return state_ && state_->partial ? state_->partial->temp_path() : none;
}
std::optional<fs::path> VideoWriter::chapters_file() const {
  if (!state_ || !state_->chapters) return std::nullopt;
  return state_->chapters->path();
}

Result<VideoWriter, MediaError> video_writer_spawn(const fs::path& output_path, const WriterSettings& settings) {
  KR_TRY_ASSIGN(platform::Command command, ffmpeg_base_command());
  if (settings.yuv420p &&
      ((!codec_takes_yuv420p(settings.codec) &&
        !codec_converts_yuv420p(settings.codec, choose_encoders(settings.codec))) ||
       settings.width % 2 != 0 || settings.height % 2 != 0))
    return fail(MediaError::io_error(std::make_error_code(std::errc::invalid_argument)));
  if (settings.yuva444p10le &&
      (!codec_takes_yuva444p10le(settings.codec, choose_encoders(settings.codec)) || settings.width % 2 != 0))
    return fail(MediaError::io_error(std::make_error_code(std::errc::invalid_argument)));

  // Sound paths come from the project: each must be a regular file, and is
  // made absolute so that ffmpeg never reads it as an option or a protocol.
  WriterSettings resolved = settings;
  for (AudioInput& input : resolved.audio_inputs) {
    KR_TRY_ASSIGN(input.path, media_input_path(input.path));
  }
  std::error_code ec;
  const fs::path output = fs::absolute(output_path, ec);
  if (ec) return fail(MediaError::io_error(ec));
  if (fs::is_directory(output, ec)) return fail(MediaError::io_error(std::make_error_code(std::errc::is_a_directory)));

  std::optional<ChapterFile> chapters;
  if (!settings.chapters.empty() && settings.codec != VideoCodec::Gif) {
    const double end_ms = chapters_end_ms(settings.chapters, settings.duration_ms);
    KR_TRY_ASSIGN(ChapterFile file, ChapterFile::create(chapter_metadata_text(settings.chapters, end_ms)));
    chapters.emplace(std::move(file));
  }
  KR_TRY_ASSIGN(PartialOutput partial_output, create_partial_output(output));
  core::AtomicFile partial = core::AtomicFile::filled_elsewhere(std::move(partial_output.path), output);

  const std::optional<fs::path> chapter_path = chapters ? std::optional(chapters->path()) : std::nullopt;
  for (std::string& a : writer_arguments(resolved, choose_encoders(settings.codec), chapter_path, partial.temp_path()))
    command.arg(std::move(a));
  command.stdin_mode = platform::Stdio::Pipe;
  // The encoder reads each raw frame into a packet of its own (3 MB at
  // 1080p) on its reading thread and frees it on another: glibc's moving
  // threshold then maps many of them afresh and faults them in page by
  // page, seconds of system time an export. A fixed threshold of 32 MiB
  // (glibc's largest) keeps them on the heap.
  command.env.emplace_back("MALLOC_MMAP_THRESHOLD_", "33554432");
  command.env.emplace_back("MALLOC_TRIM_THRESHOLD_", "67108864");
  command.stdout_mode = platform::Stdio::Null;
  command.stderr_mode = platform::Stdio::Pipe;
  writer_log()->debug("starting the encoder: {}", command.display());

  auto process = platform::Process::spawn(command);
  if (!process) return fail(MediaError::io_error(process.error()));  // `partial` goes with its file
  auto state = std::make_unique<VideoWriter::State>(std::move(*process));
  // Absolute, so that the finished file lands where the export began even
  // when the working folder changes meanwhile.
  state->output_path = output;
  state->partial.emplace(std::move(partial));
  state->partial_hold = std::move(partial_output.hold);
  state->chapters = std::move(chapters);
  const std::uint64_t pixels = std::uint64_t{settings.width} * settings.height;
  state->frame_size = settings.yuv420p ? pixels * 3 / 2 : settings.yuva444p10le ? pixels * 8 : pixels * 4;
  state->unpremultiply = settings.codec == VideoCodec::ProRes && !settings.yuva444p10le && !settings.yuv420p;
  state->lender.configure(state->frame_size, state->process.stdin_pipe_capacity());
  return VideoWriter(std::move(state));
}

Result<void, MediaError> video_writer_push_frame(VideoWriter& writer, std::span<const std::byte> frame) {
  return video_writer_push_frame_pieces(writer, std::span(&frame, 1));
}

Result<void, MediaError> video_writer_push_frame_pieces(VideoWriter& writer,
                                                        std::span<const std::span<const std::byte>> pieces) {
  VideoWriter::State* s = writer.state_.get();
  if (s && s->ended_early) return {};
  if (!s || !s->input_open) {
    // Once per writer: a render loop that goes on pushing would repeat it
    // for every frame.
    if (!s || !s->closed_push_logged)
      writer_log()->error("a frame was pushed into a writer whose input is closed");
    if (s) s->closed_push_logged = true;
    return fail(misuse(WriterMisuse::AlreadyFinished));
  }
  std::uint64_t size = 0;
  for (const auto& piece : pieces) size += piece.size();
  if (size != s->frame_size) return fail(misuse(WriterMisuse::WrongFrameSize));

  std::span<const std::byte> whole;
  // An opaque frame is its own un-premultiplied form (most are: the
  // background covers the frame), and goes to the encoder as it is.
  const bool unpremultiply = s->unpremultiply && !std::all_of(pieces.begin(), pieces.end(), [](const auto& piece) {
    return frame_is_opaque(piece);
  });
  if (unpremultiply || (!s->lender.enabled() && pieces.size() != 1)) {
    // One buffer: the frame un-premultiplied, or its pieces gathered.
    s->scratch.resize(size);
    std::size_t at = 0;
    for (const auto& piece : pieces) {
      if (unpremultiply) unpremultiply_frame(piece, std::span(s->scratch).subspan(at, piece.size()));
      else std::memcpy(s->scratch.data() + at, piece.data(), piece.size());
      at += piece.size();
    }
    whole = s->scratch;
    pieces = std::span(&whole, 1);
  }
  auto written = s->lender.enabled() ? s->lender.lend(s->process, pieces) : s->process.write_stdin(pieces.front());
  if (written) {
    ++s->frames_written;
    return {};
  }
  if (written.error() != std::errc::broken_pipe) return fail(MediaError::io_error(written.error()));

  // The encoder has gone: find out how it ended.
  s->process.close_stdin();
  s->input_open = false;
  KR_TRY_ASSIGN(platform::ExitStatus status, s->wait());
  if (status.success()) {
    s->ended_early = true;
    return {};
  }
  return fail(s->failure(status));
}

Result<fs::path, MediaError> video_writer_finish(VideoWriter writer) {
  VideoWriter::State* s = writer.state_.get();
  if (!s) return fail(misuse(WriterMisuse::AlreadyFinished));
  s->process.close_stdin();
  s->input_open = false;
  auto status = s->wait();
  if (!status) {
    s->abort();
    return fail(status.error());
  }
  if (!status->success()) {
    MediaError error = s->failure(*status);
    s->abort();
    return fail(std::move(error));
  }
  (void)s->process.finish_stderr();
  if (auto renamed = s->partial->commit(); !renamed) {
    s->abort();
    return fail(MediaError::io_error(renamed.error()));
  }
  s->done = true;
  fs::path result = s->output_path;
  return result;  // `writer` goes here and deletes the chapter file
}

void video_writer_abort(VideoWriter writer) {
  if (writer.state_) writer.state_->abort();
}

}  // namespace kr::media
