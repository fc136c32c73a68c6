#include "session/background_decoder.hpp"

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/watched.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/session_test_support.hpp"
#include "session/sources.hpp"

namespace kr::session {
namespace {

using render::testing::test_gpu;
using std::chrono::steady_clock;

constexpr double kFrame60 = 1000.0 / 60;

// What the gated decoders did: the start time of every decoder started,
// the time of the last frame read, and whether frames may be read (a closed
// gate holds every read, as a decoder busy with a far jump does).
struct DecoderLog {
  std::vector<double> starts;
  double last_read_ms = -1;
  bool open = true;
  bool fail_starts = false;
  std::size_t ended = 0;  // decoders dropped
};

// Decoders of 64 x 36 frames on the grid of the asked rate, each frame's
// first byte its index modulo 256, reading only while the gate is open.
class GatedDecoders {
 public:
  test::Watched<DecoderLog> log;

  void set_open(bool open) {
    log.change([&](DecoderLog& state) { state.open = open; });
  }
  // Waits until the frames ahead of `time_ms` have been read, so that a
  // closed gate holds the next decoder and not this reading ahead.
  bool read_ahead_of(double time_ms) {
    return log.wait_until([&](const DecoderLog& state) {
      return state.last_read_ms >= time_ms + double(kFramesAhead) * kFrame60 - 1;
    });
  }

  FrameReaderFactory factory() {
    return [this](const ReaderRequest& request) -> Result<std::unique_ptr<FrameReader>, media::MediaError> {
      bool refuse = false;
      log.change([&](DecoderLog& state) {
        state.starts.push_back(request.start_ms);
        refuse = state.fail_starts;
      });
      if (refuse) return fail(media::MediaError::ffmpeg_failed("exit code: 1", "broken file"));
      return std::unique_ptr<FrameReader>(std::make_unique<Reader>(*this, request));
    };
  }

 private:
  class Reader final : public FrameReader {
   public:
    Reader(GatedDecoders& owner, const ReaderRequest& request)
        : owner_(owner), fps_(request.fps),
          next_(std::uint64_t(std::max(0.0, std::ceil(request.start_ms * request.fps / 1000.0 - 1e-6)))) {}
    ~Reader() override {
      owner_.log.change([](DecoderLog& state) { ++state.ended; });
    }
    Result<std::optional<media::Frame>, media::MediaError> next_frame() override {
      // A bounded wait: a test that fails leaves no thread behind for ever.
      owner_.log.wait_until([](const DecoderLog& state) { return state.open; }, kr::test::kEventWaitLimit);
      const double time = double(next_) * 1000.0 / fps_;
      std::shared_ptr<std::uint8_t[]> pixels(new std::uint8_t[64 * 36 * 4]());
      pixels[0] = static_cast<std::uint8_t>(next_);
      ++next_;
      owner_.log.change([&](DecoderLog& state) { state.last_read_ms = time; });
      return std::optional<media::Frame>(media::Frame{.data = std::move(pixels), .time_ms = time, .width = 64, .height = 36});
    }

   private:
    GatedDecoders& owner_;
    double fps_;
    std::uint64_t next_;
  };
};

// A screen source on the gated decoders, decoding in the background, and
// the count of repaints its decoder asked for.
struct BackgroundSource {
  explicit BackgroundSource(GatedDecoders& decoders,
                            std::vector<MediaPiece> pieces = {{.file = "/rec/screen.m3u8"}},
                            std::optional<std::pair<std::uint32_t, std::uint32_t>> strip_size = std::nullopt) {
    auto made = new_media_source(test_gpu(), std::move(pieces), "screen");
    EXPECT_TRUE(made) << made.error().chain();
    source = std::move(*made);
    source.open_reader = decoders.factory();
    decode_in_background(source, [this] { repaints.change([](int& n) { ++n; }); }, strip_size);
  }
  // Asks for `time_ms` until the source holds its exact frame (the news a
  // repaint brings), for at most the overall limit.
  bool shows_exact(double time_ms) {
    for (const auto deadline = steady_clock::now() + kr::test::kEventWaitLimit; steady_clock::now() < deadline;) {
      const int before = repaints.get();
      auto shown = source_frame_at(source, test_gpu(), time_ms);
      if (!shown) return false;
      if (!source.awaiting_exact) return true;
      repaints.wait_until([&](int n) { return n != before; }, std::chrono::seconds(1));
    }
    return false;
  }
  // The exact frame of `time_ms` shown and the frames after it read ahead,
  // so that the decoder rests.
  bool rests_at(double time_ms, GatedDecoders& decoders) {
    return shows_exact(time_ms) && decoders.read_ahead_of(time_ms) && keeps_ahead_of(time_ms);
  }
  // Waits until the decoder keeps the last frame read ahead of `time_ms`: a
  // frame is read before the decoder stores it among its recent ones.
  bool keeps_ahead_of(double time_ms) {
    const DecodeAsk last{time_ms + double(kFramesAhead) * 1000.0 / source.fps, source.fps, source.width_limit};
    for (const auto deadline = steady_clock::now() + kr::test::kEventWaitLimit; steady_clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(1)))
      if (source.background->pick(last).exact) return true;
    return false;
  }
  double held_ms() const { return source.held ? source.held->time_ms : -1; }

  test::Watched<int> repaints;
  MediaSource source;
};

TEST(BackgroundDecoder, NeverWaitsForTheDecoderAndShowsTheExactFrameOnceDecoded) {
  GatedDecoders decoders;
  decoders.set_open(false);
  BackgroundSource screen(decoders);
  // Nothing decoded yet: the call returns at once and holds nothing.
  auto first = source_frame_at(screen.source, test_gpu(), 1000);
  ASSERT_TRUE(first) << first.error().chain();
  EXPECT_FALSE(*first);
  EXPECT_TRUE(screen.source.awaiting_exact);
  EXPECT_FALSE(session::background_has_news(screen.source));
  decoders.set_open(true);
  ASSERT_TRUE(screen.shows_exact(1000));
  EXPECT_EQ(screen.held_ms(), 1000);
  EXPECT_EQ(screen.source.texture.width(), 64u);
  EXPECT_FALSE(background_has_news(screen.source));
}

TEST(BackgroundDecoder, ADraggedPlayheadDecodesOnlyTheNewestTime) {
  GatedDecoders decoders;
  BackgroundSource screen(decoders);
  ASSERT_TRUE(screen.rests_at(1000, decoders));
  // The decoder of the first jump is held while the playhead moves on over
  // three more times; only the newest of them is decoded after it.
  decoders.set_open(false);
  ASSERT_TRUE(source_frame_at(screen.source, test_gpu(), 5000));
  ASSERT_TRUE(decoders.log.wait_until([](const DecoderLog& state) { return state.starts.size() == 2; }));
  for (double t : {9000.0, 13000.0, 17000.0}) {
    auto shown = source_frame_at(screen.source, test_gpu(), t);
    ASSERT_TRUE(shown) << shown.error().chain();
    // Meanwhile the frames at hand show: those around 1000 ms.
    EXPECT_LT(screen.held_ms(), 1100);
    EXPECT_TRUE(screen.source.awaiting_exact);
  }
  decoders.set_open(true);
  ASSERT_TRUE(screen.shows_exact(17000));
  EXPECT_EQ(screen.held_ms(), 17000);
  const std::vector<double> starts = decoders.log.get().starts;
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_NEAR(starts[1], 5000, kFrame60);
  EXPECT_NEAR(starts[2], 17000, kFrame60);
}

TEST(BackgroundDecoder, PlayingFindsItsNextFramesDecodedAhead) {
  GatedDecoders decoders;
  BackgroundSource screen(decoders);
  ASSERT_TRUE(screen.rests_at(2000, decoders));
  // The next frames are there before they are asked for, from the same
  // decoder.
  decoders.set_open(false);
  for (std::size_t k = 1; k <= kFramesAhead; ++k) {
    const double t = 2000 + double(k) * kFrame60;
    auto shown = source_frame_at(screen.source, test_gpu(), t);
    ASSERT_TRUE(shown) << shown.error().chain();
    EXPECT_TRUE(*shown);
    EXPECT_FALSE(screen.source.awaiting_exact) << k;
    EXPECT_NEAR(screen.held_ms(), t, 0.01);
  }
  decoders.set_open(true);
  EXPECT_EQ(decoders.log.get().starts.size(), 1u);
}

TEST(BackgroundDecoder, ShowsTheNearestFrameAtHandUntilTheExactOne) {
  GatedDecoders decoders;
  BackgroundSource screen(decoders);
  ASSERT_TRUE(screen.rests_at(4000, decoders));
  ASSERT_TRUE(screen.rests_at(20000, decoders));
  // Back near the first time: the frames around 4000 ms are nearer than the
  // one held, so the nearest shows at once while the exact one decodes.
  decoders.set_open(false);
  auto near = source_frame_at(screen.source, test_gpu(), 4500);
  ASSERT_TRUE(near) << near.error().chain();
  EXPECT_TRUE(*near);
  EXPECT_TRUE(screen.source.awaiting_exact);
  EXPECT_NEAR(screen.held_ms(), 4000 + double(kFramesAhead) * kFrame60, 0.01);
  // A time the held frame is nearest to keeps it.
  auto kept = source_frame_at(screen.source, test_gpu(), 10000);
  ASSERT_TRUE(kept) << kept.error().chain();
  EXPECT_FALSE(*kept);
  decoders.set_open(true);
  ASSERT_TRUE(screen.shows_exact(10000));
  EXPECT_NEAR(screen.held_ms(), 10000, 0.01);
}

TEST(BackgroundDecoder, ADecoderThatCannotStartIsReportedOnceAsAFailure) {
  GatedDecoders decoders;
  decoders.log.change([](DecoderLog& state) { state.fail_starts = true; });
  BackgroundSource screen(decoders);
  ASSERT_TRUE(source_frame_at(screen.source, test_gpu(), 1000));
  ASSERT_TRUE(screen.repaints.wait_until([](int n) { return n >= 1; }));
  auto failed = source_frame_at(screen.source, test_gpu(), 1000);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().chain().find("broken file"), std::string::npos) << failed.error().chain();
  EXPECT_EQ(screen.source.failed_attempts, 1u);
  // Asking again for the same time repeats the failure without counting it.
  EXPECT_FALSE(source_frame_at(screen.source, test_gpu(), 1000));
  EXPECT_EQ(screen.source.failed_attempts, 1u);
  EXPECT_EQ(decoders.log.get().starts.size(), 1u);
}

TEST(BackgroundDecoder, AnAskAtAPositionedTimeReadsOnFromTheDecoderStartedThere) {
  GatedDecoders decoders;
  std::size_t ended = 0;
  {
    BackgroundSource screen(decoders);
    BackgroundDecoder& background = *screen.source.background;
    ASSERT_TRUE(screen.rests_at(1000, decoders));
    const auto starts = [&] { return decoders.log.get().starts.size(); };
    // The decoder's thread positions decoders without news for the window:
    // looked at until it has, within the overall limit.
    const auto positioned = [&](std::size_t n) {
      for (const auto deadline = steady_clock::now() + kr::test::kEventWaitLimit; steady_clock::now() < deadline;) {
        if (background.positioned_readers() == n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return false;
    };
    // Positioning never waits for a decoder, not even for a held one.
    decoders.set_open(false);
    background_position_readers(screen.source, {20000, 40000, 50000});  // two are kept
    ASSERT_TRUE(decoders.log.wait_until([](const DecoderLog& state) { return state.starts.size() == 3; }));
    ASSERT_TRUE(positioned(2));
    decoders.set_open(true);
    const std::vector<double> started = decoders.log.get().starts;
    EXPECT_NEAR(started[1], 20000, kFrame60);
    EXPECT_NEAR(started[2], 40000, kFrame60);

    struct Ask {
      double time_ms;
      std::size_t starts;      // decoders started once it is shown
      std::size_t positioned;  // decoders positioned then
    };
    const Ask asks[] = {
        {20000, 3, 1},         // at a positioned time: that decoder's first frame
        {20000 + 40 * kFrame60, 3, 1},  // reading on
        {42000, 3, 0},         // within 3 s after the other one
        {60000, 4, 0},         // no decoder there: a new one
    };
    for (const Ask& ask : asks) {
      ASSERT_TRUE(screen.shows_exact(ask.time_ms)) << ask.time_ms;
      EXPECT_NEAR(screen.held_ms(), ask.time_ms, kFrame60 / 2) << ask.time_ms;
      EXPECT_EQ(starts(), ask.starts) << ask.time_ms;
      EXPECT_EQ(background.positioned_readers(), ask.positioned) << ask.time_ms;
    }

    // Other times: the decoders no longer asked for go, new ones start.
    background_position_readers(screen.source, {30000});
    ASSERT_TRUE(positioned(1));
    EXPECT_NEAR(decoders.log.get().starts.back(), 30000, kFrame60);
    // A decoder of another size is not taken over.
    screen.source.width_limit = 32;
    ASSERT_TRUE(screen.shows_exact(30000));
    EXPECT_EQ(starts(), 6u);
    EXPECT_EQ(background.positioned_readers(), 1u);
    background_position_readers(screen.source, {});
    ASSERT_TRUE(positioned(0));
    ended = decoders.log.get().ended;
  }
  // Every decoder goes with the source; the one of 30000 ms went when it
  // was no longer asked for.
  const DecoderLog log = decoders.log.get();
  EXPECT_EQ(log.ended, log.starts.size());
  EXPECT_GE(ended, log.starts.size() - 1);
}

TEST(KeyFrameStrip, ShowsTheNearestKeyFrameOfAnyTimeWhileItsFrameDecodes) {
  testing::ScopedEnv no_ffmpeg_override("KR_FFMPEG", std::nullopt);
  const kr::test::RecordingSpec spec{.session_ms = {6000}, .microphone = false, .input_events = false};
  auto package = testing::generated_package(spec);
  ASSERT_TRUE(package);
  auto sources = locate_recording_sources(*package);
  ASSERT_TRUE(sources) << sources.error().chain();
  const MediaPiece& piece = sources->display_pieces.front();
  auto text = core::read_file(piece.file);
  ASSERT_TRUE(text);
  const auto playlist = media::read_fmp4_playlist(*text, piece.file.parent_path());
  ASSERT_TRUE(playlist);
  ASSERT_GE(playlist->segments.size(), 2u);

  // The decoder is held: every picture shown comes from the strip.
  GatedDecoders decoders;
  decoders.set_open(false);
  BackgroundSource screen(decoders, sources->display_pieces, std::pair{spec.width, spec.height});
  const KeyFrameStrip& strip = screen.source.background->strip();
  ASSERT_TRUE(screen.repaints.wait_until([&](int) { return strip.finished(); }, std::chrono::seconds(60)));
  ASSERT_EQ(strip.size(), playlist->segments.size());
  for (const media::Fmp4Playlist::Segment& segment : playlist->segments) {
    const double t = segment.start_ms + 400;  // nearer this key frame than the next one
    ASSERT_TRUE(source_frame_at(screen.source, test_gpu(), t));
    ASSERT_TRUE(screen.source.held) << t;
    EXPECT_TRUE(screen.source.awaiting_exact);
    EXPECT_EQ(screen.held_ms(), segment.start_ms);
    EXPECT_EQ(screen.source.held->width, kStripWidth);
    EXPECT_EQ(kr::test::coded_frame_index(screen.source.held->pixels(), screen.source.held->width,
                                          screen.source.held->height),
              std::uint32_t(std::lround(segment.start_ms * spec.fps / 1000)))
        << t;
  }
  decoders.set_open(true);
}

// A flat frame of `width` x `height` whose red byte is `shade`.
media::Frame flat_frame(double time_ms, std::uint8_t shade, std::uint32_t width = 64, std::uint32_t height = 36) {
  std::shared_ptr<std::uint8_t[]> pixels(new std::uint8_t[std::size_t{width} * height * 4]);
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
    pixels[i * 4] = shade;
    pixels[i * 4 + 1] = 40;
    pixels[i * 4 + 2] = 200;
    pixels[i * 4 + 3] = 255;
  }
  return {.data = std::move(pixels), .time_ms = time_ms, .width = width, .height = height};
}

TEST(KeyFrameStrip, StaysWithinItsBudgetAndEvenlySpacedHoweverLongTheRecording) {
  // Key frames every 2 s over five hours, into a strip that holds about a
  // hundred of them: it thins as it fills, and stays even.
  KeyFrameStrip one;
  one.add(flat_frame(0, 0));
  const std::size_t picture_bytes = one.bytes();
  ASSERT_GT(picture_bytes, 0u);
  const std::size_t budget = 100 * picture_bytes;
  KeyFrameStrip strip;
  constexpr int kKeyFrames = 9000;
  for (int k = 0; k < kKeyFrames; ++k) {
    strip.add(flat_frame(2000.0 * k, std::uint8_t(k % 256)), budget);
    ASSERT_LE(strip.bytes(), budget) << k;
  }
  ASSERT_GE(strip.size(), 50u);
  const double span = 2000.0 * (kKeyFrames - 1);
  const double spacing = span / double(strip.size() - 1);
  for (double t = 0; t <= span; t += 777) {
    const auto nearest = strip.nearest(t);
    ASSERT_TRUE(nearest) << t;
    EXPECT_LE(std::fabs(nearest->time_ms - t), 0.55 * spacing) << t;
    ASSERT_EQ(nearest->width, 64u);
    const int k = int(std::lround(nearest->time_ms / 2000));
    EXPECT_NEAR(nearest->data[0], k % 256, 4) << "the picture of its own time, " << nearest->time_ms;
  }
}

// A click anywhere on an hour's recording, its exact frame not decoded
// yet: the first picture shown is a key frame within 2 s of it.
TEST(KeyFrameStrip, FirstPictureOfAClickOnAnHourIsNearItsTime) {
  testing::ScopedEnv no_ffmpeg_override("KR_FFMPEG", std::nullopt);
  const kr::test::RecordingSpec spec{
      .session_ms = {3'600'000}, .fps = 1, .preset = "ultrafast", .microphone = false, .input_events = false};
  auto package = testing::generated_package(spec);
  ASSERT_TRUE(package);
  auto sources = locate_recording_sources(*package);
  ASSERT_TRUE(sources) << sources.error().chain();

  GatedDecoders decoders;
  decoders.set_open(false);
  BackgroundSource screen(decoders, sources->display_pieces, std::pair{spec.width, spec.height});
  const KeyFrameStrip& strip = screen.source.background->strip();
  ASSERT_TRUE(screen.repaints.wait_until([&](int) { return strip.finished(); }, std::chrono::seconds(120)));
  EXPECT_LE(strip.bytes(), kStripBytes);
  for (const double click_ms : {0.0, 1'000.0, 59'500.0, 92'200.0, 600'001.0, 1'799'999.0, 2'400'300.0, 3'599'000.0}) {
    ASSERT_TRUE(source_frame_at(screen.source, test_gpu(), click_ms));
    ASSERT_TRUE(screen.source.held) << click_ms;
    EXPECT_TRUE(screen.source.awaiting_exact);
    EXPECT_LE(std::fabs(screen.held_ms() - click_ms), 2000.0) << click_ms;
    const auto index = kr::test::coded_frame_index(screen.source.held->pixels(), screen.source.held->width,
                                                   screen.source.held->height);
    EXPECT_EQ(index, std::uint32_t(std::lround(screen.held_ms() * spec.fps / 1000))) << click_ms;
  }
  decoders.set_open(true);
}

}  // namespace
}  // namespace kr::session
