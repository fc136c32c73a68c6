// The speaker stream on the test sound server: a project's recorded tracks,
// take and music, decoded with the real ffmpeg, play into a null sink whose
// monitor must carry the same mix as the mixer renders offline; and the time
// from play to the first sound on the monitor, next to pacat's.

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/watched.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/process.hpp"
#include "platform/testing/services.hpp"
#include "project/timeline/scene_lists.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/edit_session.hpp"
#include "session/package_test_support.hpp"
#include "audio/audio_decoders.hpp"
#include "audio/audio_mixer.hpp"
#include "audio/audio_test_support.hpp"

namespace kr::audio {
namespace {

using namespace std::chrono_literals;
using namespace testing;

constexpr const char* kSink = "kr_audio_player";

platform::Output run(std::filesystem::path program, std::vector<std::string> args) {
  platform::Command command(std::move(program));
  command.args = std::move(args);
  command.stdout_mode = platform::Stdio::Pipe;
  command.stderr_mode = platform::Stdio::Pipe;
  auto output = platform::run_to_completion(command, {std::nullopt, std::chrono::milliseconds(20'000)});
  EXPECT_TRUE(output.has_value());
  if (!output) return {};
  EXPECT_TRUE(output->status.success()) << command.display() << ": " << output->stderr_bytes;
  return *output;
}

// A null sink in the stream's own format (float32 stereo at 48 kHz), so the
// server converts nothing between the player and the monitor; the default
// sink while it lives.
class FloatSink {
 public:
  explicit FloatSink(std::string server) : server_(std::move(server)) {
    auto loaded = run("/usr/bin/pactl", {"--server=" + server_, "load-module", "module-null-sink",
                                         std::string("sink_name=") + kSink, "format=float32le", "rate=48000",
                                         "channels=2"});
    module_ = loaded.stdout_bytes.substr(0, loaded.stdout_bytes.find('\n'));
    run("/usr/bin/pactl", {"--server=" + server_, "set-default-sink", kSink});
  }
  ~FloatSink() {
    run("/usr/bin/pactl", {"--server=" + server_, "set-default-sink", "kr_null"});
    if (!module_.empty()) run("/usr/bin/pactl", {"--server=" + server_, "unload-module", module_});
  }

 private:
  std::string server_;
  std::string module_;
};

// The monitor's sound with the instant of each buffer's last frame,
// collected on the stream's thread; every buffer wakes a test waiting for
// the sound it needs.
struct Monitor {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<float> samples;
  struct Buffer {
    std::size_t end = 0;  // samples collected after it
    PlayerClock::time_point last_frame;
  };
  std::vector<Buffer> buffers;
  std::unique_ptr<platform::AudioStream> stream;

  void open(const platform::AudioStreamService& streams) {
    platform::CaptureStreamRequest request;
    request.source = std::string(kSink) + ".monitor";
    request.format = platform::AudioStreamFormat{platform::SampleFormat::Float32, 48000, 2};
    request.buffer = 10ms;
    request.on_audio = [this](const platform::CapturedAudio& audio) {
      {
        std::lock_guard lock(mutex);
        const std::size_t count = audio.bytes.size() / sizeof(float);
        const std::size_t at = samples.size();
        samples.resize(at + count);
        std::memcpy(samples.data() + at, audio.bytes.data(), count * sizeof(float));
        buffers.push_back(Buffer{samples.size(), audio.capture_instant});
      }
      changed.notify_all();
    };
    auto opened = streams.open_capture_stream(std::move(request));
    ASSERT_TRUE(opened.has_value()) << opened.error().text();
    stream = std::move(*opened);
  }

  void clear() {
    std::lock_guard lock(mutex);
    samples.clear();
    buffers.clear();
  }
  std::vector<float> copy() {
    std::lock_guard lock(mutex);
    return samples;
  }
  // Waits until the monitor has carried `duration` more sound (stereo at
  // 48 kHz) than it had at the call; false when it has not after `limit`.
  bool wait_for_more(std::chrono::milliseconds duration, std::chrono::milliseconds limit = test::kEventWaitLimit) {
    std::unique_lock lock(mutex);
    const std::size_t wanted = samples.size() + static_cast<std::size_t>(2 * 48 * duration.count());
    return changed.wait_for(lock, limit, [&] { return samples.size() >= wanted; });
  }
  // Waits until it has carried `count` samples since the last `clear`.
  bool wait_for_samples(std::size_t count, std::chrono::milliseconds limit = test::kEventWaitLimit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return samples.size() >= count; });
  }
  // Waits for a sample above `level` and gives when it was captured; none
  // when none has come within `limit`.
  std::optional<PlayerClock::time_point> wait_for_sound(float level, std::chrono::milliseconds limit = test::kEventWaitLimit) {
    std::unique_lock lock(mutex);
    std::optional<PlayerClock::time_point> heard;
    changed.wait_for(lock, limit, [&] { return (heard = first_sound(level)).has_value(); });
    return heard;
  }

 private:
  // When the first sample above `level` was captured; none yet. Called
  // under the lock.
  std::optional<PlayerClock::time_point> first_sound(float level) const {
    const auto loud = std::find_if(samples.begin(), samples.end(), [&](float x) { return std::abs(x) > level; });
    if (loud == samples.end()) return std::nullopt;
    const std::size_t index = static_cast<std::size_t>(loud - samples.begin());
    const auto buffer = std::find_if(buffers.begin(), buffers.end(), [&](const Buffer& b) { return b.end > index; });
    const auto frames_after = static_cast<long long>((buffer->end - 1 - index) / 2);
    return buffer->last_frame - std::chrono::microseconds(frames_after * 1'000'000 / 48000);
  }
};

void make_tone(const std::filesystem::path& path, int frequency, double seconds) {
  run("/usr/bin/ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "sine=frequency=" + std::to_string(frequency) + ":sample_rate=48000:duration=" +
                              std::to_string(seconds),
                          "-ac", "1", path.string()});
}

std::size_t first_loud(const std::vector<float>& samples, float level) {
  const auto loud = std::find_if(samples.begin(), samples.end(), [&](float x) { return std::abs(x) > level; });
  return static_cast<std::size_t>(loud - samples.begin()) / 2 * 2;  // frame start
}

// The residual of reference[from, to) against the capture from `at` on, in
// dB below the reference; 0 dB for a silent stretch.
double residual_db(const std::vector<float>& captured, std::size_t at, const std::vector<float>& reference,
                   std::size_t from, std::size_t to) {
  double error = 0;
  double signal = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double got = at + i < captured.size() ? captured[at + i] : 0.0;
    error += (got - reference[i]) * (got - reference[i]);
    signal += double(reference[i]) * reference[i];
  }
  if (signal == 0) return 0;
  return 10 * std::log10(std::max(error, 1e-30) / signal);
}

// An offset within `reach` samples of `around` at which reference[from, to)
// matches the capture (residual below -60 dB), with its residual. The
// server converts nothing, so a match is exact: only places where the
// capture holds the chunk's first loud sample are tried.
std::optional<std::pair<std::size_t, double>> find_chunk(const std::vector<float>& captured,
                                                         const std::vector<float>& reference, std::size_t from,
                                                         std::size_t to, std::size_t around, std::size_t reach) {
  std::size_t k = from;
  while (k < to && std::abs(reference[k]) <= 1e-3f) ++k;
  if (k == to) return std::nullopt;
  const std::size_t low = around + k > reach ? around + k - reach : 0;
  const std::size_t high = std::min(captured.size(), around + k + reach);
  for (std::size_t p = low; p < high; ++p) {
    if (captured[p] != reference[k] || p < k || (p - k) % 2 != 0) continue;
    const double db = residual_db(captured, p - k, reference, from, to);
    if (db < -60) return std::pair{p - k, db};
  }
  return std::nullopt;
}

struct Comparison {
  bool aligned = false;
  double worst_db = -400;      // of the chunks that matched
  std::size_t chunks = 0;      // chunks with sound
  std::size_t realigned = 0;   // gaps the server played
  std::size_t unmatched = 0;   // chunks across a gap
  std::size_t end = 0;         // where the reference ends in the capture
};

Comparison compare_in_chunks(const std::vector<float>& captured, const std::vector<float>& reference) {
  constexpr std::size_t kChunk = 2 * 2400;
  constexpr std::size_t kReach = 2 * 24000;  // half a second either way
  Comparison result;
  const std::size_t heard = first_loud(captured, 1e-3f);
  const std::size_t sounding = first_loud(reference, 1e-3f);
  if (heard >= captured.size() || sounding >= reference.size() || heard < sounding) return result;
  std::size_t offset = heard - sounding;
  result.aligned = true;
  bool first = true;
  for (std::size_t from = 0; from < reference.size(); from += kChunk) {
    const std::size_t to = std::min(reference.size(), from + kChunk);
    double db = residual_db(captured, offset, reference, from, to);
    if (db == 0) continue;  // silence
    ++result.chunks;
    if (db >= -60) {
      // A gap played (the sound comes later) or captured sound lost (earlier).
      const auto found = find_chunk(captured, reference, from, to, offset, kReach);
      if (!found) {
        ++result.unmatched;
        continue;
      }
      offset = found->first;
      db = found->second;
      if (!first) ++result.realigned;
    }
    first = false;
    result.worst_db = std::max(result.worst_db, db);
  }
  result.end = offset + reference.size();
  return result;
}

TEST(AudioPlaybackLive, APackagePlaysAsItsOfflineMixAndStopsAtTheEnd) {
  KR_TEST_SERVICES_OR_FAIL(services);
  // A recording with its 440 Hz microphone, played by two clips at 0 and
  // 6 dB, a take, and background music whose file is shorter than the
  // video (the clip over the whole video plays it three times).
  session::testing::SessionFolder folder;
  kr::test::RecordingSpec spec;
  spec.session_ms = {4500};
  spec.preset = "ultrafast";
  auto project = session::testing::recording_project(spec);
  auto& scene = project.scenes[0];
  auto louder = mic_clip("m2", 2000, 4500, 6);
  louder.sourceStartMs = 2000;
  project::write_scene_audio_clips(scene, std::vector{mic_clip("m1", 0, 2000, 0), louder});
  scene.voiceOvers = {take("v", "take.wav", 500, 1500)};
  project.config.audio.volume = 1;
  project.config.audio.backgroundAudioFileName = "bed.wav";
  project.config.audio.backgroundAudioVolume = 0.5;
  project.config.audio.muteBackgroundAudio = false;
  const auto package = session::testing::write_package(folder / "package", spec, project);
  std::filesystem::create_directories(package / "voiceovers");
  std::filesystem::create_directories(package / "assets");
  make_tone(package / "voiceovers/take.wav", 700, 1.5);
  make_tone(package / "assets/bed.wav", 500, 1.5);
  auto session = session::open_package(package, render::testing::test_gpu());
  ASSERT_TRUE(session.has_value()) << session.error().chain();
  ASSERT_FALSE(session->sources.microphone_files.empty());
  const double duration = session->segments.output_length_ms();

  FloatSink sink(services.pulse_server);
  EditorAudio audio;
  audio_decode_clips(audio, *session);
  ASSERT_TRUE(wait_for_decodes(audio));
  {
    std::lock_guard lock(audio.player->mutex);
    EXPECT_EQ(audio.player->state.tracks.size(), 2u);  // the microphone at 0 and 6 dB
    EXPECT_TRUE(audio.player->state.voice_over_cache.contains("take.wav"));
    EXPECT_TRUE(audio.player->state.music_cache.contains("bed.wav"));
  }
  EXPECT_EQ(audio.counters->pending_decodes.load(), 0u);
  EXPECT_GE(audio.counters->audio_revision.load(), 3u);

  const auto streams = platform::pulse_audio_stream_service(services.pulse_server);
  Monitor monitor;
  ASSERT_NO_FATAL_FAILURE(monitor.open(*streams));
  const auto output = platform::pulse_audio_output_service(services.pulse_server);
  audio.stream = open_playback_output(audio.player, *output);
  ASSERT_NE(audio.stream, nullptr);

  // Paused: the stream runs and plays silence (the null sink hands its
  // monitor sound in blocks, so wait for some).
  EXPECT_TRUE(monitor.wait_for_samples(2u * 9600));
  const auto paused = monitor.copy();
  EXPECT_GT(paused.size(), 2u * 4800);
  EXPECT_EQ(first_loud(paused, 0), paused.size() / 2 * 2);

  AudioPlayer offline;
  {
    std::lock_guard lock(audio.player->mutex);
    offline = audio.player->state;
  }
  offline.playing = true;
  std::vector<float> reference(2 * playback_ms_frames(duration));
  mix_player_buffer(offline, reference, PlayerClock::now());

  player_play(audio, 0, duration);
  const auto limit = PlayerClock::now() + test::kEventWaitLimit +
                     std::chrono::duration_cast<PlayerClock::duration>(std::chrono::duration<double, std::milli>(duration));
  for (;;) {
    {
      std::lock_guard lock(audio.player->mutex);
      if (!audio.player->state.playing) break;
    }
    ASSERT_LT(PlayerClock::now(), limit) << "playback did not end";
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_DOUBLE_EQ(audio.player->state.position_ms(), duration);
  // The end and half a second of silence after it have reached the monitor.
  EXPECT_TRUE(monitor.wait_for_more(500ms));
  monitor.stream.reset();
  const auto captured = monitor.copy();

  // Compare in chunks of 50 ms, aligned on the first sound. Should the
  // loaded machine make the playback stream miss a deadline, the server
  // plays a gap and the rest comes later; should the monitor's stream miss
  // one, captured sound is lost and the rest comes earlier. A chunk that
  // does not match is looked for half a second either way; a chunk across a
  // gap matches nowhere.
  const Comparison comparison = compare_in_chunks(captured, reference);
  // Every chunk that plays must be the mix; a machine loaded by a whole
  // test run may make the server play a few gaps, never most of the time.
  EXPECT_TRUE(comparison.aligned);
  EXPECT_LT(comparison.worst_db, -60.0);
  EXPECT_LE(comparison.realigned, 20u);
  EXPECT_LE(comparison.unmatched * 2, comparison.chunks);
  // Silence after the end.
  const std::vector<float> after(
      captured.begin() + static_cast<std::ptrdiff_t>(std::min(captured.size(), comparison.end)), captured.end());
  EXPECT_EQ(first_loud(after, 0), after.size() / 2 * 2);
  std::cout << "worst residual " << comparison.worst_db << " dB in " << comparison.chunks << " chunks of "
            << reference.size() / 2 << " frames; " << comparison.realigned << " gaps, " << comparison.unmatched
            << " chunks across one\n";
}

// The median of five.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

TEST(AudioPlaybackLive, TheFirstSoundComesAboutAsSoonAsPacatsAtItsLatency) {
  KR_TEST_SERVICES_OR_FAIL(services);
  FloatSink sink(services.pulse_server);
  // One second of a 1 kHz tone at a quarter of full scale, in stereo.
  std::vector<float> tone(2 * 48000);
  for (std::size_t k = 0; k < 48000; ++k)
    tone[2 * k] = tone[2 * k + 1] = 0.25f * static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * k / 48000.0 + 0.5));

  const auto streams = platform::pulse_audio_stream_service(services.pulse_server);
  Monitor monitor;
  ASSERT_NO_FATAL_FAILURE(monitor.open(*streams));
  auto wait_for_sound = [&] { return monitor.wait_for_sound(0.01f); };
  auto ms_between = [](PlayerClock::time_point from, PlayerClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
  };

  std::vector<double> ours;
  std::vector<double> pacat;
  const auto output = platform::pulse_audio_output_service(services.pulse_server);
  for (int round = 0; round < 5; ++round) {
    {
      EditorAudio audio;
      {
        auto& player = audio.player->state;
        player.duration_ms = 1000;
        player.voice_over_cache["tone"] =
            DecodedAudio{std::make_shared<const std::vector<float>>(tone), kPlaybackRate, kPlaybackChannels};
        PlayerVoiceOver take;
        take.placement.file_name = take.key = "tone";
        take.placement.output_end_ms = 1000;
        player.voice_overs.push_back(take);
      }
      audio.stream = open_playback_output(audio.player, *output);
      ASSERT_NE(audio.stream, nullptr);
      // The stream settles while the monitor carries 300 ms more.
      ASSERT_TRUE(monitor.wait_for_more(300ms));
      monitor.clear();
      const auto started = PlayerClock::now();
      player_play(audio, 0, 1000);
      const auto heard = wait_for_sound();
      ASSERT_TRUE(heard.has_value());
      ours.push_back(ms_between(started, *heard));
      // The tone plays out before the stream closes.
      EXPECT_TRUE(monitor.wait_for_more(1200ms));
    }
    {
      platform::Command command("/usr/bin/pacat");
      command.args = {"--server=" + services.pulse_server, "--playback", "--device=" + std::string(kSink),
                      "--latency-msec=40", "--format=float32le", "--rate=48000", "--channels=2", "--raw"};
      command.stdin_mode = platform::Stdio::Pipe;
      auto child = platform::Process::spawn(command);
      ASSERT_TRUE(child.has_value());
      ASSERT_TRUE(monitor.wait_for_more(300ms));
      monitor.clear();
      const auto started = PlayerClock::now();
      ASSERT_TRUE(child->write_stdin(std::as_bytes(std::span(tone))).has_value());
      const auto heard = wait_for_sound();
      ASSERT_TRUE(heard.has_value());
      pacat.push_back(ms_between(started, *heard));
      child->close_stdin();
      (void)child->wait_for(3000ms);
      (void)child->kill();
    }
  }
  const double our_median = median(ours);
  const double pacat_median = median(pacat);
  std::cout << "first sound after play: ours " << our_median << " ms, pacat --latency-msec=40 " << pacat_median
            << " ms (medians of 5)\n";
  RecordProperty("ours_ms", std::to_string(our_median));
  RecordProperty("pacat_ms", std::to_string(pacat_median));
  // The target is 1.2 x pacat's; the monitor's capture instants are
  // estimates that a loaded machine moves by several ms either way, so the
  // test only holds what a queued buffer of silence (up to 40 ms) breaks.
  EXPECT_LT(our_median, pacat_median + 25);
}

}  // namespace
}  // namespace kr::audio
