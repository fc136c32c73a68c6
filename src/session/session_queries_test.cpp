#include "session/session_queries.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "render/compositor.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/package_test_support.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;
using render::testing::test_gpu;

// A session that was never opened: enough for the queries that only read
// its segments, recording size and layout.
EditSession session_of(std::vector<project::Slice> slices, std::uint32_t width, std::uint32_t height,
                       double fps = 50, std::vector<RecordedArea> areas = {}) {
  EditSession session;
  session.package.path = "/packages/Demo.kestrova";
  session.package.project.config = project::default_config();
  session.segments = engine::timeline_segments(slices);
  session.sources.fps = fps;
  session.sources.video_width = width;
  session.sources.video_height = height;
  session.recorded_areas = std::move(areas);
  session.output_layout =
      session_output_size(session.package.project.config, width, height, session.recorded_areas);
  return session;
}

project::Slice card(std::string id, double source_ms, double duration_ms) {
  project::Slice slice = testing::video_slice(std::move(id), source_ms, source_ms);
  slice.krCard = project::Card{};
  slice.krCard->durationMs = duration_ms;
  return slice;
}

TEST(SessionQueries, FrameSourceTime) {
  // 0-4000 plays 0-4000; 4000-5000 is a card held at 2000; 5000-6000 plays
  // 6000-8000 at double speed. One frame lasts 20 ms.
  const EditSession session = session_of(
      {testing::video_slice("a", 0, 4000), card("c", 2000, 1000), testing::video_slice("b", 6000, 8000, 0.5)},
      1920, 1080);
  const struct {
    double t, source;
  } cases[] = {
      {-100, 0},     {0, 0},       {1000, 1000}, {3999, 3980},  // the last frame of the slice
      {4000, 2000},  {4999, 2000}, {5000, 6000}, {5500, 7000},
      {6000, 7980},  {1e9, 7980},  // past the end: the last segment's final frame
  };
  for (const auto& c : cases) EXPECT_EQ(frame_source_time(session, c.t), c.source) << c.t;
  EXPECT_EQ(frame_source_time(session_of({}, 1920, 1080), 1000), 0) << "no segments";
  EXPECT_EQ(frame_source_time(session_of({testing::video_slice("a", 0, 4000)}, 1920, 1080, 0), 5000), 3000)
      << "a frame rate below 1 counts as 1";
}

TEST(SessionQueries, AreaWidthsAreEvenAndAtLeastTwo) {
  const std::vector<RecordedArea> narrowing = {{0, 0, 1, 1, 0}, {0, 0, 0.75, 1, 5000}};
  const struct {
    std::uint32_t video_width, video_height;
    double t;
    std::uint32_t height, width;
  } cases[] = {
      {1920, 1080, 1000, 1080, 1920}, {1920, 1080, 6000, 1080, 1440}, {1920, 1080, 1000, 1, 2},
      {1920, 1080, 1000, 0, 2},       {1000, 1000, 1000, 101, 100},   {1366, 768, 1000, 101, 180},
      {0, 0, 1000, 720, 720},         {1, 100000, 1000, 1080, 2},     {100000, 1, 1000, 100000, 4294967294u},
  };
  for (const auto& c : cases) {
    const EditSession session =
        session_of({testing::video_slice("a", 0, 10000)}, c.video_width, c.video_height, 50, narrowing);
    const auto [width, height] = session_area_size_at(session, c.t, c.height);
    EXPECT_EQ(width, c.width) << c.video_width << "x" << c.video_height << " at " << c.height;
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(width % 2, 0u);
    EXPECT_GE(width, 2u);
  }
}

TEST(SessionQueries, PictureSizeFollowsTheScreenPart) {
  EditSession session =
      session_of({testing::video_slice("a", 0, 10000)}, 1920, 1080, 50, {{0, 0, 1, 1, 0}, {0, 0, 0.75, 0.5, 5000}});
  EXPECT_EQ(session_picture_size_at(session, 1000), (std::pair<std::uint32_t, std::uint32_t>{1920, 1080}));
  EXPECT_EQ(session_picture_size_at(session, 6000), (std::pair<std::uint32_t, std::uint32_t>{1440, 540}));
  session.package.project.config.crop.rect01 = {0, 0, 0.001, 0.5};
  session.output_layout = session_output_size(session.package.project.config, 1920, 1080, session.recorded_areas);
  EXPECT_EQ(session_picture_size_at(session, 1000), (std::pair<std::uint32_t, std::uint32_t>{2, 540}));
}

TEST(SessionQueries, VoiceOverFilesStayInTheirFolder) {
  const EditSession session = session_of({}, 1920, 1080);
  EXPECT_EQ(voice_over_file_path(session, "take-1.m4a"),
            fs::path("/packages/Demo.kestrova/voiceovers/take-1.m4a"));
  for (const char* name : {"/home/user/take.m4a", "../take.m4a", "sub/take.m4a", "..", ""})
    EXPECT_FALSE(voice_over_file_path(session, name)) << name;
}

TEST(SessionQueries, RawVideoFrame) {
  testing::SessionFolder folder;
  const kr::test::RecordingSpec spec{};
  auto opened = open_package(testing::write_package(folder / "Demo.kestrova", spec), test_gpu());
  ASSERT_TRUE(opened) << opened.error().chain();
  EditSession& session = *opened;
  session.preview_width = 160;
  session.decode_divisor = 2;
  session.frame_state.previous_time_ms = 1234;
  // Show the right half of the recording, as a joined recording would.
  session.recorded_areas = {{0.5, 0, 0.5, 1, 0}};

  auto scene = session_video_frame_at(session, 2500, 320, 360);
  ASSERT_TRUE(scene) << scene.error().chain();
  EXPECT_EQ(session.screen.width_limit, 160u);
  EXPECT_EQ(session.screen.fps, 30);
  EXPECT_FALSE(session.frame_state.previous_time_ms);
  EXPECT_EQ(scene->width, 320u);
  EXPECT_EQ(scene->height, 360u);
  EXPECT_FALSE(scene->hold_id);
  ASSERT_EQ(scene->layers.size(), 1u);
  const auto* screen = std::get_if<render::Layer::Textured>(&scene->layers[0].kind);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->uv, (render::Rect{0.5, 0, 0.5, 1}));
  EXPECT_EQ(screen->rect, (render::Rect{0, 0, 320, 360}));
  EXPECT_EQ(screen->texture, session.screen.texture);
  EXPECT_FALSE(screen->shadow);

  auto compositor = render::compositor_new(test_gpu());
  ASSERT_TRUE(compositor) << compositor.error().text();
  ASSERT_TRUE(render::composite_frame(*compositor, *scene));
  auto pixels = render::read_back_frame(*compositor);
  ASSERT_TRUE(pixels);
  ASSERT_TRUE(kr::test::write_rgba_png(testing::picture_folder() / "raw_video_frame_2500.png", *pixels, 320, 360));

  // The whole picture carries the frame's index in its top band.
  session.recorded_areas.clear();
  scene = session_video_frame_at(session, 2500, 320, 180);
  ASSERT_TRUE(scene);
  ASSERT_TRUE(render::composite_frame(*compositor, *scene));
  pixels = render::read_back_frame(*compositor);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(kr::test::coded_frame_index(*pixels, 320, 180), kr::test::display_index_at(spec, 2500));

  // A channel that cannot decode reports it.
  fs::remove_all(folder / "Demo.kestrova" / "recording");
  session.screen.reader.reset();
  session.screen.held.reset();
  auto failed = session_video_frame_at(session, 500, 320, 180);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().media_error()) << failed.error().chain();
}

}  // namespace
}  // namespace kr::session
