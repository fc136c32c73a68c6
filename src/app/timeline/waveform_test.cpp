#include "app/timeline/waveform.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/app_test_support.hpp"
#include "app/editor/editor_state.hpp"
#include "app/testing/polling.hpp"
#include "app/testing/quiet_editor.hpp"
#include "audio/audio_decoders.hpp"
#include "audio/audio_player.hpp"
#include "audio/peak_pyramid.hpp"
#include "media/audio.hpp"
#include "session/package_test_support.hpp"

namespace kr::app {
namespace {

using project::AudioTrackKind;

// A track of `frames` frames of `channels` channels, every sample `level`
// except a peak of `peak` at the first frame.
audio::DecodedTrack track_of(AudioTrackKind kind, std::size_t frames, float level, float peak = 1,
                             std::uint16_t channels = 2, double boost_db = 0, double start_ms = 0) {
  std::vector<float> samples(frames * std::max<std::uint16_t>(channels, 1), level);
  samples.front() = peak;
  return {media::DecodedAudio{std::make_shared<const std::vector<float>>(std::move(samples)), 48000, channels},
          boost_db, kind, start_ms};
}

// Replaces the player's tracks as a reload does: new list, new revision.
void reload(audio::EditorAudio& audio, std::vector<audio::DecodedTrack> tracks) {
  {
    std::lock_guard lock(audio.player->mutex);
    audio.player->state.tracks = std::move(tracks);
  }
  audio.counters->audio_revision.fetch_add(1);
}

// The peak of the frame at `ms` (and the few around it in its bucket).
std::optional<float> peak_at(const WaveformCache& cache, double ms) { return waveform_peak_over(cache, ms, ms); }

TEST(Waveform, StaysEmptyUntilTheTrackIsDecodedThenFillsOnce) {
  audio::EditorAudio audio;
  WaveformCache cache;
  waveform_peaks(cache, audio, AudioTrackKind::Microphone);
  EXPECT_FALSE(cache.ready());
  EXPECT_FALSE(peak_at(cache, 0));

  const audio::DecodedTrack mic = track_of(AudioTrackKind::Microphone, 480000, 0.25f);
  reload(audio, {mic});
  waveform_peaks(cache, audio, AudioTrackKind::Microphone);
  ASSERT_TRUE(cache.ready());
  ASSERT_EQ(cache.files.size(), 1u);
  EXPECT_EQ(cache.files[0].peaks, mic.audio.peaks()) << "the decoder's own, not a copy";
  EXPECT_EQ(cache.duration_ms, 10000);
  EXPECT_EQ(peak_at(cache, 0), 1.0f);
  EXPECT_EQ(peak_at(cache, 5000), 0.25f);
  EXPECT_EQ(waveform_peak_over(cache, 4000, 6000), 0.25f);
  EXPECT_EQ(waveform_peak_over(cache, 0, 10000), 1.0f);
  EXPECT_EQ(peak_at(cache, 99999), 0.0f) << "past the end";

  // A new revision over the same buffer notes the revision and keeps the peaks.
  audio.counters->audio_revision.fetch_add(1);
  waveform_peaks(cache, audio, AudioTrackKind::Microphone);
  EXPECT_EQ(cache.files[0].peaks, mic.audio.peaks());
  EXPECT_EQ(cache.revision, audio.counters->audio_revision.load());
}

TEST(Waveform, TakesTheTrackOfTheWantedKindAtTimeZeroAtItsLowestBoost) {
  audio::EditorAudio audio;
  reload(audio, {
                    track_of(AudioTrackKind::Microphone, 48000, 0.5f, 0.5f, 2, 6),
                    track_of(AudioTrackKind::Microphone, 48000, 0.2f, 0.2f, 2, 0),
                    track_of(AudioTrackKind::SystemAudio, 24000, 0.1f, 0.1f, 0),
                });
  WaveformCache cache;
  waveform_peaks(cache, audio, AudioTrackKind::Microphone);
  ASSERT_TRUE(cache.ready());
  EXPECT_EQ(peak_at(cache, 0), 0.2f) << "the copy without boost";
  EXPECT_EQ(cache.duration_ms, 1000);

  // The microphone track went: the wanted kind switches and the peaks follow.
  waveform_peaks(cache, audio, AudioTrackKind::SystemAudio);
  EXPECT_EQ(cache.kind, AudioTrackKind::SystemAudio);
  EXPECT_EQ(peak_at(cache, 0), 0.1f);
  EXPECT_EQ(cache.duration_ms, 500) << "0 channels count as one";

  EXPECT_EQ(waveform_track_kind({AudioTrackKind::Microphone, AudioTrackKind::SystemAudio}),
            AudioTrackKind::Microphone);
  EXPECT_EQ(waveform_track_kind({AudioTrackKind::SystemAudio}), AudioTrackKind::SystemAudio);
}

// A paused recording's microphone: a second file from 3 s after a pause,
// decoded at two boosts, and a third from 6 s. The waveform runs to the end
// of the last file, each file's level in its own stretch, silence in the
// pause.
TEST(Waveform, OfAPausedRecordingCoversEveryFileAfterItsPause) {
  audio::EditorAudio audio;
  reload(audio, {
                    track_of(AudioTrackKind::Microphone, 96000, 0.2f, 0.2f, 2, 0, 0),
                    track_of(AudioTrackKind::Microphone, 96000, 0.9f, 0.9f, 2, 6, 3000),
                    track_of(AudioTrackKind::Microphone, 96000, 0.5f, 0.5f, 2, 0, 3000),
                    track_of(AudioTrackKind::Microphone, 48000, 0.7f, 0.7f, 2, 0, 6000),
                });
  WaveformCache cache;
  waveform_peaks(cache, audio, AudioTrackKind::Microphone);
  ASSERT_TRUE(cache.ready());
  EXPECT_EQ(cache.duration_ms, 7000);
  EXPECT_EQ(cache.files.size(), 3u);
  struct Case {
    double from_ms;
    double to_ms;
    float peak;
  };
  for (const Case& c : {Case{500, 500, 0.2f}, Case{2500, 2600, 0.0f}, Case{3500, 3500, 0.5f}, Case{4900, 4950, 0.5f},
                        Case{5500, 5500, 0.0f}, Case{6500, 6500, 0.7f}, Case{6999, 6999, 0.7f},
                        Case{1000, 4000, 0.5f}, Case{0, 7000, 0.7f}}) {
    EXPECT_EQ(waveform_peak_over(cache, c.from_ms, c.to_ms), c.peak) << c.from_ms << ".." << c.to_ms;
  }
  // The same files again: the peaks are kept.
  const auto kept = cache.files;
  audio.counters->audio_revision.fetch_add(1);
  waveform_peaks(cache, audio, AudioTrackKind::Microphone);
  EXPECT_EQ(cache.files[1].peaks, kept[1].peaks);

  // Without a file at time 0 there is no waveform yet.
  reload(audio, {track_of(AudioTrackKind::SystemAudio, 96000, 0.5f, 0.5f, 2, 0, 3000)});
  WaveformCache later;
  waveform_peaks(later, audio, AudioTrackKind::SystemAudio);
  EXPECT_FALSE(later.ready());
}

TEST(Waveform, FollowsTracksSwappedBetweenCallsAndKeepsItsPeaksWhileNoneIsThere) {
  audio::EditorAudio audio;
  reload(audio, {track_of(AudioTrackKind::Microphone, 48000, 0.3f)});
  WaveformCache cache;
  waveform_peaks(cache, audio, AudioTrackKind::Microphone);
  ASSERT_EQ(cache.duration_ms, 1000);

  reload(audio, {track_of(AudioTrackKind::Microphone, 144000, 0.6f, 0.6f)});
  waveform_peaks(cache, audio, AudioTrackKind::Microphone);
  EXPECT_EQ(cache.duration_ms, 3000);
  EXPECT_EQ(peak_at(cache, 0), 0.6f);

  // A reload that has not decoded yet keeps the last waveform and looks again.
  reload(audio, {});
  const std::uint64_t seen = cache.revision;
  waveform_peaks(cache, audio, AudioTrackKind::Microphone);
  EXPECT_EQ(cache.duration_ms, 3000);
  EXPECT_EQ(cache.revision, seen);
  reload(audio, {track_of(AudioTrackKind::Microphone, 48000, 0.9f, 0.9f)});
  waveform_peaks(cache, audio, AudioTrackKind::Microphone);
  EXPECT_EQ(cache.duration_ms, 1000);
  EXPECT_EQ(peak_at(cache, 0), 0.9f);
}

// The package's cached waveform shows while the file decodes; the decoded
// file's own peaks then take its place.
TEST(Waveform, ShowsThePackagesCachedWaveformUntilTheFileIsDecoded) {
  audio::EditorAudio audio;
  const audio::DecodedTrack earlier = track_of(AudioTrackKind::Microphone, 96000, 0.4f, 0.4f);
  {
    std::lock_guard lock(audio.player->mutex);
    audio.player->state.cached_peaks = {{AudioTrackKind::Microphone, 0, 2000, earlier.audio.peaks()},
                                        {AudioTrackKind::SystemAudio, 0, 5000, earlier.audio.peaks()}};
  }
  audio.counters->audio_revision.fetch_add(1);
  WaveformCache cache;
  waveform_peaks(cache, audio, AudioTrackKind::Microphone);
  ASSERT_TRUE(cache.ready());
  EXPECT_EQ(cache.files[0].peaks, earlier.audio.peaks());
  EXPECT_EQ(cache.duration_ms, 2000);
  EXPECT_EQ(peak_at(cache, 1000), 0.4f);

  const audio::DecodedTrack decoded = track_of(AudioTrackKind::Microphone, 96000, 0.3f, 0.3f);
  {
    std::lock_guard lock(audio.player->mutex);
    audio.player->state.tracks = {decoded};
  }
  audio.counters->audio_revision.fetch_add(1);
  waveform_peaks(cache, audio, AudioTrackKind::Microphone);
  EXPECT_EQ(cache.files[0].peaks, decoded.audio.peaks());
  EXPECT_EQ(peak_at(cache, 1000), 0.3f);
}

TEST(Waveform, OfALongTrackNeverKeepsTheMixerWaiting) {
  audio::EditorAudio audio;
  // Ten minutes of 48 kHz stereo.
  reload(audio, {track_of(AudioTrackKind::Microphone, 48000 * 600, 0.1f)});
  std::atomic<bool> done{false};
  std::atomic<int> probes{0};
  std::chrono::steady_clock::duration longest{};
  std::thread probe([&] {
    while (!done.load()) {
      const auto asked = std::chrono::steady_clock::now();
      { std::lock_guard lock(audio.player->mutex); }
      longest = std::max(longest, std::chrono::steady_clock::now() - asked);
      probes.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  WaveformCache cache;
  while (probes.load() == 0) std::this_thread::yield();
  waveform_peaks(cache, audio, AudioTrackKind::Microphone);
  done = true;
  probe.join();
  ASSERT_TRUE(cache.ready());
  EXPECT_EQ(cache.duration_ms, 600000);
  EXPECT_LE(longest, std::chrono::milliseconds(1));
}

TEST(Waveform, OfAnOpenedRecordingIsThePeaksOfItsDecodedMicrophoneFile) {
  session::testing::SessionFolder folder;
  EditorStatePtr editor = testing::open_quiet_editor(
      testing::open_package_session(session::testing::write_package(folder / "Wave.kestrova", testing::small_recording())));
  audio::EditorAudio& audio = editor->audio;
  ASSERT_TRUE(testing::poll_while(
      [&] {
        if (audio::audio_decodes_pending(audio)) return true;
        std::lock_guard lock(audio.player->mutex);
        return audio.player->state.tracks.empty();
      },
      std::chrono::seconds(30)));
  WaveformCache cache;
  waveform_peaks(cache, audio, AudioTrackKind::Microphone);
  ASSERT_TRUE(cache.ready());

  const auto jobs = audio::plan_track_jobs(audio::audio_project_view(editor->session));
  ASSERT_FALSE(jobs.empty());
  ASSERT_EQ(jobs.front().kind, AudioTrackKind::Microphone);
  auto decoded = media::decode_audio(jobs.front().path, audio::kPlaybackRate, audio::kPlaybackChannels,
                                     jobs.front().filter);
  ASSERT_TRUE(decoded) << decoded.error().display();
  const audio::TrackSamples direct(*decoded);
  const audio::PeakPyramid& shown = *cache.files.front().peaks;
  ASSERT_EQ(shown.level_count(), direct.peaks()->level_count());
  for (std::size_t level = 0; level < shown.level_count(); ++level)
    EXPECT_TRUE(std::ranges::equal(shown.level(level), direct.peaks()->level(level))) << level;
  EXPECT_NEAR(cache.duration_ms, 1000, 50);
  EXPECT_GT(waveform_peak_over(cache, 0, cache.duration_ms).value_or(0), 0.1f) << "the recorded tone";
}

}  // namespace
}  // namespace kr::app
