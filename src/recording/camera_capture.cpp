#include "recording/camera_capture.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <utility>

#include "core/jobs.hpp"
#include "core/utf8.hpp"

namespace kr::recording {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadBufferBytes = std::size_t{1} << 20;
// Stream header and frame header lines are short; a longer "line" is not
// YUV4MPEG2 and is never buffered whole.
constexpr std::size_t kMaxLineBytes = 4096;
constexpr auto kFramePoll = std::chrono::milliseconds(5);

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::optional<std::uint32_t> parse_u32(std::string_view digits) {
  std::uint32_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  if (ec != std::errc() || ptr != end || digits.empty()) return std::nullopt;
  return value;
}

std::uint64_t half_up(std::uint32_t side) { return (std::uint64_t{side} + 1) / 2; }

// The pipe from the reader child, read through one large buffer: lines up to
// a line feed and frames of an exact size.
class StreamReader {
 public:
  explicit StreamReader(FfmpegOutput output) : output_(std::move(output)), buffer_(kReadBufferBytes) {}

  // The next line without its line feed; nullopt at the end of the stream,
  // on a read error, or for a line longer than kMaxLineBytes. A last line
  // without a line feed still counts.
  std::optional<std::string> read_line() {
    std::string line;
    while (true) {
      const auto* first = buffer_.data() + begin_;
      const auto* last = buffer_.data() + end_;
      const auto* feed = std::find(first, last, std::byte{'\n'});
      const std::size_t take = static_cast<std::size_t>(feed - first);
      if (line.size() + take > kMaxLineBytes) return std::nullopt;
      line.append(reinterpret_cast<const char*>(first), take);
      begin_ += take;
      if (feed != last) {
        ++begin_;
        return line;
      }
      if (!fill()) {
        if (line.empty()) return std::nullopt;
        return line;
      }
    }
  }

  // Fills `out` completely; false when the stream ends first or fails.
  bool read_exact(std::span<std::byte> out) {
    const std::size_t buffered = std::min(out.size(), end_ - begin_);
    std::memcpy(out.data(), buffer_.data() + begin_, buffered);
    begin_ += buffered;
    if (buffered == out.size()) return true;
    // The rest goes straight into the frame, not through the buffer.
    const auto rest = out.subspan(buffered);
    const auto got = output_.read_full(rest);
    return got && *got == rest.size();
  }

 private:
  bool fill() {
    begin_ = 0;
    end_ = 0;
    const auto got = output_.read(buffer_);
    if (!got || *got == 0) return false;
    end_ = *got;
    return true;
  }

  FfmpegOutput output_;
  std::vector<std::byte> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// What the opener shares with one attempt's reader thread.
struct ReaderState {
  std::atomic<bool> ended{false};
};

// The body of "kr-camera-reader": parses the stream header, hands the new
// slot to the opener through `hello`, then publishes every frame until the
// stream ends or goes out of sync. The last frame stays in the slot.
void run_camera_reader(FfmpegOutput output, core::Sender<std::shared_ptr<CameraFrameSlot>> hello, RecorderLog log,
                       const std::shared_ptr<ReaderState>& state) {
  struct MarkEnded {
    ReaderState& state;
    ~MarkEnded() { state.ended.store(true, std::memory_order_release); }
  } mark{*state};

  StreamReader stream(std::move(output));
  const auto first = stream.read_line();
  if (!first || first->empty()) return;
  const std::string line = core::utf8_lossy(*first);
  const auto header = parse_y4m_header(line);
  if (!header) {
    log_error(log, kCameraSource, "Unexpected camera stream header: " + line);
    return;
  }
  auto slot = std::make_shared<CameraFrameSlot>(header->width, header->height);
  if (!hello.send(slot)) return;
  {
    // The opener's end must see the channel close when this thread ends.
    auto drop = std::move(hello);
  }

  const auto frame_size = static_cast<std::size_t>(i420_frame_size(header->width, header->height));
  while (true) {
    const auto next = stream.read_line();
    if (!next) break;
    if (next->size() < 5 || next->compare(0, 5, "FRAME") != 0) {
      log_error(log, kCameraSource, "Camera stream out of sync; stopping the camera.");
      break;
    }
    auto frame = std::make_shared<std::vector<std::byte>>(frame_size);
    if (!stream.read_exact(*frame)) break;
    slot->publish(std::move(frame));
  }
  log_notice(log, kCameraSource,
             "Camera stream ended after " + std::to_string(slot->frames_received()) + " frames.");
}

std::vector<std::string> with_input(const CameraInput& input, std::vector<std::string> options) {
  std::vector<std::string> args = {"-f", input.format, "-rtbufsize", "64M"};
  for (std::string& o : options) args.push_back(std::move(o));
  args.push_back("-i");
  args.push_back(input.input);
  return args;
}

// "<W>x<H>@<R>" of a test camera name.
std::optional<CameraInput> test_camera_mode(std::string_view mode) {
  const auto x = mode.find('x');
  const auto at = mode.find('@');
  if (x == std::string_view::npos || at == std::string_view::npos || at < x) return std::nullopt;
  const auto width = parse_u32(mode.substr(0, x));
  const auto height = parse_u32(mode.substr(x + 1, at - x - 1));
  const auto rate = parse_u32(mode.substr(at + 1));
  if (!width || !height || !rate) return std::nullopt;
  if (*width < 2 || *height < 2 || *width > kCameraMaxSide || *height > kCameraMaxSide) return std::nullopt;
  if (*rate < 1 || *rate > 240) return std::nullopt;
  // "realtime" paces the pattern like a camera; lavfi alone runs flat out.
  return CameraInput{"lavfi", "testsrc2=size=" + std::to_string(*width) + "x" + std::to_string(*height) +
                                  ":rate=" + std::to_string(*rate) + ",realtime"};
}

}  // namespace

std::uint64_t i420_frame_size(std::uint32_t width, std::uint32_t height) {
  return std::uint64_t{width} * height + 2 * half_up(width) * half_up(height);
}

CameraFrame CameraFrameSlot::latest() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

void CameraFrameSlot::publish(CameraFrame frame) {
  {
    std::lock_guard lock(mutex_);
    latest_.swap(frame);
  }
  frames_received_.fetch_add(1, std::memory_order_release);
  // The previous frame is released here, outside the lock, unless a reader
  // still holds it.
}

std::optional<Y4mHeader> parse_y4m_header(std::string_view line) {
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  bool first = true;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_ascii_space(line[at])) ++at;
    if (at == line.size()) break;
    std::size_t end = at;
    while (end < line.size() && !is_ascii_space(line[end])) ++end;
    const std::string_view word = line.substr(at, end - at);
    at = end;
    if (first) {
      if (word != "YUV4MPEG2") return std::nullopt;
      first = false;
      continue;
    }
    switch (word.front()) {
      case 'W':
        width = parse_u32(word.substr(1));
        break;
      case 'H':
        height = parse_u32(word.substr(1));
        break;
      case 'C':
        if (!word.starts_with("C420")) return std::nullopt;
        break;
      default:
        break;
    }
  }
  if (first || !width || !height || *width == 0 || *height == 0) return std::nullopt;
  if (*width > kCameraMaxSide || *height > kCameraMaxSide) return std::nullopt;
  return Y4mHeader{*width, *height};
}

CameraPreview camera_frame_to_rgba(std::span<const std::byte> frame, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t max_side, bool mirror) {
  const double w = width;
  const double h = height;
  const double scale = std::max(std::max(w, h) / static_cast<double>(std::max<std::uint32_t>(max_side, 1)), 1.0);
  CameraPreview out;
  out.width = std::max<std::uint32_t>(static_cast<std::uint32_t>(std::trunc(w / scale)), 1);
  out.height = std::max<std::uint32_t>(static_cast<std::uint32_t>(std::trunc(h / scale)), 1);
  out.pixels.assign(std::size_t{out.width} * out.height * 4, 0);
  if (width == 0 || height == 0 || frame.size() < i420_frame_size(width, height)) return out;

  const std::size_t chroma_width = half_up(width);
  const std::byte* y_plane = frame.data();
  const std::byte* u_plane = y_plane + std::size_t{width} * height;
  const std::byte* v_plane = u_plane + chroma_width * half_up(height);
  // Source columns are the same for every row: work them out once.
  std::vector<std::uint32_t> columns(out.width);
  for (std::uint32_t j = 0; j < out.width; ++j) {
    const std::uint32_t jj = mirror ? out.width - 1 - j : j;
    columns[j] = std::min(static_cast<std::uint32_t>((jj + 0.5) * scale), width - 1);
  }
  const auto clamp_byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
  std::uint8_t* pixel = out.pixels.data();
  for (std::uint32_t i = 0; i < out.height; ++i) {
    const std::uint32_t y = std::min(static_cast<std::uint32_t>((i + 0.5) * scale), height - 1);
    const std::byte* luma_row = y_plane + std::size_t{y} * width;
    const std::size_t chroma_row = chroma_width * (y / 2);
    for (std::uint32_t j = 0; j < out.width; ++j) {
      const std::uint32_t x = columns[j];
      const std::size_t c = chroma_row + x / 2;
      const float luma = (static_cast<float>(luma_row[x]) - 16.0f) * 1.164f;
      const float u = static_cast<float>(u_plane[c]) - 128.0f;
      const float v = static_cast<float>(v_plane[c]) - 128.0f;
      pixel[0] = clamp_byte(luma + 1.596f * v);
      pixel[1] = clamp_byte(luma - 0.392f * u - 0.813f * v);
      pixel[2] = clamp_byte(luma + 2.017f * u);
      pixel[3] = 255;
      pixel += 4;
    }
  }
  return out;
}

Result<CameraInput, RecordingError> camera_input(std::string_view device_name) {
  if (device_name.empty()) return fail(RecordingError::invalid_config("no camera was named"));
  if (device_name == kTestCameraName) return *test_camera_mode("1280x720@30");
  if (device_name.starts_with(kTestCameraName) && device_name[kTestCameraName.size()] == ':') {
    if (auto input = test_camera_mode(device_name.substr(kTestCameraName.size() + 1))) return *input;
    return fail(RecordingError::invalid_config("the test camera " + core::utf8_lossy(device_name) +
                                               " does not name a size and rate such as 640x480@30"));
  }
  return CameraInput{"v4l2", std::string(device_name)};
}

std::vector<std::vector<std::string>> camera_input_args(const CameraInput& input) {
  return {
      with_input(input, {"-framerate", "30", "-video_size", "1280x720"}),
      with_input(input, {"-video_size", "1280x720"}),
      with_input(input, {}),
  };
}

std::vector<std::string> camera_output_args() {
  const std::string width = std::to_string(kCameraMaxWidth);
  return {"-an",  "-vf",     "scale=w='trunc(min(" + width + ",iw)/2)*2':h=-2",
          "-r",   "30",      "-pix_fmt",
          "yuv420p", "-f",   "yuv4mpegpipe",
          "pipe:1"};
}

struct CameraRecorder::Parts {
  std::string device_name;
  std::shared_ptr<CameraFrameSlot> slot;
  RecorderLog log;
  FfmpegChild child;
  std::thread reader;
};

CameraRecorder::CameraRecorder(Parts parts)
    : device_name_(std::move(parts.device_name)),
      slot_(std::move(parts.slot)),
      log_(std::move(parts.log)),
      child_(std::move(parts.child)),
      reader_(std::move(parts.reader)) {}

CameraRecorder::~CameraRecorder() {
  {
    std::lock_guard lock(child_mutex_);
    if (child_) kill_ffmpeg(*std::exchange(child_, std::nullopt));
  }
  std::lock_guard lock(reader_mutex_);
  if (reader_.joinable()) reader_.join();
}

Result<std::shared_ptr<CameraRecorder>, RecordingError> open_camera(std::string_view device_name, RecorderLog log,
                                                                   CameraOpenTimes times) {
  KR_TRY_ASSIGN(const CameraInput input, camera_input(device_name));
  const std::string name(device_name);
  std::string last_reason = "no frames received";
  const auto attempts = camera_input_args(input);
  for (std::size_t k = 0; k < attempts.size(); ++k) {
    std::vector<std::string> args = attempts[k];
    for (std::string& a : camera_output_args()) args.push_back(std::move(a));
    KR_TRY_ASSIGN(FfmpegReader reader, spawn_ffmpeg_with_stdout(std::move(args), ".", log, std::string(kCameraSource)));

    auto [hello_tx, hello_rx] = core::make_channel<std::shared_ptr<CameraFrameSlot>>();
    auto state = std::make_shared<ReaderState>();
    std::thread thread;
    try {
      thread = core::spawn_named("kr-camera-reader",
                                 [output = reader.output, hello = std::move(hello_tx), log, state]() mutable {
                                   run_camera_reader(std::move(output), std::move(hello), std::move(log), state);
                                 });
    } catch (const std::system_error& error) {
      kill_ffmpeg(std::move(reader.child));
      return fail(RecordingError::io("thread", error.code()));
    }

    auto hello = hello_rx.recv_for(times.header_wait);
    if (hello.status != core::RecvStatus::Value) {
      log_warning(log, kCameraSource, "Camera attempt " + std::to_string(k) + " failed; trying the next settings.");
    } else {
      const std::shared_ptr<CameraFrameSlot> slot = std::move(*hello.value);
      const auto deadline = Clock::now() + times.frame_wait;
      // A reader that ended without a frame will not deliver one.
      while (slot->frames_received() == 0 && !state->ended.load(std::memory_order_acquire) &&
             Clock::now() < deadline) {
        std::this_thread::sleep_for(kFramePoll);
      }
      if (slot->frames_received() > 0) {
        log_notice(log, kCameraSource,
                   "Capture started. device=" + name + " input=" + input.input + " attempt=" + std::to_string(k) +
                       " size=" + std::to_string(slot->width()) + "x" + std::to_string(slot->height()));
        return std::make_shared<CameraRecorder>(CameraRecorder::Parts{
            .device_name = name,
            .slot = slot,
            .log = log,
            .child = std::move(reader.child),
            .reader = std::move(thread),
        });
      }
      last_reason = "the camera sent no frames";
    }
    kill_ffmpeg(std::move(reader.child));
    thread.join();
  }
  std::string message = "could not open camera " + name + ": " + last_reason;
  log_error(log, kCameraSource, message);
  return fail(RecordingError::capture(std::move(message)));
}

}  // namespace kr::recording
