#pragma once
// The audio part of an export's encoder command: each sound read as an
// input of its own, trimmed, filtered, resampled, sped up or slowed down,
// turned up or down and delayed, then summed into one stereo track.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/ffmpeg.hpp"

namespace kr::media {

// One sound of the export.
struct AudioInput {
  std::filesystem::path path;     // the audio or video file to read
  std::optional<double> start_ms;  // where reading starts in the file
  std::optional<double> end_ms;    // where reading stops in the file
  bool looping = false;            // the file repeats endlessly
  // An ffmpeg audio filter chain applied first (voice filters, fades).
  std::optional<std::string> filter;
  double volume = 1;    // gain factor
  double delay_ms = 0;  // output time where the sound starts
  double speed = 1;     // tempo factor; below 0.01 counts as 0.01
  // Where the file comes from: a playlist of the program's own recording
  // may name segments of any extension (see `input_file_options`).
  InputOrigin origin = InputOrigin::Foreign;

  friend bool operator==(const AudioInput&, const AudioInput&) = default;
};

// The codec of the mixed track.
enum class AudioCodec { Aac, Opus };

// Speeds beyond which the tempo text is not taken further: one atempo filter
// accepts 0.5 to 100, and a speed is split into a chain of such filters.
inline constexpr double kMinAudioSpeed = 0.01;
inline constexpr double kMaxAudioSpeed = 10000.0;

// The atempo chain for `speed` (comma-separated, empty at speed 1): halves
// ("atempo=0.5") while below 0.5, hundreds ("atempo=100") while above 100,
// then the rest with four decimals. 0.3 gives "atempo=0.5,atempo=0.6000";
// 250 gives "atempo=100,atempo=2.5000". Not-a-number counts as the slowest.
std::string tempo_filter_text(double speed);

// The input arguments of every sound, in order: "-stream_loop -1" when
// looping, "-ss" and "-to" for the trim, the options that hold ffmpeg to
// local files, then "-i" and the path. The k-th sound becomes ffmpeg input
// k + 1 (input 0 is the video).
std::vector<std::string> audio_input_args(std::span<const AudioInput> inputs);

// The filter graph that mixes the inputs into the label "[aout]": a chain per
// input ("[k+1:a]" filter, aresample, stereo, tempo, volume, adelay, "[ak]")
// and one amix that sums them without scaling them down.
std::string audio_filter_graph(std::span<const AudioInput> inputs, std::uint32_t sample_rate);

// The mix and audio codec arguments: the graph, the maps of video 0 and the
// mix, "-map_chapters" with the chapter input's index when there is one, and
// AAC at 192k or Opus at 160k. Empty when there is no input.
std::vector<std::string> audio_mix_args(std::span<const AudioInput> inputs, std::uint32_t sample_rate,
                                        AudioCodec codec, std::optional<std::size_t> chapter_input);

}  // namespace kr::media
