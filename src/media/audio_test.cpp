#include "media/audio.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "media/media_test_support.hpp"

namespace kr::media {
namespace {

namespace fs = std::filesystem;
using testing_support::make_media;
using testing_support::ScopedEnv;
using kr::test::TempFolder;
using testing_support::write_script;
using Args = std::vector<std::string>;

TEST(AudioCommand, GoldenCommandLines) {
  platform::Command base("ffmpeg");
  EXPECT_EQ(audio_command(base, "/v/take.wav", 48000, 2, std::nullopt, InputOrigin::Foreign).args,
            (Args{"-protocol_whitelist", "file", "-i", "/v/take.wav", "-vn", "-sn", "-dn", "-f", "f32le", "-acodec",
                  "pcm_f32le", "-ar", "48000", "-ac", "2", "-"}));
  EXPECT_EQ(audio_command(base, "/r/mic.m3u8", 16000, 1, "highpass=f=80", InputOrigin::OwnRecording).args,
            (Args{"-protocol_whitelist", "file", "-allowed_extensions", "ALL", "-i", "/r/mic.m3u8", "-vn", "-sn",
                  "-dn", "-af", "highpass=f=80", "-f", "f32le", "-acodec", "pcm_f32le", "-ar", "16000", "-ac", "1",
                  "-"}));
}

TEST(VoiceEnhanceFilter, PresetsAndBoost) {
  const std::string boost_tail =
      "dB,acompressor=threshold=-10dB:ratio=4:knee=6:attack=5:release=150,"
      "alimiter=limit=0.89:attack=5:release=100:level=disabled";
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* preset;
    double boost;
    std::optional<std::string> filter;
  };
  const Case cases[] = {
      {"podcast", 0, std::string(kPodcastChain)},
      {"other", 6, "volume=6.0" + boost_tail},
      {"noise-reduction", 2.5, std::string(kNoiseReductionChain) + ",volume=2.5" + boost_tail},
      {"podcast", 3, std::string(kPodcastChain) + ",volume=3.0" + boost_tail},
      {"podcast", -2, std::string(kPodcastChain)},
      {"podcast", inf, std::string(kPodcastChain)},
      {"podcast", std::nan(""), std::string(kPodcastChain)},
      {"Podcast", 0, std::nullopt},
      {"", 0, std::nullopt},
      {"", 0.04, "volume=0.0" + boost_tail},
  };
  for (const Case& c : cases) EXPECT_EQ(voice_enhance_filter(c.preset, c.boost), c.filter) << c.preset << c.boost;
  EXPECT_TRUE(kPodcastChain.starts_with(kNoiseReductionChain));
}

DecodedAudio audio_of(std::vector<float> samples, std::uint16_t channels) {
  return {std::make_shared<const std::vector<float>>(std::move(samples)), 48000, channels};
}

TEST(AudioPeaks, BucketsOverFrames) {
  // Stereo, 48000 frames, 2000 buckets: 24 frames (48 samples) a bucket.
  std::vector<float> stereo(96000, 0.0f);
  stereo[47] = -0.9f;  // the last sample of bucket 0
  stereo[48] = 0.5f;   // the first of bucket 1
  stereo[95999] = 0.25f;
  auto peaks = audio_peaks(audio_of(stereo, 2), 2000);
  ASSERT_EQ(peaks.size(), 2000u);
  EXPECT_FLOAT_EQ(peaks[0], 0.9f);
  EXPECT_FLOAT_EQ(peaks[1], 0.5f);
  EXPECT_FLOAT_EQ(peaks[2], 0.0f);
  EXPECT_FLOAT_EQ(peaks[1999], 0.25f);

  // Fewer frames than buckets: one frame each, the rest 0.
  auto few = audio_peaks(audio_of(std::vector<float>(1000, -0.5f), 1), 2000);
  ASSERT_EQ(few.size(), 2000u);
  EXPECT_FLOAT_EQ(few[999], 0.5f);
  EXPECT_FLOAT_EQ(few[1000], 0.0f);
  EXPECT_FLOAT_EQ(few[1999], 0.0f);

  EXPECT_EQ(audio_peaks(audio_of({}, 2), 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(audio_peaks(DecodedAudio{}, 2), (std::vector<float>{0, 0}));
  EXPECT_TRUE(audio_peaks(audio_of({1, 2}, 1), 0).empty());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(audio_peaks(audio_of({nan, -0.3f, nan, 0.1f}, 0), 2), (std::vector<float>{0.3f, 0.1f}));
  // A trailing partial frame is not counted, but no sample past the end is read.
  EXPECT_EQ(audio_peaks(audio_of({0.1f, 0.2f, 0.9f}, 2), 1), (std::vector<float>{0.2f}));
}

class RealAudio : public ::testing::Test {
 protected:
  ScopedEnv no_override_{"KR_FFMPEG", std::nullopt};
  TempFolder dir_;
};

TEST_F(RealAudio, DecodesASineAndEveryVoiceFilterRuns) {
  const fs::path sine = dir_ / "sine.wav";
  // A stereo 440 Hz sine of amplitude 0.5, resampled while decoding.
  make_media({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t):s=44100:d=1", sine.c_str()});
  auto audio = decode_audio(sine, 48000, 2, std::nullopt);
  ASSERT_TRUE(audio) << audio.error().display();
  EXPECT_EQ(audio->sample_rate, 48000u);
  EXPECT_EQ(audio->channels, 2u);
  EXPECT_EQ(audio->samples->size(), 48000u * 2);
  for (float peak : audio_peaks(*audio, 100)) EXPECT_NEAR(peak, 0.5, 0.01);

  for (auto [preset, boost] : {std::pair{"podcast", 0.0}, {"noise-reduction", 0.0}, {"", 6.0}, {"podcast", 2.5}}) {
    auto filter = voice_enhance_filter(preset, boost);
    ASSERT_TRUE(filter);
    auto filtered = decode_audio(sine, 24000, 1, filter);
    ASSERT_TRUE(filtered) << *filter << ": " << filtered.error().display();
    EXPECT_NEAR(double(filtered->samples->size()), 24000, 2400) << *filter;
  }
}

// Loud noise through each voice chain peaks at the chain's limiter.
TEST_F(RealAudio, VoiceChainsPeakAtTheirLimit) {
  const fs::path noise = dir_ / "noise.wav";
  make_media({"-f", "lavfi", "-i", "anoisesrc=a=0.9:c=white:d=2:r=48000", noise.c_str()});
  for (auto [preset, boost] : {std::pair{"podcast", 0.0}, {"", 6.0}, {"podcast", 2.5}}) {
    auto filter = voice_enhance_filter(preset, boost);
    ASSERT_TRUE(filter);
    auto limited = decode_audio(noise, 48000, 1, filter);
    ASSERT_TRUE(limited) << *filter << ": " << limited.error().display();
    EXPECT_LE(audio_peaks(*limited, 1).at(0), 0.895f) << *filter;
  }
}

TEST_F(RealAudio, Failures) {
  struct Case {
    const char* name;
    fs::path input;
    std::optional<std::string> filter;
  };
  const fs::path picture = dir_ / "picture.mp4";
  make_media({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=0.3", picture.c_str()});
  const fs::path sine = dir_ / "sine.wav";
  make_media({"-f", "lavfi", "-i", "sine=duration=0.2", sine.c_str()});
  for (const Case& c : {Case{"missing file", dir_ / "missing.wav", std::nullopt},
                        Case{"no audio stream", picture, std::nullopt},
                        Case{"bad filter", sine, "nosuchfilter=1"}}) {
    auto audio = decode_audio(c.input, 48000, 2, c.filter);
    ASSERT_FALSE(audio) << c.name;
    EXPECT_EQ(audio.error().kind, MediaError::Kind::FfmpegFailed) << c.name;
    EXPECT_EQ(audio.error().status, "exit code: 1") << c.name;
    EXPECT_FALSE(audio.error().stderr_text.empty()) << c.name;
  }
  EXPECT_EQ(decode_audio(dir_.path(), 48000, 2, std::nullopt).error().kind, MediaError::Kind::Probe);
}

TEST(FakeAudioDecoder, OutputBytesAndSilentFailure) {
  TempFolder dir;
  const fs::path input = dir / "take.wav";
  std::ofstream(input) << "x";
  {
    // 1.0f and 2.0f little-endian, then two stray bytes.
    ScopedEnv fake("KR_FFMPEG", write_script(dir / "ffmpeg", "printf '\\000\\000\\200\\077\\000\\000\\000\\100\\001\\002'\n").string());
    auto audio = decode_audio(input, 16000, 1, std::nullopt);
    ASSERT_TRUE(audio) << audio.error().display();
    EXPECT_EQ(*audio->samples, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(audio->sample_rate, 16000u);
  }
  {
    ScopedEnv fake("KR_FFMPEG", write_script(dir / "ffmpeg2", "head -c 4000 /dev/zero\nexit 2\n").string());
    auto audio = decode_audio(input, 16000, 1, std::nullopt);
    ASSERT_FALSE(audio);
    EXPECT_EQ(audio.error().display(), "ffmpeg failed (exit code: 2): ");
  }
}

}  // namespace
}  // namespace kr::media
