#pragma once
// The few facts the program needs of a video before it imports it, appends
// it to a recording or shortens a recording's own screen video: whether it is
// a video file at all, its picture size as shown, its length, its frame rate,
// its video codec and whether it has sound.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "media/ffmpeg.hpp"
#include "media/probe.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

struct VideoProbe {
  std::string codec_name;  // of the first video stream ("h264", "hevc"); empty when not given
  double duration_ms = 0;  // above 0
  // The first video stream's own length (the file's may be its sound's); 0
  // when the stream gives none.
  double video_duration_ms = 0;
  double fps = 60;         // the average frame rate; 60 when it cannot be worked out
  // The rate every frame time of the stream falls on (ffprobe's
  // r_frame_rate); 0 when not given. A video whose frames come at changing
  // rates (a phone in low light, a screen capture) has an average below it.
  double base_fps = 0;
  std::uint32_t width = 0;   // as displayed: swapped for a quarter turn
  std::uint32_t height = 0;
  std::uint32_t rotation = 0;  // whole degrees, 0..359
  bool has_audio = false;      // some stream of the file is audio

  friend bool operator==(const VideoProbe&, const VideoProbe&) = default;
};

// True when `path` is an existing regular file (links followed) whose
// extension, in any ASCII letter case, is mov, mp4 or m4v. A name whose only
// "." is its first character has no extension. Looks at the file's
// attributes only; any failure answers false.
bool is_video_file(const std::filesystem::path& path);

// Why a file that ffprobe cannot read is refused.
inline constexpr std::string_view kNotAReadableVideo = "the file is not a video Kestrova can read";

// Probes `file` once with `media::probe_media` and reduces the reply with
// `parse_video_probe`. The path is made absolute, and only local files may be
// opened (a name starting with "-" is no option, a playlist under another
// name cannot reach further files); `origin` says whether segment files of
// any extension may be read (the program's own recording). ffprobe is killed
// after the short-run limit. Errors:
//   FfmpegNotFound   there is no ffprobe
//   Io               ffprobe could not be started (path: `file`)
//   InvalidConfig    "<file> is not a regular file" (a folder, a device);
//                    "<file> does not exist";
//                    `kNotAReadableVideo` when ffprobe cannot read it (what
//                    it wrote is logged, target "kr_recording::probe");
//                    "ffprobe: <reading error>" for a reply that does not read
//                    (`media::read_media_info`);
//                    and those of `parse_video_probe`
// Nothing is written.
Result<VideoProbe, RecordingError> ffprobe_json(const std::filesystem::path& file,
                                                media::InputOrigin origin = media::InputOrigin::Foreign);

// Reduces a probe ("-show_streams" "-show_format"). The first stream whose
// codec_type is "video" decides. InvalidConfig:
//   "the file has no video"          no video stream
//   "the video has no picture size"  width or height absent or 0
//   "the video has no duration"      neither the format's nor (when the
//                                    format's is absent or not a number) the
//                                    stream's duration is a number above 0
// Rotation: the stream's display matrix rotation, else its rotate tag read as
// a number (0 when it does not read), else 0; rounded and brought into
// 0..359 (-90 gives 270). Frame rate: the average frame rate when it is a
// ratio with a finite value, else 60.
Result<VideoProbe, RecordingError> parse_video_probe(const media::MediaInfo& info);

}  // namespace kr::recording
