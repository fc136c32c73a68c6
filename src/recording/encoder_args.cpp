#include "recording/encoder_args.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/utf8.hpp"
#include "media/ffmpeg.hpp"
#include "recording/ffmpeg_tools.hpp"
#include "recording/once_value.hpp"

namespace kr::recording {
namespace {

OnceValue<std::optional<std::string>>& encoder_choice() {
  static OnceValue<std::optional<std::string>> choice([] {
    std::optional<std::string> value;
    if (const char* text = std::getenv("KR_VIDEO_ENCODER")) value = text;
    return choose_video_encoder(
        value, [](std::string_view name) { return media::encoder_listed(name); },
        [](std::string_view name) { return media::encoder_works(name, "yuv420p"); });
  });
  return choice;
}

}  // namespace

std::optional<std::string> choose_video_encoder(const std::optional<std::string>& value,
                                                const std::function<bool(std::string_view)>& listed,
                                                const std::function<bool(std::string_view)>& works) {
  if (!value || !core::is_valid_utf8(*value) || !listed(*value) || !works(*value)) return std::nullopt;
  return value;
}

const std::optional<std::string>& video_encoder_override() { return encoder_choice().get(); }

std::string video_encoder_name() { return video_encoder_override().value_or("libx264"); }

std::vector<std::string> h264_encoder_args(std::string_view base_name, std::uint64_t bitrate,
                                           std::string_view encoder, std::uint64_t session) {
  std::vector<std::string> args{"-c:v", std::string(encoder)};
  auto add = [&](std::initializer_list<std::string_view> more) {
    for (std::string_view a : more) args.emplace_back(a);
  };
  if (encoder == "libx264") add({"-preset", "veryfast", "-tune", "zerolatency"});
  else if (encoder == "h264_nvenc") add({"-preset", "p4", "-tune", "ll"});
  else if (encoder == "h264_amf") add({"-usage", "lowlatency"});
  else if (encoder == "h264_qsv") add({"-preset", "veryfast"});
  else if (encoder == "h264_videotoolbox") add({"-allow_sw", "1", "-realtime", "1"});
  add({"-profile:v", "high", "-b:v"});
  args.push_back(std::to_string(bitrate));
  add({"-g", "120", "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
       "bt709", "-color_range", "tv", "-bsf:v",
       "h264_metadata=video_full_range_flag=0:colour_primaries=1:transfer_characteristics=1:matrix_coefficients=1"});
  const std::string channel = std::string(base_name) + "-" + std::to_string(session);
  for (std::string& a : hls_output_args(channel)) args.push_back(std::move(a));
  return args;
}

std::vector<std::string> hls_output_args(std::string_view channel_name) {
  const std::string channel(channel_name);
  return {"-f",
          "hls",
          "-hls_time",
          "2",
          "-hls_playlist_type",
          "vod",
          "-hls_segment_type",
          "fmp4",
          "-hls_flags",
          "independent_segments",
          "-hls_list_size",
          "0",
          "-start_number",
          "1",
          "-hls_fmp4_init_filename",
          channel + "-0000.mp4",
          "-hls_segment_filename",
          channel + "-%04d.m4s",
          channel + ".m3u8"};
}

void forget_video_encoder_choice_for_testing() { encoder_choice().forget(); }

std::uint64_t capture_bitrate(std::uint32_t width, std::uint32_t height, double quality) {
  const double factor = std::clamp(quality / 0.85, 0.3, 1.5);
  double bits = static_cast<double>(width) * static_cast<double>(height) * 16943358.0 / 4320000.0 * factor;
  if (!(bits >= 1500000.0)) bits = 1500000.0;  // a NaN quality gets the floor too
  bits = std::min(bits, 80000000.0);
  return static_cast<std::uint64_t>(bits);
}

}  // namespace kr::recording
