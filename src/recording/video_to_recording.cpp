#include "recording/video_to_recording.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "media/ffmpeg.hpp"
#include "recording/encoder_args.hpp"
#include "recording/ffmpeg_child.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDisplayChannel = "channel-1-display";
constexpr std::string_view kDisplayPlaylistStem = "channel-1-display-0";

// `value` held to [low, high]; NaN gives `low`.
double held(double value, double low, double high) {
  if (!(value > low)) return low;
  return std::min(value, high);
}

// The source as ffmpeg must be given it: absolute, so that a name starting
// with "-" or holding ":" is neither an option nor a protocol. The path's
// own bytes are passed on unchanged: they name the file.
std::string input_path_text(const fs::path& source) {
  if (source.is_absolute()) return source.string();
  std::error_code ec;
  fs::path absolute = fs::absolute(source, ec);
  if (ec) absolute = fs::path(".") / source;
  return absolute.string();
}

// A frame rate as ffmpeg reads it: NTSC rates as their exact ratios, others
// to the thousandth.
std::string rate_text(double rate) {
  for (const double base : {24.0, 30.0, 60.0, 120.0})
    if (std::abs(rate - base * 1000.0 / 1001.0) < 1e-3) return std::to_string(int(base) * 1000) + "/1001";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", rate);
  return text;
}

}  // namespace

std::uint64_t video_import_bitrate(std::uint32_t width, std::uint32_t height, double quality) {
  const double factor = held(quality / 0.85, 0.3, 1.5);
  const double rate = double(width) * double(height) * 16943358.0 / 4320000.0 * factor;
  return static_cast<std::uint64_t>(held(rate, 1500000.0, 80000000.0));
}

bool video_frames_steady(const VideoProbe& probe) {
  if (!(probe.base_fps > 0) || !(probe.fps > 0) || !(probe.duration_ms > 0)) return false;
  return std::abs(probe.base_fps - probe.fps) * probe.duration_ms / 1000.0 <= 1.0;
}

double video_import_frame_rate(const VideoProbe& probe) {
  if (probe.base_fps > 0 && probe.base_fps <= 120) return probe.base_fps;
  if (probe.fps > 0 && std::isfinite(probe.fps)) return held(probe.fps, 1, 120);
  return 60;
}

bool video_import_copies(const VideoProbe& probe, VideoCopy copy) {
  return copy == VideoCopy::Allowed && (probe.codec_name == "h264" || probe.codec_name == "hevc") &&
         probe.rotation == 0;
}

std::vector<std::string> video_to_recording_args(const fs::path& source, const VideoProbe& probe, double quality,
                                                 VideoCopy copy_allowed) {
  std::vector<std::string> args = {"-y", "-nostdin", "-hide_banner", "-loglevel", "error",
                                   "-progress", "pipe:1", "-nostats"};
  for (std::string& option : media::input_file_options(source, media::InputOrigin::Foreign))
    args.push_back(std::move(option));
  args.push_back("-i");
  args.push_back(input_path_text(source));
  args.push_back("-map");
  args.push_back("0:v:0");

  auto append = [&](std::vector<std::string> more) {
    args.insert(args.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  };
  const bool steady = video_frames_steady(probe);
  if (video_import_copies(probe, copy_allowed)) {
    append({"-c:v", "copy"});
    if (probe.codec_name == "hevc") append({"-tag:v", "hvc1"});
    append(hls_output_args(kDisplayPlaylistStem));
  } else {
    // Frames at changing rates are spread over a constant rate's grid, each
    // repeated until the next one is due, so the playlist's length is the
    // source's whatever the encoder writes as frame lengths.
    if (!steady) append({"-fps_mode", "cfr", "-r", rate_text(video_import_frame_rate(probe))});
    append(h264_encoder_args(kDisplayChannel, video_import_bitrate(probe.width, probe.height, quality),
                             video_encoder_name(), 0));
  }
  if (probe.has_audio)
    append({"-map", "0:a:0", "-vn", "-c:a", "aac", "-b:a", "160k", "-ar", "48000", "-ac", "1",
            audio_channel_file_name(2, "microphone", 0)});
  return args;
}

}  // namespace kr::recording
