#pragma once
// How every video channel of a recording folder is encoded: the H.264
// encoder of the process, its options, and the HLS output options that cut
// the stream into a VOD playlist with fragmented-MP4 segments. Only argument
// lists are built here; callers put their input options in front and run
// ffmpeg.
//
// Files of one channel, relative to ffmpeg's working folder, named by the
// channel name (the base name, "-" and the session number, such as
// "channel-1-display-0"):
//   <channel>.m3u8        the playlist, listing every segment
//   <channel>-0000.mp4    the initialisation segment
//   <channel>-0001.m4s …  the media segments, about 2 s each, each starting
//                         with a key frame (at least one every 120 frames)

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr::recording {

// The encoder `KR_VIDEO_ENCODER` names, given its value: kept only when it is
// set, valid UTF-8, listed by ffmpeg as an encoder (`listed`) and able to
// encode yuv420p here (`works`): an ffmpeg may list a hardware encoder that
// this machine cannot run, which would fail every recording.
std::optional<std::string> choose_video_encoder(const std::optional<std::string>& value,
                                                const std::function<bool(std::string_view)>& listed,
                                                const std::function<bool(std::string_view)>& works);

// The process's encoder override: `choose_video_encoder` on the environment's
// `KR_VIDEO_ENCODER` with the process's ffmpeg, worked out on first use by any
// thread and kept; a later change of the variable or of ffmpeg is not seen.
const std::optional<std::string>& video_encoder_override();

// The override, or "libx264".
std::string video_encoder_name();

// The bitrate of a captured picture of `width` x `height` pixels: about 8.1
// Mb/s for 1080p at quality 0.85, scaled by quality / 0.85 held to 0.3-1.5,
// then held to 1.5-80 Mb/s (a NaN quality gets the floor). The display and
// the camera channels both use it.
std::uint64_t capture_bitrate(std::uint32_t width, std::uint32_t height, double quality);

// The video options of one channel: "-c:v" and `encoder`, the encoder's own
// options (libx264, h264_nvenc, h264_amf, h264_qsv and h264_videotoolbox have
// some; any other name none), the common options (high profile, `bitrate` in
// plain decimal bits per second, a key frame every 120 frames, yuv420p tagged
// BT.709 limited range in the container and in the H.264 stream), then
// `hls_output_args` of the channel "<base_name>-<session>".
std::vector<std::string> h264_encoder_args(std::string_view base_name, std::uint64_t bitrate,
                                           std::string_view encoder, std::uint64_t session);

// The 19 HLS output options of a channel; the last is the playlist's name,
// ffmpeg's output.
std::vector<std::string> hls_output_args(std::string_view channel_name);

// Forgets the process's encoder override. Only for tests (see
// reset_recording_tools_for_testing).
void forget_video_encoder_choice_for_testing();

}  // namespace kr::recording
