#include "session/media_source.hpp"

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/session_test_support.hpp"
#include "session/sources.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;
using render::testing::test_gpu;
using testing::FakeDecoders;

constexpr double kFrame60 = 1000.0 / 60;

MediaSource fake_source(FakeDecoders& decoders, std::vector<MediaPiece> pieces = {{.file = "/rec/screen.m3u8"}}) {
  auto source = new_media_source(test_gpu(), std::move(pieces), "screen");
  EXPECT_TRUE(source) << source.error().chain();
  source->open_reader = decoders.factory();
  return std::move(*source);
}

// The index of the frame the source holds (the fake decoders' first byte).
int held_index(const MediaSource& source) { return source.held ? source.held->pixels()[0] : -1; }

TEST(MediaSource, StartsWithAPlaceholder) {
  auto source = new_media_source(test_gpu(), fs::path("/rec/screen.m3u8"), "screen");
  ASSERT_TRUE(source) << source.error().chain();
  EXPECT_EQ(source->texture.width(), 2u);
  EXPECT_EQ(source->texture.height(), 2u);
  EXPECT_EQ(source->texture.label(), "screen");
  EXPECT_EQ(render::read_rgba_pixels(source->texture).value(), std::vector<std::uint8_t>(16, 0));
  EXPECT_EQ(source->fps, 60);
  EXPECT_FALSE(source->reader);
  EXPECT_FALSE(source->held);
  EXPECT_FALSE(source->width_limit);
  ASSERT_EQ(source->pieces.size(), 1u);
  EXPECT_EQ(source->pieces[0].start_ms, 0);
}

TEST(MediaSource, RestartsOnlyWhenItMust) {
  struct Case {
    const char* name;
    double next_ms;
    double fps;
    bool restart;
    bool replaced;  // a new frame is held
    int index;      // of the frame held afterwards (modulo 256)
  };
  const Case cases[] = {
      {"the same time again", 1000, 60, false, false, 60},
      {"1 ms later, within half a frame", 1001, 60, false, false, 60},
      {"the next frame", 1000 + kFrame60, 60, false, true, 61},
      {"2 s later", 3000, 60, false, true, 180 % 256},
      {"3 s later", 4000, 60, false, true, 240},
      {"4 s later", 5000, 60, true, true, 300 % 256},
      {"half a frame earlier", 1000 - kFrame60 / 2, 60, false, false, 60},
      {"one frame earlier", 1000 - kFrame60, 60, true, true, 59},
      {"long before", 0, 60, true, true, 0},
      {"another frame rate", 1000, 30, true, true, 30},
      {"a rate within 0.001", 1000, 60.0009, false, false, 60},
  };
  for (const Case& c : cases) {
    FakeDecoders decoders;
    MediaSource source = fake_source(decoders);
    ASSERT_TRUE(source_frame_at(source, test_gpu(), 1000).value()) << c.name;
    ASSERT_EQ(held_index(source), 60) << c.name;
    ASSERT_EQ(decoders.starts, 1);
    // Started half a frame early, so that the first frame is the one wanted.
    EXPECT_DOUBLE_EQ(decoders.requests[0].start_ms, 1000 - kFrame60 / 2);

    source.fps = c.fps;
    auto changed = source_frame_at(source, test_gpu(), c.next_ms);
    ASSERT_TRUE(changed) << c.name << ": " << changed.error().chain();
    EXPECT_EQ(*changed, c.replaced) << c.name;
    EXPECT_EQ(decoders.starts, c.restart ? 2 : 1) << c.name;
    EXPECT_EQ(held_index(source), c.index) << c.name;
  }
}

// A recording's playlist of ten segments of 2 s: a key frame every 2 s.
fs::path write_two_second_playlist(const fs::path& folder) {
  std::string text =
      "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:1\n#EXT-X-PLAYLIST-TYPE:VOD\n"
      "#EXT-X-MAP:URI=\"screen-0000.mp4\"\n";
  for (int n = 1; n <= 10; ++n) text += "#EXTINF:2.000000,\nscreen-000" + std::to_string(n - 1) + ".m4s\n";
  text += "#EXT-X-ENDLIST\n";
  const fs::path playlist = folder / "screen.m3u8";
  std::ofstream(playlist, std::ios::binary) << text;
  return playlist;
}

// Where a recording's key frames are known, a later time of the decoder's
// piece is read on to only while that costs less than a new decoder's
// start and the frames it decodes from the key frame before the time.
TEST(MediaSource, ReadsOnOnlyWhereANewDecoderWouldTakeLonger) {
  struct Case {
    const char* name;
    double first_ms;  // the time shown first
    double next_ms;
    bool restart;
  };
  const Case cases[] = {
      {"the next frame", 10000, 10000 + kFrame60, false},
      {"the next frame, past a key frame", 12000 - kFrame60, 12000, false},
      {"15 frames on, 15 after the key frame", 10000, 10000 + 15 * kFrame60, false},
      {"30 frames on, 30 after the key frame", 10000, 10000 + 30 * kFrame60, true},
      {"20 frames on, 80 after the key frame", 11000, 11000 + 20 * kFrame60, false},
      {"50 frames on, 110 after the key frame", 11000, 11000 + 50 * kFrame60, true},
      {"just past the next key frame", 11000, 12100, true},
      {"1.9 s on, within the segment", 10000, 11900, true},
  };
  kr::test::TempFolder temp("kr_session_read_on");
  const fs::path playlist = write_two_second_playlist(temp.path());
  for (const Case& c : cases) {
    FakeDecoders decoders;
    decoders.duration_ms = 20000;
    MediaSource source = fake_source(decoders, {{.file = playlist}});
    ASSERT_TRUE(source_frame_at(source, test_gpu(), c.first_ms).value()) << c.name;
    ASSERT_EQ(decoders.starts, 1) << c.name;
    ASSERT_TRUE(source_frame_at(source, test_gpu(), c.next_ms).value()) << c.name;
    EXPECT_EQ(decoders.starts, c.restart ? 2 : 1) << c.name;
    // Either way the frame held is the one for the time.
    EXPECT_EQ(held_index(source), static_cast<int>(std::lround(c.next_ms / kFrame60)) % 256) << c.name;
  }
  // Without known key frames (a file that is no playlist) the decoder reads
  // on for up to 3 s, as before.
  FakeDecoders decoders;
  MediaSource plain = fake_source(decoders, {{.file = temp.path() / "screen.mp4"}});
  ASSERT_TRUE(source_frame_at(plain, test_gpu(), 1000).value());
  ASSERT_TRUE(source_frame_at(plain, test_gpu(), 2900).value());
  EXPECT_EQ(decoders.starts, 1);
}

TEST(MediaSource, KeepsItsTextureForTheSameSize) {
  FakeDecoders decoders;
  MediaSource source = fake_source(decoders);
  ASSERT_TRUE(source_frame_at(source, test_gpu(), 0).value());
  const render::GpuImage first = source.texture;
  EXPECT_EQ(first.width(), 64u);
  EXPECT_EQ(first.label(), "screen");
  std::vector<std::uint8_t> pixels = render::read_rgba_pixels(first).value();
  EXPECT_EQ(pixels[0], 0);

  ASSERT_TRUE(source_frame_at(source, test_gpu(), 100).value());
  EXPECT_EQ(source.texture, first);
  EXPECT_EQ(render::read_rgba_pixels(first).value()[0], 6);  // frame 6 written into it

  // A new size (the width limit of a new decoder) makes a new texture; the
  // old handle keeps its frame.
  decoders.width = 32;
  decoders.height = 18;
  ASSERT_TRUE(source_frame_at(source, test_gpu(), 5000).value());
  EXPECT_NE(source.texture, first);
  EXPECT_EQ(source.texture.width(), 32u);
  EXPECT_EQ(source.texture.label(), "screen");
  EXPECT_EQ(render::read_rgba_pixels(source.texture).value()[0], 300 % 256);
  EXPECT_EQ(first.width(), 64u);
  EXPECT_EQ(render::read_rgba_pixels(first).value()[0], 6);
}

TEST(MediaSource, HoldsTheLastFrameAtTheEnd) {
  FakeDecoders decoders;
  decoders.duration_ms = 2000;  // frames 0 to 119
  MediaSource source = fake_source(decoders);
  ASSERT_TRUE(source_frame_at(source, test_gpu(), 1950).value());
  EXPECT_EQ(held_index(source), 117);
  // Reading on runs into the end: the last frame stays.
  ASSERT_TRUE(source_frame_at(source, test_gpu(), 2900).value());
  EXPECT_EQ(held_index(source), 119);
  const render::GpuImage shown = source.texture;
  // Asked again, nothing more comes.
  EXPECT_FALSE(source_frame_at(source, test_gpu(), 2950).value());
  EXPECT_EQ(held_index(source), 119);
  // A jump past the end restarts into nothing: no frame held, the texture
  // keeps what it showed, and asking again starts nothing new.
  EXPECT_FALSE(source_frame_at(source, test_gpu(), 9000).value());
  EXPECT_FALSE(source.held);
  EXPECT_EQ(source.texture, shown);
  EXPECT_FALSE(source_frame_at(source, test_gpu(), 9000).value());
  EXPECT_EQ(decoders.starts, 2);
}

TEST(MediaSource, PlaysItsPiecesOneAfterTheOther) {
  FakeDecoders decoders;
  decoders.duration_ms = 2000;
  MediaSource source = fake_source(decoders, {{.file = "/rec/a.m3u8", .start_ms = 0},
                                              {.file = "/rec/b.m3u8", .start_ms = 2000}});
  ASSERT_TRUE(source_frame_at(source, test_gpu(), 1990).value());
  EXPECT_EQ(held_index(source), 119);
  // Into the second file, at its own time.
  ASSERT_TRUE(source_frame_at(source, test_gpu(), 2000 + 5 * kFrame60).value());
  ASSERT_EQ(decoders.starts, 2);
  EXPECT_EQ(decoders.requests[1].file, "/rec/b.m3u8");
  EXPECT_NEAR(decoders.requests[1].start_ms, 5 * kFrame60 - kFrame60 / 2, 1e-9);
  EXPECT_EQ(held_index(source), 5);
  EXPECT_NEAR(source.held->time_ms, 2000 + 5 * kFrame60, 1e-9);  // in source time
  ASSERT_TRUE(source_frame_at(source, test_gpu(), 2000 + 6 * kFrame60).value());
  EXPECT_EQ(decoders.starts, 2);
  // Back into the first.
  ASSERT_TRUE(source_frame_at(source, test_gpu(), 500).value());
  EXPECT_EQ(decoders.requests.back().file, "/rec/a.m3u8");
  EXPECT_EQ(held_index(source), 30);
  // Before the first piece's start: the first piece from its beginning.
  MediaSource late = fake_source(decoders, {{.file = "/rec/c.m3u8", .start_ms = 300}});
  ASSERT_TRUE(source_frame_at(late, test_gpu(), 100).value());
  EXPECT_EQ(decoders.requests.back().start_ms, 0);
  EXPECT_EQ(held_index(late), 0);
}

TEST(MediaSource, ReopensAFailedDecoderAtMostOnceASecondOrAtASeek) {
  FakeDecoders decoders;
  decoders.start_error = media::MediaError::ffmpeg_failed("exit code: 1", "moov atom not found");
  MediaSource source = fake_source(decoders);
  const auto begin = std::chrono::steady_clock::now();
  for (int frame = 0; frame < 60; ++frame) {
    auto result = source_frame_at(source, test_gpu(), 1000 + frame * kFrame60);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().chain(), "ffmpeg failed (exit code: 1): moov atom not found");
  }
  // A loaded machine may take longer than the interval for the sixty frames:
  // then a start per interval passed is allowed, never more.
  const int played = decoders.starts;
  EXPECT_GE(played, 1);
  EXPECT_LE(played, 1 + (std::chrono::steady_clock::now() - begin) / kReopenInterval);
  EXPECT_EQ(source.failed_attempts, std::uint64_t(played));
  // A seek tries at once, and the same frame again within the interval does
  // not.
  const auto sought = std::chrono::steady_clock::now();
  EXPECT_FALSE(source_frame_at(source, test_gpu(), 6000));
  EXPECT_EQ(decoders.starts, played + 1);
  EXPECT_FALSE(source_frame_at(source, test_gpu(), 6000));
  if (std::chrono::steady_clock::now() - sought < kReopenInterval) {
    EXPECT_EQ(decoders.starts, played + 1);
  }
  // After the interval, playback tries again, and recovers.
  std::this_thread::sleep_for(kReopenInterval + std::chrono::milliseconds(50));
  const int before = decoders.starts;
  decoders.start_error.reset();
  ASSERT_TRUE(source_frame_at(source, test_gpu(), 6000 + kFrame60).value());
  EXPECT_EQ(decoders.starts, before + 1);
  EXPECT_FALSE(source.failure);
  EXPECT_EQ(source.failed_attempts, std::uint64_t(before));
}

TEST(MediaSource, ADecoderThatFailsWhileReadIsDropped) {
  FakeDecoders decoders;
  decoders.fail_after_frames = 3;
  MediaSource source = fake_source(decoders);
  ASSERT_TRUE(source_frame_at(source, test_gpu(), 0).value());
  auto failed = source_frame_at(source, test_gpu(), 1000);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().chain(), "ffmpeg failed (exit code: 1): broken");
  EXPECT_FALSE(source.reader);
  // The next frames get the remembered failure without a new decoder.
  EXPECT_FALSE(source_frame_at(source, test_gpu(), 1000 + kFrame60));
  EXPECT_EQ(decoders.starts, 1);
  decoders.fail_after_frames.reset();
  ASSERT_TRUE(source_frame_at(source, test_gpu(), 8000).value());  // a seek
  EXPECT_EQ(decoders.starts, 2);
}

// Real decoding of generated recordings: each frame carries its index.
class RealMediaSource : public ::testing::Test {
 protected:
  testing::ScopedEnv no_ffmpeg_override_{"KR_FFMPEG", std::nullopt};
  testing::ScopedEnv no_ffprobe_override_{"KR_FFPROBE", std::nullopt};

  // The screen of a 6 s recording (`six_seconds_`, located into `sources_`)
  // whose decoder starts are counted in `starts_`, each reusing the probe of
  // locating.
  std::optional<MediaSource> counted_screen() {
    auto package = testing::generated_package(six_seconds_);
    if (!package) return std::nullopt;
    auto sources = locate_recording_sources(*package);
    EXPECT_TRUE(sources) << sources.error().chain();
    if (!sources) return std::nullopt;
    sources_ = std::move(*sources);
    auto screen = new_media_source(test_gpu(), sources_->display_pieces, "screen");
    if (!screen) return std::nullopt;
    screen->open_reader = [this, real = video_file_readers()](const ReaderRequest& request) {
      ++starts_;
      EXPECT_TRUE(request.probe);
      return real(request);
    };
    return std::move(*screen);
  }

  const kr::test::RecordingSpec six_seconds_{.session_ms = {6000}, .microphone = false, .input_events = false};
  std::optional<RecordingSources> sources_;
  int starts_ = 0;
};

std::optional<std::uint32_t> shown_index(const MediaSource& source) {
  if (!source.held) return std::nullopt;
  return kr::test::coded_frame_index(source.held->pixels(), source.held->width, source.held->height);
}

TEST_F(RealMediaSource, SeeksIntoEverySegmentOfARecording) {
  const kr::test::RecordingSpec& spec = six_seconds_;
  auto screen = counted_screen();
  ASSERT_TRUE(screen);
  const int& starts = starts_;
  // The first, the middle and the last of the three segments, a step back,
  // and forward frame by frame.
  int expected_starts = 0;
  for (double t : {5500.0, 3100.0, 300.0, 4000.0, 2000.0, 700.0}) {
    ASSERT_TRUE(source_frame_at(*screen, test_gpu(), t).value()) << t;
    EXPECT_EQ(starts, ++expected_starts) << t;
    EXPECT_EQ(shown_index(*screen), kr::test::display_index_at(spec, t)) << t;
  }
  for (int frame = 1; frame <= 30; ++frame) {
    const double t = 700 + frame * kFrame60;
    ASSERT_TRUE(source_frame_at(*screen, test_gpu(), t).value()) << t;
    EXPECT_EQ(shown_index(*screen), kr::test::display_index_at(spec, t)) << t;
  }
  EXPECT_EQ(starts, expected_starts);
  // At half the rate and a smaller width the frames still match.
  screen->fps = 30;
  screen->width_limit = 160;
  ASSERT_TRUE(source_frame_at(*screen, test_gpu(), 4300).value());
  EXPECT_EQ(screen->held->width, 160u);
  EXPECT_EQ(shown_index(*screen), kr::test::display_index_at(spec, 4300));
  ASSERT_TRUE(kr::test::write_rgba_png(fs::path(::testing::TempDir()) / "kr_session_seek_4300.png",
                                       screen->held->pixels(), screen->held->width, screen->held->height));
}

// The pixels a newly made source shows at `t`.
std::vector<std::uint8_t> fresh_pixels(const std::vector<MediaPiece>& pieces, double t) {
  auto fresh = new_media_source(test_gpu(), pieces, "screen");
  EXPECT_TRUE(fresh);
  if (!fresh || !source_frame_at(*fresh, test_gpu(), t) || !fresh->held) return {};
  const auto pixels = fresh->held->pixels();
  return {pixels.begin(), pixels.end()};
}

// The ffmpeg children of this process started before their input was
// known (with their filter read from a pipe).
int standby_started_decoders() {
  int count = 0;
  const std::string parent = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid.front()))) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // "pid (name) state ppid ...": the name may hold spaces, not ")".
    std::istringstream after(line.substr(line.rfind(')') + 1));
    std::string state, ppid;
    if (!(after >> state >> ppid) || ppid != parent) continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    const std::string args((std::istreambuf_iterator<char>(cmdline)), {});
    if (args.find("-filter_script:v") != std::string::npos) ++count;
  }
  return count;
}

TEST_F(RealMediaSource, JumpsShowWhatAFreshOpenShows) {
  const kr::test::RecordingSpec& spec = six_seconds_;
  std::optional<MediaSource> screen = counted_screen();
  ASSERT_TRUE(screen);
  // The decoders' private folders go into a temporary folder of the test's.
  kr::test::TempFolder temp("kr_session_jumps");
  const testing::ScopedEnv private_temp("TMPDIR", temp.path().string());
  const int& starts = starts_;
  struct Step {
    const char* name;
    double t;
    int starts;  // decoders started so far
    // From the second start on two standby decoders wait for the next
    // jumps; from the third on the decoder in use is one that waited.
    int standby_started;
  };
  const Step steps[] = {
      {"the first frame", 1000, 1, 0},
      {"a jump forward, read on", 1250, 1, 0},
      {"a jump back", 1200, 2, 2},
      {"a far jump", 5500, 3, 3},
      {"back to a frame shown after a jump", 1200, 3, 3},
      {"the frame after it", 1200 + kFrame60, 4, 3},
      {"back to the first frame", 1000, 4, 3},
      {"on from the decoder left at the frame after it", 1200 + 3 * kFrame60, 4, 3},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(source_frame_at(*screen, test_gpu(), step.t)) << step.name;
    ASSERT_TRUE(screen->held) << step.name;
    EXPECT_EQ(starts, step.starts) << step.name;
    // A used standby's replacement starts once the jump's frame is read, on
    // its own time: wait for the count, with a deadline.
    const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
    while (standby_started_decoders() != step.standby_started && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(standby_started_decoders(), step.standby_started) << step.name;
    EXPECT_EQ(shown_index(*screen), kr::test::display_index_at(spec, step.t)) << step.name;
    const auto pixels = screen->held->pixels();
    EXPECT_TRUE(std::vector<std::uint8_t>(pixels.begin(), pixels.end()) ==
                fresh_pixels(sources_->display_pieces, step.t))
        << step.name;
  }
  // A decoder started ahead of any ask takes none of the waiting ones (its
  // first frame read, a taken one would have been replaced by now).
  {
    auto ahead = open_reader_at(*screen, 3000);
    ASSERT_TRUE(ahead) << ahead.error().chain();
    auto first = ahead->reader->next_frame();
    ASSERT_TRUE(first && *first);
    EXPECT_NEAR((*first)->time_ms, 3000, kFrame60 / 2);
    EXPECT_EQ(starts, 5);
    EXPECT_EQ(standby_started_decoders(), 3);
  }
  // Dropping the source ends its decoder and the waiting ones, and removes
  // their folders.
  screen.reset();
  EXPECT_EQ(standby_started_decoders(), 0);
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(MediaSource, KeepsShownFramesWithinItsBudget) {
  ShownFrames shown;
  shown.budget_bytes = 3 * 64 * 36 * 4;
  auto frame = [](double time_ms) {
    media::Frame f;
    f.data = std::shared_ptr<const std::uint8_t[]>(new std::uint8_t[64 * 36 * 4]());
    f.time_ms = time_ms;
    f.width = 64;
    f.height = 36;
    return f;
  };
  for (double t : {1000.0, 2000.0, 3000.0, 4000.0}) remember_shown_frame(shown, {frame(t), 0, 60, std::nullopt});
  remember_shown_frame(shown, shown.entries.back());  // kept once
  ASSERT_EQ(shown.entries.size(), 3u);
  EXPECT_EQ(shown.bytes, shown.budget_bytes);
  EXPECT_FALSE(find_shown_frame(shown, 0, 60, std::nullopt, 1000));  // the oldest went
  EXPECT_TRUE(find_shown_frame(shown, 0, 60, std::nullopt, 2000 - kFrame60 / 2));
  EXPECT_FALSE(find_shown_frame(shown, 0, 60, std::nullopt, 2000 + kFrame60 / 2));
  EXPECT_FALSE(find_shown_frame(shown, 1, 60, std::nullopt, 2000));
  EXPECT_FALSE(find_shown_frame(shown, 0, 30, std::nullopt, 2000));
  EXPECT_FALSE(find_shown_frame(shown, 0, 60, 32, 2000));
  shown.budget_bytes = 64;
  remember_shown_frame(shown, {frame(5000), 0, 60, std::nullopt});  // larger than the budget
  EXPECT_FALSE(find_shown_frame(shown, 0, 60, std::nullopt, 5000));
}

TEST_F(RealMediaSource, PlaysBothSessionsOfAPausedRecording) {
  const kr::test::RecordingSpec spec{.session_ms = {2000, 2000}, .camera = true, .camera_lead_ms = 100,
                                     .input_events = false};
  auto package = testing::generated_package(spec);
  ASSERT_TRUE(package);
  auto sources = locate_recording_sources(*package);
  ASSERT_TRUE(sources) << sources.error().chain();
  ASSERT_EQ(sources->display_pieces.size(), 2u);
  ASSERT_EQ(sources->camera_pieces.size(), 2u);
  EXPECT_DOUBLE_EQ(sources->camera_offset_ms, 100);
  auto screen = new_media_source(test_gpu(), sources->display_pieces, "screen");
  auto camera = new_media_source(test_gpu(), sources->camera_pieces, "camera");
  ASSERT_TRUE(screen && camera);
  // Across the pause, where the camera's file changes a little earlier than
  // the screen's, and back.
  for (double t : {1800.0, 1800.0 + 10 * kFrame60, 2000.0, 2000.0 + 2 * kFrame60, 2500.0, 3940.0, 100.0}) {
    ASSERT_TRUE(source_frame_at(*screen, test_gpu(), t)) << t;
    EXPECT_EQ(shown_index(*screen), kr::test::display_index_at(spec, t)) << t;
    ASSERT_TRUE(source_frame_at(*camera, test_gpu(), t + sources->camera_offset_ms)) << t;
    EXPECT_EQ(shown_index(*camera), kr::test::camera_index_at(spec, t)) << t;
  }
  ASSERT_TRUE(source_frame_at(*camera, test_gpu(), 2500 + sources->camera_offset_ms));
  ASSERT_TRUE(kr::test::write_rgba_png(fs::path(::testing::TempDir()) / "kr_session_camera_2500.png",
                                       camera->held->pixels(), camera->held->width, camera->held->height));
}

TEST_F(RealMediaSource, ABrokenFileStartsFfmpegOnceASecond) {
  kr::test::TempFolder dir("kr_session");
  const fs::path broken = dir / "screen.mp4";
  {
    const kr::test::RecordingSpec spec{.session_ms = {1000}, .microphone = false, .input_events = false};
    auto recording = kr::test::shared_recording_folder(spec);
    ASSERT_TRUE(recording);
    std::ifstream in(*recording / "channel-1-display-0-0001.m4s", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(broken, std::ios::binary) << bytes.substr(0, bytes.size() / 2);  // no init segment, cut short
  }
  auto source = new_media_source(test_gpu(), broken, "screen");
  ASSERT_TRUE(source);
  int starts = 0;
  source->open_reader = [&starts, real = video_file_readers()](const ReaderRequest& request) {
    ++starts;
    return real(request);
  };
  const auto begin = std::chrono::steady_clock::now();
  std::optional<SessionError> error;
  for (int frame = 0; frame < 60; ++frame) {
    auto result = source_frame_at(*source, test_gpu(), frame * kFrame60);
    ASSERT_FALSE(result);
    if (!error) error = result.error();
    EXPECT_EQ(result.error(), *error);
  }
  EXPECT_TRUE(error->media_error());
  // A loaded machine may take longer than the interval for the sixty frames:
  // then a start per interval passed is allowed, never more.
  const auto elapsed = std::chrono::steady_clock::now() - begin;
  EXPECT_GE(starts, 1);
  EXPECT_LE(starts, 1 + elapsed / kReopenInterval);

  // Once the interval has passed, the next frame starts ffmpeg exactly once
  // more, and the frame right after it is answered from the new failure.
  const int before = starts;
  std::this_thread::sleep_for(kReopenInterval + std::chrono::milliseconds(100));
  ASSERT_FALSE(source_frame_at(*source, test_gpu(), 60 * kFrame60));
  EXPECT_EQ(starts, before + 1);
  ASSERT_FALSE(source_frame_at(*source, test_gpu(), 61 * kFrame60));
  EXPECT_EQ(starts, before + 1);
}

}  // namespace
}  // namespace kr::session
