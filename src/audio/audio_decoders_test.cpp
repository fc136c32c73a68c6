#include "audio/audio_decoders.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "audio/peak_pyramid.hpp"
#include "core/testing/temp_folder.hpp"
#include "project/timeline/scene_lists.hpp"
#include "audio/audio_test_support.hpp"

namespace kr::audio {
namespace {

using namespace testing;

void touch(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

std::vector<std::string> call_names(const FakeDecoder& decoder) {
  std::vector<std::string> names;
  for (const auto& call : decoder.calls()) names.push_back(call.path.filename().string());
  return names;
}

struct DecoderTest : ::testing::Test {
  kr::test::TempFolder folder;
  ProjectFixture fixture{project_of(60'000), {}, folder.path(), {}, {}};
  FakeDecoder decoder;
  EditorAudio audio;

  void SetUp() override { audio.decode = decoder.function(); }
  AudioPlayer& player() { return audio.player->state; }
};

TEST_F(DecoderTest, MusicFilesAreDecodedOncePerName) {
  fixture.project.config.audio.backgroundAudioFileName = "bed.mp3";
  touch(folder / "assets/bed.mp3");
  touch(folder / "assets/song.mp3");
  project::write_scene_music_clips(
      fixture.project.scenes[0],
      std::vector{music_clip("a", 0, 1000, "song.mp3"), music_clip("b", 2000, 1000, "song.mp3"),
                  music_clip("c", 4000, 1000), music_clip("d", 6000, 1000, "gone.mp3")});
  audio_sync_with_project(audio, fixture.view());
  ASSERT_TRUE(wait_for_decodes(audio));
  EXPECT_EQ(call_names(decoder), (std::vector<std::string>{"bed.mp3", "song.mp3"}));
  EXPECT_TRUE(player().music_cache.contains("bed.mp3"));
  EXPECT_TRUE(player().music_cache.contains("song.mp3"));
  EXPECT_EQ(audio.counters->audio_revision.load(), 1u);

  // Cached names are not decoded again; a name without a file is retried.
  audio_sync_with_project(audio, fixture.view());
  EXPECT_EQ(audio.counters->pending_decodes.load(), 0u);
  EXPECT_EQ(decoder.calls().size(), 2u);
}

TEST_F(DecoderTest, VoiceOversAreDecodedOncePerKeyWithThePresetAndBoost) {
  fixture.project.config.audio.microphoneAudioPreset = "noise-reduction";
  touch(folder / "voiceovers/a.wav");
  touch(folder / "voiceovers/broken.wav");
  auto disabled = take("d", "a.wav", 9000, 1000, 6);
  disabled.isDisabled = true;
  fixture.project.scenes[0].voiceOvers = {take("1", "a.wav", 0, 1000), take("2", "a.wav", 2000, 1000, 6), disabled,
                                          take("3", "broken.wav", 4000, 1000), take("4", "missing.wav", 6000, 1000)};
  audio_sync_with_project(audio, fixture.view());
  ASSERT_TRUE(wait_for_decodes(audio));
  const auto calls = decoder.calls();
  ASSERT_EQ(calls.size(), 3u);  // a.wav twice, broken.wav; the missing take is passed over
  EXPECT_EQ(calls[0].filter, std::optional<std::string>(std::string(media::kNoiseReductionChain)));
  EXPECT_EQ(calls[1].filter, media::voice_enhance_filter("noise-reduction", 6));
  EXPECT_EQ(std::vector<std::string>(
                {player().voice_over_cache.begin()->first, std::next(player().voice_over_cache.begin())->first}),
            (std::vector<std::string>{"a.wav", "a.wav@6.0dB"}));
  EXPECT_EQ(player().voice_over_cache.size(), 2u);  // the broken file stays out
  EXPECT_EQ(audio_clip_duration_ms(player(), "missing.wav"), std::nullopt);
  EXPECT_EQ(audio_clip_duration_ms(player(), "a.wav"), 10.0);

  // A new preset empties the cache and decodes every take again.
  fixture.project.config.audio.microphoneAudioPreset = "podcast";
  audio_decode_voice_overs(audio, fixture.view());
  EXPECT_TRUE(player().voice_over_cache.empty());
  ASSERT_TRUE(wait_for_decodes(audio));
  EXPECT_EQ(decoder.calls().size(), 6u);
  EXPECT_EQ(decoder.calls()[3].filter, std::optional<std::string>(std::string(media::kPodcastChain)));
}

TEST_F(DecoderTest, ADecodeOfAReplacedPresetIsDropped) {
  touch(folder / "voiceovers/a.wav");
  fixture.project.scenes[0].voiceOvers = {take("1", "a.wav", 0, 1000)};
  decoder.hold();
  audio_decode_voice_overs(audio, fixture.view());  // "voice": no filter, value 0.25
  ASSERT_TRUE(decoder.wait_for_waiting(1));
  fixture.project.config.audio.microphoneAudioPreset = "podcast";
  audio_decode_voice_overs(audio, fixture.view());  // a filter, value 0.5
  ASSERT_TRUE(decoder.wait_for_waiting(2));
  decoder.release();
  ASSERT_TRUE(wait_for_decodes(audio));
  ASSERT_TRUE(player().voice_over_cache.contains("a.wav"));
  EXPECT_EQ((*player().voice_over_cache["a.wav"].samples)[0], 0.5f);
  EXPECT_EQ(player().voice_over_preset, "podcast");
}

TEST(TrackBoostLevels, LevelsWithinAHundredthOfADecibelAreOne) {
  auto clips_of = [](std::vector<double> boosts) {
    std::vector<engine::AudioClipPlacement> clips;
    for (double boost : boosts) {
      engine::AudioClipPlacement clip;
      clip.boost_db = boost;
      clips.push_back(clip);
    }
    engine::AudioClipPlacement other;
    other.track = AudioTrackKind::SystemAudio;
    other.boost_db = 12;
    clips.push_back(other);
    return clips;
  };
  EXPECT_EQ(track_boost_levels(clips_of({0, 3, 3.02}), AudioTrackKind::Microphone), (std::vector<double>{0, 3}));
  EXPECT_EQ(track_boost_levels(clips_of({3, 6}), AudioTrackKind::Microphone), (std::vector<double>{0, 3, 6}));
  EXPECT_EQ(track_boost_levels(clips_of({}), AudioTrackKind::SystemAudio), (std::vector<double>{0, 12}));
}

TEST_F(DecoderTest, TrackJobsTakeTheirKindsPresetAndBoosts) {
  fixture.project.config.audio.microphoneAudioPreset = "podcast";
  project::AudioClip system = mic_clip("s", 0, 1000, 6);
  system.track = AudioTrackKind::SystemAudio;
  project::write_scene_audio_clips(fixture.project.scenes[0], std::vector{mic_clip("m", 0, 1000, 0), system});
  fixture.microphone_files = {folder / "mic-1.m4a", folder / "mic-2.m4a"};
  fixture.system_audio_files = {folder / "sys.m4a"};
  const auto jobs = plan_track_jobs(fixture.view());
  ASSERT_EQ(jobs.size(), 4u);
  EXPECT_EQ(jobs[0].path.filename(), "mic-1.m4a");
  EXPECT_EQ(jobs[0].filter, std::optional<std::string>(std::string(media::kPodcastChain)));
  EXPECT_EQ(jobs[1].path.filename(), "mic-2.m4a");
  EXPECT_EQ(jobs[2].kind, AudioTrackKind::SystemAudio);
  EXPECT_EQ(jobs[2].filter, std::nullopt);  // system sound, boost 0: no filter
  EXPECT_EQ(jobs[3].boost_db, 6);
  EXPECT_EQ(jobs[3].filter, media::voice_enhance_filter("voice", 6));  // the gain stage alone
}

TEST_F(DecoderTest, OnlyTheLatestReloadInstallsItsTracks) {
  touch(folder / "mic.m4a");
  fixture.microphone_files = {folder / "mic.m4a"};
  decoder.hold();
  audio_decode_clips(audio, fixture.view());
  ASSERT_TRUE(decoder.wait_for_waiting(1));
  fixture.microphone_files = {folder / "mic.m4a", folder / "broken.m4a", folder / "mic.m4a"};
  audio_decode_clips(audio, fixture.view());
  ASSERT_TRUE(decoder.wait_for_waiting(2));
  EXPECT_EQ(audio.counters->pending_decodes.load(), 2u);
  EXPECT_TRUE(audio_decodes_pending(audio));
  decoder.release();
  ASSERT_TRUE(wait_for_decodes(audio));
  EXPECT_EQ(player().tracks.size(), 2u);  // the second reload's: the broken file left out
  EXPECT_EQ(audio.counters->track_generation.load(), 2u);
  EXPECT_EQ(audio.counters->audio_revision.load(), 3u);  // two reloads, one installed result

  // A recording without audio files empties the tracks.
  fixture.microphone_files.clear();
  audio_decode_clips(audio, fixture.view());
  ASSERT_TRUE(wait_for_decodes(audio));
  EXPECT_TRUE(player().tracks.empty());
}

// The microphone file's waveform goes into the package's cache as it is
// decoded; the next reload shows it from there before decoding, and makes
// it again when the file changed or the cache file was torn.
TEST_F(DecoderTest, AFileWaveformIsKeptInThePackageAndShownFromThereWhileItDecodes) {
  const auto mic = folder / "recording" / "mic.m4a";
  touch(mic);
  fixture.microphone_files = {mic};
  const TrackJob job = plan_track_jobs(fixture.view()).front();
  ASSERT_FALSE(job.peaks_cache.empty());
  const auto cache_file = folder / "cache" / job.peaks_cache;
  const auto cached = [&]() -> std::optional<PeakPyramid> {
    std::ifstream in(cache_file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return parse_peak_cache(bytes, *peak_source_of(mic, track_decoding(job)));
  };
  // Reloads with the decoder held, and returns what the player shows from
  // the cache meanwhile.
  const auto reload = [&] {
    decoder.hold();
    audio_decode_clips(audio, fixture.view());
    EXPECT_TRUE(decoder.wait_for_waiting(1));
    std::vector<CachedTrackPeaks> shown;
    {
      std::lock_guard lock(audio.player->mutex);
      shown = player().cached_peaks;
    }
    decoder.release();
    EXPECT_TRUE(wait_for_decodes(audio));
    return shown;
  };

  EXPECT_TRUE(reload().empty()) << "nothing cached yet";
  ASSERT_TRUE(cached()) << "written as it was decoded";
  EXPECT_EQ(cached()->frames(), decoder.frames);
  const auto shown = reload();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, AudioTrackKind::Microphone);
  EXPECT_EQ(shown[0].peaks->frames(), decoder.frames);

  struct Case {
    const char* what;
    std::function<void()> change;
  };
  for (const Case& c : {Case{"a file that changed", [&] { std::ofstream(mic) << "longer"; }},
                        Case{"a torn cache", [&] { std::filesystem::resize_file(cache_file, 100); }}}) {
    decoder.frames += 256;
    c.change();
    EXPECT_TRUE(reload().empty()) << c.what;
    ASSERT_TRUE(cached()) << c.what << " is made again";
    EXPECT_EQ(cached()->frames(), decoder.frames) << c.what;
  }
}

}  // namespace
}  // namespace kr::audio
