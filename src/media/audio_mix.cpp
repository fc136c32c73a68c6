#include "media/audio_mix.hpp"

#include <algorithm>
#include <cmath>

#include "media/numbers.hpp"

namespace kr::media {

std::string tempo_filter_text(double speed) {
  double s = std::isnan(speed) ? kMinAudioSpeed : std::clamp(speed, kMinAudioSpeed, kMaxAudioSpeed);
  std::string out;
  auto add = [&](std::string_view filter) {
    if (!out.empty()) out += ',';
    out += filter;
  };
  while (s < 0.5) {
    add("atempo=0.5");
    s *= 2;
  }
  while (s > 100) {
    add("atempo=100");
    s /= 100;
  }
  if (std::fabs(s - 1) > 0.000001) add("atempo=" + decimal_text(s, 4));
  return out;
}

std::vector<std::string> audio_input_args(std::span<const AudioInput> inputs) {
  std::vector<std::string> args;
  for (const AudioInput& input : inputs) {
    if (input.looping) args.insert(args.end(), {"-stream_loop", "-1"});
    if (input.start_ms) args.insert(args.end(), {"-ss", seconds_text(*input.start_ms)});
    if (input.end_ms) args.insert(args.end(), {"-to", seconds_text(*input.end_ms)});
    for (std::string& option : input_file_options(input.path, input.origin)) args.push_back(std::move(option));
    args.insert(args.end(), {"-i", input.path.string()});
  }
  return args;
}

std::string audio_filter_graph(std::span<const AudioInput> inputs, std::uint32_t sample_rate) {
  std::string graph;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const AudioInput& input = inputs[k];
    graph += "[" + std::to_string(k + 1) + ":a]";
    if (input.filter) graph += *input.filter + ",";
    graph += "aresample=" + std::to_string(sample_rate);
    graph += ",aformat=channel_layouts=stereo,";
    if (const std::string tempo = tempo_filter_text(input.speed); !tempo.empty()) graph += tempo + ",";
    graph += "volume=" + decimal_text(input.volume, 4);
    // NaN and negative delays start the sound at once.
    const double delay = input.delay_ms > 0 ? input.delay_ms : 0.0;
    const std::string d = std::to_string(round_to_int64(delay));
    graph += ",adelay=" + d + "|" + d;
    graph += "[a" + std::to_string(k) + "];";
  }
  for (std::size_t k = 0; k < inputs.size(); ++k) graph += "[a" + std::to_string(k) + "]";
  graph += "amix=inputs=" + std::to_string(inputs.size()) + ":normalize=0:dropout_transition=0[aout]";
  return graph;
}

std::vector<std::string> audio_mix_args(std::span<const AudioInput> inputs, std::uint32_t sample_rate,
                                        AudioCodec codec, std::optional<std::size_t> chapter_input) {
  if (inputs.empty()) return {};
  std::vector<std::string> args = {"-filter_complex", audio_filter_graph(inputs, sample_rate),
                                   "-map", "0:v", "-map", "[aout]"};
  if (chapter_input) args.insert(args.end(), {"-map_chapters", std::to_string(*chapter_input)});
  if (codec == AudioCodec::Opus) args.insert(args.end(), {"-c:a", "libopus", "-b:a", "160k"});
  else args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
  return args;
}

}  // namespace kr::media
