#include "media/audio_mix.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace kr::media {
namespace {

using Args = std::vector<std::string>;
const double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(AudioMix, TempoChains) {
  struct Case {
    double speed;
    const char* text;
  };
  const Case cases[] = {
      {1, ""},
      {1.0000005, ""},
      {1.5, "atempo=1.5000"},
      {0.3, "atempo=0.5,atempo=0.6000"},
      {0.25, "atempo=0.5,atempo=0.5000"},
      {0.5, "atempo=0.5000"},
      {0.01, "atempo=0.5,atempo=0.5,atempo=0.5,atempo=0.5,atempo=0.5,atempo=0.5,atempo=0.6400"},
      {0.001, "atempo=0.5,atempo=0.5,atempo=0.5,atempo=0.5,atempo=0.5,atempo=0.5,atempo=0.6400"},
      {kNan, "atempo=0.5,atempo=0.5,atempo=0.5,atempo=0.5,atempo=0.5,atempo=0.5,atempo=0.6400"},
      {3, "atempo=3.0000"},
      {100, "atempo=100.0000"},
      {250, "atempo=100,atempo=2.5000"},
      {10000, "atempo=100,atempo=100.0000"},
      {std::numeric_limits<double>::infinity(), "atempo=100,atempo=100.0000"},
  };
  for (const Case& c : cases) EXPECT_EQ(tempo_filter_text(c.speed), c.text) << c.speed;
}

TEST(AudioMix, FilterGraphOfOneAndTwoInputs) {
  AudioInput plain{.path = "/media/a.wav"};
  const AudioInput one[] = {plain};
  EXPECT_EQ(audio_filter_graph(one, 48000),
            "[1:a]aresample=48000,aformat=channel_layouts=stereo,volume=1.0000,adelay=0|0[a0];"
            "[a0]amix=inputs=1:normalize=0:dropout_transition=0[aout]");
  EXPECT_EQ(audio_input_args(one), (Args{"-protocol_whitelist", "file", "-i", "/media/a.wav"}));

  const AudioInput two[] = {plain, {.path = "/media/b.m4a",
                                    .filter = "afade=t=in:d=1",
                                    .volume = 0.8,
                                    .delay_ms = 1234.5,
                                    .speed = 1.5}};
  EXPECT_EQ(audio_filter_graph(two, 44100),
            "[1:a]aresample=44100,aformat=channel_layouts=stereo,volume=1.0000,adelay=0|0[a0];"
            "[2:a]afade=t=in:d=1,aresample=44100,aformat=channel_layouts=stereo,atempo=1.5000,"
            "volume=0.8000,adelay=1235|1235[a1];"
            "[a0][a1]amix=inputs=2:normalize=0:dropout_transition=0[aout]");
}

TEST(AudioMix, DelaysThatAreNotPositiveStartAtOnce) {
  for (double delay : {-20.0, kNan, 0.4}) {
    const AudioInput input[] = {{.path = "/a.wav", .delay_ms = delay}};
    EXPECT_NE(audio_filter_graph(input, 48000).find(",adelay=0|0[a0];"), std::string::npos) << delay;
  }
}

TEST(AudioMix, InputArgumentsTrimAndLoopBeforeTheirInput) {
  const AudioInput inputs[] = {
      {.path = "/music.mp3", .start_ms = 1500, .end_ms = 61500, .looping = true},
      {.path = "/rec/mic.m3u8", .end_ms = 2000.25, .origin = InputOrigin::OwnRecording},
  };
  EXPECT_EQ(audio_input_args(inputs),
            (Args{"-stream_loop", "-1", "-ss", "1.500", "-to", "61.500", "-protocol_whitelist", "file", "-i",
                  "/music.mp3", "-to", "2.000", "-protocol_whitelist", "file", "-allowed_extensions", "ALL", "-i",
                  "/rec/mic.m3u8"}));
}

TEST(AudioMix, MixAndCodecArguments) {
  const AudioInput inputs[] = {{.path = "/a.wav"}};
  const std::string graph = audio_filter_graph(inputs, 48000);
  EXPECT_EQ(audio_mix_args(inputs, 48000, AudioCodec::Aac, std::nullopt),
            (Args{"-filter_complex", graph, "-map", "0:v", "-map", "[aout]", "-c:a", "aac", "-b:a", "192k"}));
  EXPECT_EQ(audio_mix_args(inputs, 48000, AudioCodec::Opus, 2),
            (Args{"-filter_complex", graph, "-map", "0:v", "-map", "[aout]", "-map_chapters", "2", "-c:a",
                  "libopus", "-b:a", "160k"}));
  EXPECT_TRUE(audio_mix_args({}, 48000, AudioCodec::Aac, 1).empty());
}

}  // namespace
}  // namespace kr::media
