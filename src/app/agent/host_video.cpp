#include "app/agent/host_video.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <system_error>

#include "agent/client.hpp"
#include "agent/motion/motion_tracker.hpp"
#include "media/ffmpeg.hpp"
#include "media/numbers.hpp"
#include "media/reader.hpp"
#include "platform/process.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using agent::TextResult;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kWatchStep{50};
constexpr std::string_view kReadFailed = "could not read the video";

std::string read_failed(std::string_view cause) { return std::string(kReadFailed) + ": " + std::string(cause); }

bool abandoned(const std::atomic<bool>* abandon) { return abandon && abandon->load(); }

// What a running child is watched for besides its output: the request's
// abandon flag and, for stills, a deadline.
struct Watch {
  const std::atomic<bool>* abandon = nullptr;
  std::optional<std::chrono::seconds> time_limit;
  Clock::time_point started = Clock::now();

  // The text to end the call with when the child must go now, else none.
  std::optional<std::string> interruption() const {
    if (abandoned(abandon)) return std::string(agent::kAgentRequestAbandoned);
    if (time_limit && Clock::now() - started >= *time_limit) {
      return read_failed("ffmpeg took longer than " + std::to_string(time_limit->count()) + " s");
    }
    return std::nullopt;
  }
};

// Why reading a child's output stopped early.
struct ReadStop {
  std::optional<std::string> interruption;  // the call ends with it
  std::error_code error;                    // when not interrupted: the read failed
};

// Some bytes of the child's output (0 at its end), looking at `watch` every
// 50 ms while nothing comes. An interrupted child is killed; a Process that
// goes is killed and waited for anyway.
Result<std::size_t, ReadStop> read_watched(platform::Process& child, std::span<std::byte> buffer, const Watch& watch) {
  for (;;) {
    if (auto stop = watch.interruption()) {
      (void)child.kill();
      return fail(ReadStop{std::move(stop), {}});
    }
    auto got = child.read_stdout_for(buffer, kWatchStep);
    if (!got) return fail(ReadStop{std::nullopt, got.error()});
    if (*got) return **got;
  }
}

// Waits for the child's end, looking at `watch` every 50 ms.
TextResult<void> wait_watched(platform::Process& child, const Watch& watch) {
  for (;;) {
    if (auto stop = watch.interruption()) {
      (void)child.kill();
      return fail(std::move(*stop));
    }
    auto ended = child.wait_for(kWatchStep);
    if (!ended || *ended) return {};  // a failed wait leaves the child to the destructor
  }
}

TextResult<platform::Command> base_command() {
  auto base = media::ffmpeg_base_command();
  if (!base) return fail(base.error().display());
  return std::move(*base);
}

TextResult<fs::path> video_input(const fs::path& video) {
  auto input = media::media_input_path(video);
  if (!input) return fail(read_failed(input.error().display()));
  return std::move(*input);
}

void add_input(platform::Command& command, const fs::path& input) {
  for (std::string& option : media::input_file_options(input, media::InputOrigin::OwnRecording)) {
    command.arg(std::move(option));
  }
  command.arg("-i");
  command.arg(input.string());
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> motion_frame_size(std::uint32_t width, std::uint32_t height) {
  const double w = std::max<std::uint32_t>(width, 1);
  const double h = std::max<std::uint32_t>(height, 1);
  const double half = std::round(double(kMotionFrameWidth) * h / w / 2.0);  // halves away from zero
  const double rows = std::clamp(2.0 * half, 2.0, 4294967294.0);
  return {kMotionFrameWidth, static_cast<std::uint32_t>(rows)};
}

std::vector<std::string> motion_frame_arguments(const fs::path& video, std::uint32_t height) {
  platform::Command command("ffmpeg");
  add_input(command, video);
  command.args_from({"-vf"});
  command.arg("fps=2,scale=" + std::to_string(kMotionFrameWidth) + ":" + std::to_string(height) + ",format=gray");
  command.args_from({"-f", "rawvideo", "-"});
  return command.args;
}

TextResult<agent::JpegImage> grab_still(const fs::path& video, double time_ms, const std::atomic<bool>* abandon,
                                        std::chrono::seconds time_limit) {
  if (abandoned(abandon)) return fail(std::string(agent::kAgentRequestAbandoned));
  KR_TRY_ASSIGN(platform::Command command, base_command());
  KR_TRY_ASSIGN(const fs::path input, video_input(video));

  // A recording's fMP4 playlist gives no frame after a demuxer seek: its cut
  // at the segment holding the time is decoded up to the time instead.
  const media::PlaylistStart start = media::fmp4_playlist_start(input, time_ms);
  if (!start.fmp4_playlist) {
    command.arg("-ss");
    command.arg(media::seconds_text(time_ms));
    add_input(command, input);
  } else {
    add_input(command, start.cut ? start.cut->path : input);
    command.arg("-ss");
    command.arg(media::seconds_text(time_ms - (start.cut ? start.cut->segment_start_ms : 0.0)));
  }
  command.args_from({"-frames:v", "1", "-vf", "scale=" + std::to_string(kStillWidth) + ":-2", "-q:v", "5", "-f",
                     "image2", "-c:v", "mjpeg", "pipe:1"});
  command.stdout_mode = platform::Stdio::Pipe;

  auto child = platform::Process::spawn(command);
  if (!child) return fail(read_failed(child.error().message()));
  const Watch watch{abandon, time_limit};
  agent::JpegImage still;
  std::array<std::byte, 64 * 1024> buffer;
  for (;;) {
    auto got = read_watched(*child, buffer, watch);
    if (!got) return fail(got.error().interruption ? *got.error().interruption : read_failed(got.error().error.message()));
    if (*got == 0) break;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
    still.insert(still.end(), bytes, bytes + *got);
  }
  KR_TRY(wait_watched(*child, watch));
  if (still.empty()) return fail("no frame at " + media::decimal_text(time_ms / 1000.0, 1) + " s");
  return still;
}

TextResult<std::vector<agent::MotionSection>> measure_motion(const fs::path& video, std::uint32_t width,
                                                             std::uint32_t height, const std::atomic<bool>* abandon) {
  if (abandoned(abandon)) return fail(std::string(agent::kAgentRequestAbandoned));
  KR_TRY_ASSIGN(platform::Command command, base_command());
  KR_TRY_ASSIGN(const fs::path input, video_input(video));
  const auto [frame_width, frame_height] = motion_frame_size(width, height);
  for (std::string& argument : motion_frame_arguments(input, frame_height)) command.arg(std::move(argument));
  command.stdout_mode = platform::Stdio::Pipe;

  auto child = platform::Process::spawn(command);
  if (!child) return fail(read_failed(child.error().message()));
  const Watch watch{abandon, std::nullopt};
  agent::MotionTracker tracker(frame_width);
  const std::size_t frame_bytes = std::size_t{frame_width} * frame_height;
  std::vector<std::uint8_t> frame(frame_bytes);
  std::size_t filled = 0;
  for (;;) {
    auto got = read_watched(*child, std::as_writable_bytes(std::span(frame)).subspan(filled), watch);
    if (!got && got.error().interruption) return fail(std::move(*got.error().interruption));
    if (!got || *got == 0) break;  // a read error ends the frames like the end of the stream
    filled += *got;
    if (filled < frame_bytes) continue;
    tracker.push_frame(std::move(frame));
    frame = std::vector<std::uint8_t>(frame_bytes);
    filled = 0;
  }
  // A child still writing sees its output closed and ends.
  child->close_stdout();
  KR_TRY(wait_watched(*child, watch));
  std::vector<agent::MotionSection> sections = tracker.finish();
  if (sections.empty()) return fail(std::string(kReadFailed));
  return sections;
}

std::optional<MotionCacheKey> motion_cache_key(const fs::path& video) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(video, error);
  if (error) return std::nullopt;
  const fs::file_time_type modified = fs::last_write_time(video, error);
  if (error) return std::nullopt;
  return MotionCacheKey{video, size, modified};
}

TextResult<std::optional<std::vector<agent::MotionSection>>> MotionCache::find(const MotionCacheKey& key) {
  KR_TRY_ASSIGN(std::optional<Entry> entry, entries_.copy_first([&](const Entry& e) { return e.key == key; }));
  if (!entry) return std::optional<std::vector<agent::MotionSection>>();
  return std::optional(std::move(entry->sections));
}

TextResult<void> MotionCache::add(MotionCacheKey key, std::vector<agent::MotionSection> sections) {
  return entries_.with([&](std::vector<Entry>& entries) {
    entries.push_back(Entry{std::move(key), std::move(sections)});
  });
}

MotionCache& process_motion_cache() {
  static MotionCache cache;
  return cache;
}

TextResult<std::vector<agent::MotionSection>> read_motion_sections(const fs::path& video, std::uint32_t width,
                                                                   std::uint32_t height,
                                                                   const std::atomic<bool>* abandon,
                                                                   MotionCache& cache) {
  const std::optional<MotionCacheKey> key = motion_cache_key(video);
  if (key) {
    KR_TRY_ASSIGN(auto cached, cache.find(*key));
    if (cached) return std::move(*cached);
  }
  KR_TRY_ASSIGN(std::vector<agent::MotionSection> sections, measure_motion(video, width, height, abandon));
  if (key) KR_TRY(cache.add(*key, sections));
  return sections;
}

}  // namespace kr::app
