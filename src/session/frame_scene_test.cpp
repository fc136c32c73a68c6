// The frame scene on real packages around a generated recording: the order
// of the layer groups, title cards, the source time asked of the screen, the
// full-screen camera, the held frame of a transition, what a decoding
// failure does, and the decoders kept at the cuts ahead.

#include "session/frame_scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>
#include <string>
#include <variant>
#include <vector>

#include "project/document/items.hpp"
#include "project/timeline/scene_lists.hpp"
#include "render/compositor.hpp"
#include "render/testing/test_gpu.hpp"
#include "core/testing/watched.hpp"
#include "session/background_decoder.hpp"
#include "session/edit_session.hpp"
#include "session/frame_background.hpp"
#include "session/package_test_support.hpp"
#include "session/session_queries.hpp"
#include "session/session_test_support.hpp"

namespace kr::session {
namespace {

using render::testing::test_gpu;
using namespace testing;

const kr::test::RecordingSpec kSpec{.session_ms = {4000}, .camera = true};
constexpr std::uint32_t kW = 640;
constexpr std::uint32_t kH = 360;

// A package written around the shared recording of `kSpec` and opened.
struct OpenedPackage {
  SessionFolder folder;
  std::optional<EditSession> session;

  explicit OpenedPackage(const project::Project& project) {
    const fs::path path = write_package(folder / "Take.kestrova", kSpec, project);
    auto opened = open_package(path, test_gpu());
    EXPECT_TRUE(opened) << opened.error().chain();
    if (opened) session.emplace(std::move(*opened));
  }
  EditSession& operator*() { return *session; }
  EditSession* operator->() { return &*session; }
};

project::Project project_of(std::vector<project::Slice> slices) {
  project::Project project = recording_project(kSpec);
  project.scenes.front().slices = std::move(slices);
  return project;
}

project::Slice card_slice(std::string id, double length_ms, std::optional<std::string> background) {
  project::Slice slice = video_slice(std::move(id), 1000, 1000);
  slice.krCard = project::Card{length_ms, std::move(background)};
  return slice;
}

project::Slice with_transition(project::Slice slice, std::string kind, double length_ms) {
  slice.krTransition = project::Transition{std::move(kind), length_ms};
  return slice;
}

// The layer kinds in order, runs of one kind counted once.
enum Kind { Textured, Camera, Cursor, Solid, Mask, Click, Overlay };
std::vector<Kind> kind_runs(const std::vector<render::Layer>& layers) {
  std::vector<Kind> runs;
  for (const render::Layer& layer : layers) {
    const Kind kind = Kind(layer.kind.index());
    if (runs.empty() || runs.back() != kind) runs.push_back(kind);
  }
  return runs;
}

int count_of(const std::vector<render::Layer>& layers, Kind kind) {
  int n = 0;
  for (const render::Layer& layer : layers) n += Kind(layer.kind.index()) == kind;
  return n;
}

// A project with something in every group at 1100 ms: a device around the
// screen, a blur mask, a title that blurs and dims the screen behind it,
// click rings (the recording presses at 1000 ms), the camera and the
// cursor; the caption and shortcut caps are given to the session.
project::Project every_group_project() {
  project::Project project = recording_project(kSpec);
  project::Config& config = project.config;
  config.device.enableMockup = true;
  config.device.frameKey = "punch-hole-black";
  config.cursor.clickEffect = project::ClickEffect{project::ClickEffect::Circle{}};
  config.captions.enableShortcuts = true;
  project::Scene& scene = project.scenes.front();
  scene.masks.push_back(project::new_mask(0, 4000, "sensitive-data", {{20, 20, 100, 40}}));
  project::Clip title = title_clip("title", "Every group", 0, 4000);
  title.backdropBlur = 0.5;
  title.backdropDim = 0.3;
  project::write_scene_tracks(scene, {track("titles", project::TimelineTrackKind::Text, {title})});
  return project;
}

void give_caption_and_caps(EditSession& session) {
  session.captions.words = {{"Hello", 900, 1400}, {"there", 1400, 1800}};
  set_caption_compact(session.captions, false, true);
  session.shortcut_labels.labels = {{{"⌘", "K"}, 1000}};
}

TEST(FrameScene, DrawsEveryGroupInItsOrder) {
  OpenedPackage package(every_group_project());
  ASSERT_TRUE(package.session);
  give_caption_and_caps(*package);
  auto scene = build_frame_scene(*package, 1100, kW, kH);
  ASSERT_TRUE(scene) << scene.error().chain();
  const std::vector<render::Layer>& layers = scene->layers;

  // Body, screen, mask and backdrop blur, backdrop veil, click, the
  // device's camera hole, camera, cursor, title, caption and caps.
  EXPECT_EQ(kind_runs(layers), (std::vector<Kind>{Solid, Textured, Mask, Solid, Click, Solid, Camera, Cursor, Overlay,
                                                  Cursor}));
  EXPECT_EQ(count_of(layers, Mask), 2);
  ASSERT_GE(layers.size(), 3u);
  const auto& caption = std::get<render::Layer::Cursor>(layers[layers.size() - 2].kind);
  const auto& caps = std::get<render::Layer::Cursor>(layers.back().kind);
  EXPECT_LT(caps.rect.y, caption.rect.y) << "the caps sit above the caption";

  const auto screen = std::find_if(layers.begin(), layers.end(), [](const render::Layer& l) {
    return std::holds_alternative<render::Layer::Textured>(l.kind);
  });
  const auto& drawn = std::get<render::Layer::Textured>(screen->kind);
  EXPECT_TRUE(drawn.texture == package->screen.texture);
  EXPECT_FALSE(drawn.shadow) << "the device casts the shadow";
  EXPECT_TRUE(package->frame_state.screen_shown);
  const project::Rect& stored = package->frame_state.screen_rect;
  EXPECT_EQ(drawn.rect, (render::Rect{stored.x, stored.y, stored.width, stored.height}));
  EXPECT_EQ(scene->width, kW);
  EXPECT_EQ(scene->height, kH);
  EXPECT_FALSE(scene->hold_id);
  EXPECT_FALSE(scene->transition);
}

TEST(FrameScene, FullScreenCameraHidesTheScreenGroupButNotTheTextOverIt) {
  project::Project project = every_group_project();
  project.config.defaultLayout.type = "fullscreen-camera";
  OpenedPackage package(project);
  ASSERT_TRUE(package.session);
  give_caption_and_caps(*package);
  auto scene = build_frame_scene(*package, 1100, kW, kH);
  ASSERT_TRUE(scene) << scene.error().chain();
  // No device, screen, mask, backdrop, click or cursor: the camera, the
  // title, the caption and the caps.
  EXPECT_EQ(kind_runs(scene->layers), (std::vector<Kind>{Camera, Overlay, Cursor}));
  EXPECT_EQ(count_of(scene->layers, Cursor), 2);
  EXPECT_FALSE(package->frame_state.screen_shown);
}

TEST(FrameScene, ACardDrawsItsBackgroundAndTrackItemsAndTheNextFrameSnaps) {
  project::Project project = project_of({video_slice("a", 0, 1000), card_slice("card", 500, "#102030"),
                                         video_slice("b", 1000, 2000)});
  project::write_scene_tracks(project.scenes.front(),
                              {track("titles", project::TimelineTrackKind::Text, {title_clip("t", "Card", 0, 3000)})});
  OpenedPackage package(project);
  ASSERT_TRUE(package.session);

  ASSERT_TRUE(build_frame_scene(*package, 980, kW, kH));
  auto card = build_frame_scene(*package, 1200, kW, kH);
  ASSERT_TRUE(card) << card.error().chain();
  EXPECT_EQ(kind_runs(card->layers), std::vector<Kind>{Overlay}) << "the title only";
  EXPECT_EQ(card->layers.size(), 1u);
  const auto* color = std::get_if<render::FrameBackground::Color>(&card->background.kind);
  ASSERT_NE(color, nullptr);
  EXPECT_NEAR(color->color.g, 32 / 255.0, 1e-6);
  EXPECT_FALSE(package->frame_state.previous_time_ms);
  EXPECT_FALSE(package->frame_state.screen_shown);

  // 20 ms after the card the recording's springs have started again at
  // rest where the card ends: the cursor motion started at the next
  // slice's first source time.
  ASSERT_TRUE(build_frame_scene(*package, 1520, kW, kH));
  EXPECT_DOUBLE_EQ(package->cursor_motion.start_ms, 1000);

  // A card colour that does not read gives the project's background.
  package->package.project.scenes.front().slices[1].krCard->background = "not a colour";
  auto plain = build_frame_scene(*package, 1200, kW, kH);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->background.kind.index(), frame_background(*package).kind.index());
  EXPECT_FALSE(std::holds_alternative<render::FrameBackground::Color>(plain->background.kind));
}

TEST(FrameScene, TheScreenIsAskedForTimesInsideTheSliceAndTheVideo) {
  OpenedPackage package(project_of({video_slice("a", 0, 2000)}));
  ASSERT_TRUE(package.session);
  FakeDecoders decoders;
  package->screen.open_reader = decoders.factory();
  ASSERT_EQ(package->sources.fps, 60);

  // At 60 frames a second the last frame period (1983.33 .. 2000) is never
  // asked for, at the end or past it.
  for (double t : {1983.0, 1999.5, 2000.0, 1e9}) {
    ASSERT_TRUE(build_frame_scene(*package, t, kW, kH)) << t;
    ASSERT_TRUE(package->screen.held);
    EXPECT_LE(package->screen.held->time_ms, 1983.34) << t;
  }
  EXPECT_EQ(package->frame_state.previous_time_ms, 2000) << "a time past the end is the end";

  for (double t : {-250.0, std::nan("")}) {
    ASSERT_TRUE(build_frame_scene(*package, t, kW, kH)) << t;
    EXPECT_EQ(package->screen.held->time_ms, 0) << t;
    EXPECT_EQ(package->frame_state.previous_time_ms, 0) << t;
  }
}

// Play across two cuts (one forward within a few seconds, one back) on the
// real decoders in the background: each piece's first frame comes from a
// decoder started at its start while the piece before it played.
TEST(FrameScene, PlayingAcrossACutReadsOnFromTheDecoderStartedAtTheCut) {
  OpenedPackage package(project_of({video_slice("a", 0, 1000), video_slice("b", 2500, 3500),
                                    video_slice("c", 1500, 2000)}));
  ASSERT_TRUE(package.session);
  struct Starts {
    std::mutex mutex;
    std::vector<double> start_ms;
  };
  auto starts = std::make_shared<Starts>();
  package->screen.open_reader = [starts, real = video_file_readers()](const ReaderRequest& request) {
    {
      std::lock_guard lock(starts->mutex);
      starts->start_ms.push_back(request.start_ms);
    }
    return real(request);
  };
  const auto started = [&] {
    std::lock_guard lock(starts->mutex);
    return starts->start_ms;
  };
  test::Watched<int> repaints;
  session_decode_in_background(*package, [&] { repaints.change([](int& n) { ++n; }); });
  const BackgroundDecoder& screen = *package->screen.background;
  // Draws output time `t` until the screen shows its exact frame.
  const auto settle = [&](double t) {
    return repaints.wait_until([&](int) {
      EXPECT_TRUE(build_frame_scene(*package, t, kW, kH));
      return !package->screen.awaiting_exact;
    });
  };
  ASSERT_TRUE(settle(0));
  for (double t = 0; t < 1000 - 1000.0 / 60; t += 1000.0 / 60) ASSERT_TRUE(settle(t));
  // The two cuts ahead have their decoders.
  for (const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
       screen.positioned_readers() < 2 && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(screen.positioned_readers(), 2u);
  const std::vector<double> before = started();
  ASSERT_GE(before.size(), 3u);
  const double h = 500.0 / 60;
  EXPECT_NEAR(before[before.size() - 2], 2500 - h, 1);
  EXPECT_NEAR(before.back(), 1500 - h, 1);

  struct Cut {
    double output_ms;
    double source_ms;
  };
  for (const Cut cut : {Cut{1000, 2500}, Cut{2000, 1500}}) {
    ASSERT_TRUE(settle(cut.output_ms)) << cut.output_ms;
    ASSERT_TRUE(package->screen.held);
    EXPECT_NEAR(package->screen.held->time_ms, cut.source_ms, h) << cut.output_ms;
  }
  EXPECT_EQ(started(), before) << "no decoder started at a cut";
}

TEST(FrameScene, TransitionKindCodes) {
  const std::pair<const char*, int> cases[] = {{"blur", 2}, {"fade-black", 1}, {"crossfade", 0}, {"Blur", 0}, {"", 0}};
  for (const auto& [kind, code] : cases) EXPECT_EQ(transition_kind_code(kind), code) << kind;
}

// Output 0..1000 plays 0..1000; slice 1 jumps to 1500..3000 and opens with
// a 300 ms cross-fade at output 1000.
project::Project crossfade_project() {
  return project_of({video_slice("a", 0, 1000), with_transition(video_slice("b", 1500, 3000), "crossfade", 300)});
}

TEST(FrameScene, FramesBeforeATransitionAreHeldAndTheTransitionFindsThem) {
  OpenedPackage package(crossfade_project());
  ASSERT_TRUE(package.session);
  FakeDecoders decoders;
  package->screen.open_reader = decoders.factory();
  auto compositor = render::compositor_new(test_gpu());
  ASSERT_TRUE(compositor) << compositor.error().text();
  const std::uint64_t key = held_frame_key(*package, 1);

  for (int i = 0; i * 1000.0 / 60 < 1400; ++i) {
    const double t = i * 1000.0 / 60;
    render::FrameScene scene;
    scene_transition_state(*package, scene, t);
    EXPECT_EQ(scene.hold_id.has_value(), t >= 750 && t < 1000) << t;
    if (scene.hold_id) {
      EXPECT_EQ(*scene.hold_id, key);
    }
    ASSERT_EQ(scene.transition.has_value(), t >= 1000 && t < 1300) << t;
    if (scene.transition) {
      EXPECT_EQ(scene.transition->held_id, key) << t;
      EXPECT_EQ(scene.transition->kind, 0);
      EXPECT_NEAR(scene.transition->progress, (t - 1000) / 300, 1e-3);
    }
    EXPECT_EQ(held_frame_fill_time(*package, *compositor, t, kW, kH), std::nullopt) << "no extra build at " << t;
    ASSERT_TRUE(render_session_frame(*package, *compositor, t, kW, kH)) << t;
  }
  EXPECT_TRUE(render::held_frame_usable(*compositor, key));
}

TEST(FrameScene, ASeekIntoATransitionHoldsTheFrameBeforeItOnce) {
  OpenedPackage package(crossfade_project());
  ASSERT_TRUE(package.session);
  FakeDecoders decoders;
  package->screen.open_reader = decoders.factory();
  auto compositor = render::compositor_new(test_gpu());
  ASSERT_TRUE(compositor) << compositor.error().text();
  const std::uint64_t key = held_frame_key(*package, 1);

  EXPECT_EQ(held_frame_fill_time(*package, *compositor, 1150, kW, kH), 999);
  ASSERT_TRUE(render_session_frame(*package, *compositor, 1150, kW, kH));
  EXPECT_TRUE(render::held_frame_usable(*compositor, key));
  EXPECT_EQ(package->frame_state.previous_time_ms, 1150) << "the frame at t was built last";
  EXPECT_EQ(held_frame_fill_time(*package, *compositor, 1166, kW, kH), std::nullopt) << "once only";

  // Another size, or an edit since, needs the frame again.
  EXPECT_EQ(held_frame_fill_time(*package, *compositor, 1166, kW * 2, kH * 2), 999);
  package->revision += 1;
  EXPECT_EQ(held_frame_fill_time(*package, *compositor, 1166, kW, kH), 999);
  // Times outside the transition never need it.
  EXPECT_EQ(held_frame_fill_time(*package, *compositor, 900, kW, kH), std::nullopt);
  EXPECT_EQ(held_frame_fill_time(*package, *compositor, 1300, kW, kH), std::nullopt);
}

TEST(FrameScene, ATransitionIntoTheFirstSliceHasNoHeldFrame) {
  OpenedPackage package(project_of({with_transition(video_slice("a", 0, 2000), "fade-black", 500)}));
  ASSERT_TRUE(package.session);
  auto compositor = render::compositor_new(test_gpu());
  ASSERT_TRUE(compositor) << compositor.error().text();
  auto scene = build_frame_scene(*package, 200, kW, kH);
  ASSERT_TRUE(scene);
  ASSERT_TRUE(scene->transition);
  EXPECT_FALSE(scene->transition->held_id);
  EXPECT_EQ(scene->transition->kind, 1);
  EXPECT_EQ(held_frame_fill_time(*package, *compositor, 200, kW, kH), std::nullopt);
}

TEST(FrameScene, AScreenDecodeFailureIsTheFramesErrorACameraOneIsNot) {
  OpenedPackage package(recording_project(kSpec));
  ASSERT_TRUE(package.session);
  FakeDecoders broken;
  broken.start_error = media::MediaError::ffmpeg_failed("exit code: 1", "broken input");

  {
    FakeDecoders screen;
    package->screen.open_reader = screen.factory();
    package->camera->open_reader = broken.factory();
    CapturedLog log("kr_session");
    auto scene = build_frame_scene(*package, 500, kW, kH);
    ASSERT_TRUE(scene) << scene.error().chain();
    EXPECT_EQ(count_of(scene->layers, Camera), 1) << "drawn with its last picture";
    EXPECT_EQ(log.count("camera decode failed at 500 ms"), 1);
  }

  package->screen = *new_media_source(test_gpu(), package->screen.pieces, "screen");
  package->screen.open_reader = broken.factory();
  auto failed = build_frame_scene(*package, 600, kW, kH);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), SessionError(*broken.start_error));
}

}  // namespace
}  // namespace kr::session
