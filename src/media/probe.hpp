#pragma once
// Probing a media file with ffprobe: its streams and container as ffprobe
// describes them, and the frame rate and duration derived from them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "media/ffmpeg.hpp"
#include "media/media_error.hpp"

namespace kr::media {

// One stream of a probed file. Texts are kept as ffprobe writes them.
struct StreamInfo {
  std::uint32_t index = 0;
  std::string codec_type;  // "video", "audio", ...
  std::optional<std::string> codec_name;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::string> r_frame_rate;    // a ratio such as "30/1"
  std::optional<std::string> avg_frame_rate;  // a ratio such as "30000/1001"
  std::optional<std::string> sample_rate;     // ffprobe writes the rate as a string
  std::optional<std::uint32_t> channels;
  std::optional<std::string> duration;  // seconds as a decimal number
  std::optional<std::string> nb_frames;
  // The display rotation in degrees, from the stream's display matrix side
  // data ("side_data_list"), as ffprobe gives it (counter-clockwise, -90 for
  // a phone video held upright).
  std::optional<double> rotation;
  // The stream's "rotate" tag, in degrees clockwise: where an ffprobe before
  // version 5 gives the display rotation.
  std::optional<std::string> rotate_tag;
  // The decoded pixel format ("yuv420p"), the colour matrix ("bt709") and
  // the range ("tv", "pc") as ffprobe names them; absent when it gives none.
  std::optional<std::string> pix_fmt;
  std::optional<std::string> color_space;
  std::optional<std::string> color_range;

  friend bool operator==(const StreamInfo&, const StreamInfo&) = default;
};

// The container of a probed file.
struct FormatInfo {
  std::optional<std::string> format_name;
  std::optional<std::string> duration;  // seconds as a decimal number

  friend bool operator==(const FormatInfo&, const FormatInfo&) = default;
};

struct MediaInfo {
  std::vector<StreamInfo> streams;  // in ffprobe's order
  std::optional<FormatInfo> format;

  friend bool operator==(const MediaInfo&, const MediaInfo&) = default;
};

// Reads ffprobe's JSON reply strictly: each record is an object whose own
// keys may each appear once (other keys are skipped, whatever they hold);
// texts must be JSON strings and numbers integers from 0 to 2^32 - 1; null
// stands for an absent optional field but is refused for `index`,
// `codec_type` and `streams`; only white space may follow the reply.
Result<MediaInfo, core::JsonError> read_media_info(std::string_view json);

// Runs ffprobe on `path` (refused first when it exists but is not a regular
// file) and reads its reply. Errors: FfmpegNotFound naming ffprobe; Io when
// ffprobe cannot start; FfmpegFailed with the exit status and ffprobe's error
// text when it fails or does not finish within the short-run limit; Probe
// with the reading error and its position when the reply does not fit.
// Only local files are read (see `input_file_options`).
Result<MediaInfo, MediaError> probe_media(const std::filesystem::path& path,
                                          InputOrigin origin = InputOrigin::Foreign);

// Whether the stream `stream` of `path` ("v:0", "a:0": ffprobe's stream
// specifier) still holds a packet in the last second of `duration_ms` (its
// probed length): a file cut short whose index, up front, still claims its
// whole length (an MP4 written for streaming, a download that stopped early)
// holds none there, though it probes whole. Errors as `probe_media`.
Result<bool, MediaError> media_reaches_its_end(const std::filesystem::path& path, std::string_view stream,
                                               double duration_ms, InputOrigin origin = InputOrigin::Foreign);

// How far the packets of the stream `stream` of `path` ("a:0") really go, in
// ms: the latest end (time plus length) of a packet ffprobe reads, 0 when it
// reads none. A file cut short whose header still claims its whole length
// (an MP3 with a frame count, an index up front) reads shorter than it
// claims. Reads every packet header, no sound is decoded. Errors as
// `probe_media`.
Result<double, MediaError> media_read_length_ms(const std::filesystem::path& path, std::string_view stream);

// Whether `path` is a sound file ffmpeg can play: ffprobe reads it, finds
// sound and a length above 0, and ffmpeg decodes its first two seconds of
// sound without failing (a file of random bytes named .mp3 probes as MP3 of
// unknown length and fails there). Blocks for a probe and a short decode.
// Errors: a sentence for the log, with what the tools said.
Result<void, std::string> check_playable_audio(const std::filesystem::path& path);

// The same, once per file: the answer of an earlier successful probe of the
// same path and origin is given again at once (no ffprobe run, a tenth of a
// second and more on a busy machine) while the file's size and modification
// time are those it had then. The last `kProbesKept` answers are kept, for
// the whole process; failures are not kept. Safe from any thread.
inline constexpr std::size_t kProbesKept = 64;
Result<MediaInfo, MediaError> probe_media_once(const std::filesystem::path& path,
                                               InputOrigin origin = InputOrigin::Foreign);

// The value of a ratio "a/b" of two positive decimal numbers ("30000/1001"),
// as ffprobe writes frame rates; none for any other text.
std::optional<double> parse_ratio(std::string_view text);

// The stream's frame rate: `avg_frame_rate`, else `r_frame_rate`, when it is
// a ratio (`parse_ratio`).
std::optional<double> parse_frame_rate(const StreamInfo& stream);

// The duration in milliseconds: the container's duration, else the first
// stream's that has one. A duration that is not a number (such as "N/A")
// gives none, without trying further candidates.
std::optional<double> media_duration_ms(const MediaInfo& info);

// The display rotation of a stream as a quarter turn: 0, 90, 180 or 270
// (rotations in between are taken to the nearest quarter).
int display_rotation_degrees(const StreamInfo& stream);

// Reads a whole text as a decimal floating-point number, locale-independently
// ("+" and "-" signs, fraction and exponent allowed; nothing else around it).
std::optional<double> parse_decimal(std::string_view text);

}  // namespace kr::media
