#pragma once
// A video that did not come from the recorder (a local MP4, MOV or M4V file,
// or a downloaded shared video) turned into the channel files of a recording
// folder, so that from then on it is treated like a screen recording. Only
// the ffmpeg arguments are built here; the caller runs them with the new
// recording folder as ffmpeg's working folder (`run_ffmpeg_job`), then
// writes the folder's metadata.
//
// Files the arguments make ffmpeg write into its working folder:
//   channel-1-display-0.m3u8         the picture's playlist, fMP4 HLS
//   channel-1-display-0-0000.mp4     its initialisation segment
//   channel-1-display-0-0001.m4s ... its segments of about 2 s
//   channel-2-microphone-0.m4a       the sound, when the video has any:
//                                    AAC at 160 kbit/s, 48 kHz, one channel

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "recording/video_probe.hpp"

namespace kr::recording {

// The quality factor the application converts videos at.
inline constexpr double kVideoImportQuality = 0.85;

// The video bit rate of a re-encoded import: width × height × 16943358 /
// 4320000 bits per second, times quality / 0.85 held to 0.3 .. 1.5, then held
// to 1.5 .. 80 Mbit/s and truncated. 1920 × 1080 at 0.85 gives 8132811.
std::uint64_t video_import_bitrate(std::uint32_t width, std::uint32_t height, double quality);

// The whole ffmpeg argument list (without the program) that converts `source`
// (probed as `probe`): the job head ("-y" "-nostdin" "-hide_banner"
// "-loglevel" "error" "-progress" "pipe:1" "-nostats"), the input options
// that let ffmpeg open only local files ("-protocol_whitelist" "file": an
// imported video may be a playlist under another name), "-i" and the source
// made absolute (so no name reads as an option or a protocol); then the
// picture ("-map" "0:v:0"):
// - copied when the codec is "h264" or "hevc", the video is not rotated and
//   `copy` is VideoCopy::Allowed ("-c:v" "copy", for HEVC also "-tag:v"
//   "hvc1"), into the HLS channel;
// - otherwise re-encoded with the process's H.264 encoder at
//   `video_import_bitrate` of the displayed size (ffmpeg turns the picture
//   upright itself), at the constant rate `video_import_frame_rate`
//   ("-fps_mode" "cfr" "-r" <rate>) when the frames' rate changes
//   (`video_frames_steady` is false): each frame then shows from its own time
//   until the next one's, and the playlist is as long as the source;
// and, when the probe has sound, the first audio stream as the microphone
// channel. Never fails and runs nothing.
// Whether the picture may be copied. A copy keeps every frame at its time,
// but the playlist counts its segments' lengths from the frames' stated
// lengths, which a video whose frame rate changes may not give truly: the
// importer copies first and encodes again (VideoCopy::Never) when the copy's
// playlist comes out shorter than the video.
enum class VideoCopy { Allowed, Never };

std::vector<std::string> video_to_recording_args(const std::filesystem::path& source, const VideoProbe& probe,
                                                 double quality, VideoCopy copy = VideoCopy::Allowed);

// Whether `video_to_recording_args` copies the picture of `probe`.
bool video_import_copies(const VideoProbe& probe, VideoCopy copy = VideoCopy::Allowed);

// True when the frames of the probed video come at one steady rate (a phone
// in low light or a screen capture that sends frames only on change do not).
// Steady means a base rate is given and the average rate over the whole
// video misses it by less than one frame: |base - average| × seconds <= 1.
bool video_frames_steady(const VideoProbe& probe);

// The constant frame rate a re-encoded import is written at: the base rate
// when it is given and at most 120, else the average rate held to 1 .. 120
// (60 when neither is known).
double video_import_frame_rate(const VideoProbe& probe);

// The screen playlist that `video_to_recording_args` makes in its folder.
inline constexpr std::string_view kImportedScreenPlaylist = "channel-1-display-0.m3u8";

}  // namespace kr::recording
