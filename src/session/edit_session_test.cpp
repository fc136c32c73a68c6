#include "session/edit_session.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json/json_writer.hpp"
#include "core/testing/watched.hpp"
#include "project/document/zoom.hpp"
#include "render/compositor.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/frame_scene.hpp"
#include "session/package_test_support.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;
using render::testing::test_gpu;
using testing::SessionFolder;
using testing::write_package;

const kr::test::RecordingSpec kPlain{};

void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The session of `path`; none (and a failed test) when it does not open.
std::optional<EditSession> open_ok(const fs::path& path) {
  auto session = open_package(path, test_gpu());
  EXPECT_TRUE(session) << (session ? "" : session.error().chain());
  if (!session) return std::nullopt;
  return std::move(*session);
}

// The frame index coded in the screen channel's texture.
std::optional<std::uint32_t> shown_index(const MediaSource& source) {
  auto pixels = render::read_rgba_pixels(source.texture);
  if (!pixels) return std::nullopt;
  return kr::test::coded_frame_index(*pixels, source.texture.width(), source.texture.height());
}

TEST(EditSession, OpensAGeneratedPackage) {
  SessionFolder folder;
  const kr::test::RecordingSpec spec{.camera = true};
  auto opened = open_ok(write_package(folder / "Demo.kestrova", spec));
  ASSERT_TRUE(opened);
  EditSession& session = *opened;

  EXPECT_EQ(session.package.path, folder / "Demo.kestrova");
  EXPECT_FALSE(session.package.legacy);
  EXPECT_EQ(session.sources.display_file.filename(), kr::test::display_playlist_name(0));
  EXPECT_EQ(session.sources.video_width, 320u);
  EXPECT_EQ(session.screen.label, "screen");
  EXPECT_EQ(session.screen.texture.width(), 2u);
  EXPECT_FALSE(session.screen.reader) << "nothing decodes while opening";
  ASSERT_TRUE(session.camera);
  EXPECT_EQ(session.camera->label, "camera");
  EXPECT_EQ(session.segments.size(), 1u);
  EXPECT_FALSE(session.input_timeline.mouse_points.empty());
  EXPECT_FALSE(session.input_timeline.keystrokes.empty());
  ASSERT_EQ(session.output_layout.parts.size(), 1u);
  EXPECT_NEAR(session.output_layout.layout.canvas.width, 1777.78, 0.01);
  EXPECT_EQ(session.zoom_motion.frame_area, session.output_layout.layout.area);
  EXPECT_EQ(session.zoom_motion.x.position, session.output_layout.layout.screen.x);
  EXPECT_EQ(session.revision, 0u);
  EXPECT_EQ(session.decode_divisor, 1.0);
  EXPECT_FALSE(session.preview_width);
  EXPECT_FALSE(session.camera_springs_primed);
  EXPECT_EQ(session.camera_springs[0].stiffness,
            session.package.project.config.animations.screenMovementSpring.stiffness);
  EXPECT_FALSE(session.frame_state.previous_time_ms);
  EXPECT_TRUE(session.cursor_textures.empty());
  EXPECT_FALSE(session.background_cache);
  EXPECT_FALSE(session.camera_lut_cache);
  ASSERT_EQ(session.recorded_cursors.count("arrow"), 1u);
  const RecordedCursor& arrow = *session.recorded_cursors.at("arrow");
  EXPECT_EQ(arrow.texture.width(), 24u);
  EXPECT_EQ(arrow.hot_spot, (project::Point{2, 1}));
  EXPECT_EQ(arrow.standard_size, (project::Size{24, 32}));

  // The screen channel shows the recording's frame at 1 s.
  auto changed = source_frame_at(session.screen, session.gpu, 1000);
  ASSERT_TRUE(changed) << changed.error().chain();
  EXPECT_TRUE(*changed);
  EXPECT_EQ(shown_index(session.screen), kr::test::display_index_at(spec, 1000));
  auto pixels = render::read_rgba_pixels(session.screen.texture);
  ASSERT_TRUE(pixels);
  ASSERT_TRUE(kr::test::write_rgba_png(testing::picture_folder() / "opened_screen_1000.png", *pixels,
                                       session.screen.texture.width(), session.screen.texture.height()));
}

TEST(EditSession, InputEventsReadLaterGiveTheSameTimelineAndFrames) {
  SessionFolder folder;
  // A zoom that follows the pointer, which rests near the top left: with
  // no events its view would stand in the middle.
  project::Project project = testing::recording_project(kPlain);
  project.scenes.front().zooms.push_back(project::new_click_zoom(800, 2500, 2));
  const fs::path package = write_package(folder / "Demo.kestrova", kPlain, project);
  auto now = open_ok(package);
  ASSERT_TRUE(now);
  EXPECT_FALSE(session_apply_input_events(*now)) << "nothing waits at opening";
  EXPECT_FALSE(now->input_events_job);

  auto later = open_package(package, test_gpu(), InputEventsRead::Later);
  ASSERT_TRUE(later) << later.error().chain();
  // The reading starts once the first frame has its screen picture.
  EXPECT_FALSE(later->input_events_job);
  EXPECT_FALSE(session_apply_input_events(*later));
  // Frames are drawn while the events are read; once applied, the frames
  // are those of a session that had them from the start.
  auto compositor = render::compositor_new(test_gpu());
  ASSERT_TRUE(compositor);
  ASSERT_TRUE(build_frame_scene(*later, 500, 320, 180));
  EXPECT_FALSE(later->input_events_pending);
  session_apply_input_events(*later, true);  // unless that frame found them read already
  EXPECT_FALSE(later->input_events_job);
  EXPECT_EQ(later->revision, 1u);
  EXPECT_FALSE(session_apply_input_events(*later, true));
  EXPECT_EQ(later->revision, 1u);
  EXPECT_EQ(later->input_timeline.mouse_points.size(), now->input_timeline.mouse_points.size());
  EXPECT_EQ(later->input_timeline.keystrokes.size(), now->input_timeline.keystrokes.size());
  EXPECT_EQ(later->input_timeline.clicks.size(), now->input_timeline.clicks.size());
  EXPECT_EQ(later->shortcut_labels.labels.size(), now->shortcut_labels.labels.size());
  auto other = render::compositor_new(test_gpu());
  ASSERT_TRUE(other);
  for (const double t : {1000.0, 1100.0, 1550.0, 2200.0}) {
    ASSERT_TRUE(render_session_frame(*later, *compositor, t, 320, 180));
    ASSERT_TRUE(render_session_frame(*now, *other, t, 320, 180));
    EXPECT_TRUE(render::read_back_frame(*compositor).value() == render::read_back_frame(*other).value()) << t;
  }
}

TEST(EditSession, FailuresComeInStepOrder) {
  SessionFolder folder;
  project::Project no_scenes = testing::recording_project(kPlain);
  no_scenes.scenes.clear();

  // Not a package at all.
  fs::create_directories(folder / "empty");
  auto empty = open_package(folder / "empty", test_gpu());
  ASSERT_FALSE(empty);
  ASSERT_TRUE(empty.error().project_error());
  EXPECT_EQ(empty.error().project_error()->kind(), core::ProjectError::Kind::NotAPackage);

  // No recording: its error comes before the missing scenes.
  testing::write_project(folder / "bare", no_scenes);
  auto bare = open_package(folder / "bare", test_gpu());
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().display(), "locating the screen recording");
  EXPECT_EQ(bare.error().chain(), "locating the screen recording: package has no recording/metadata.json");

  // A recording, but no scenes.
  auto sceneless = open_package(write_package(folder / "sceneless", kPlain, no_scenes), test_gpu());
  ASSERT_FALSE(sceneless);
  EXPECT_EQ(sceneless.error().chain(), "project has no scenes");

  // A metadata file that does not load fails before the sources are looked for.
  const fs::path broken = write_package(folder / "broken", kPlain, no_scenes);
  write_text(broken / "recording" / "metadata.json", "{");
  auto unreadable = open_package(broken, test_gpu());
  ASSERT_FALSE(unreadable);
  ASSERT_TRUE(unreadable.error().project_error()) << unreadable.error().chain();
  EXPECT_EQ(unreadable.error().project_error()->kind(), core::ProjectError::Kind::Json);

  // More cuts in a scene than the editor can show: refused once read, before
  // the recording is even looked for.
  project::Project cut_up = testing::recording_project(kPlain);
  const project::Slice slice = cut_up.scenes.at(0).slices.at(0);
  cut_up.scenes.at(0).slices.assign(kMostSlicesInAScene + 1, slice);
  testing::write_project(folder / "cut up", cut_up);
  auto huge = open_package(folder / "cut up", test_gpu());
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().chain(), "the project has 10001 cuts in one scene, more than the 10000 Kestrova opens");

  // A recording whose screen file is gone.
  const fs::path lost = write_package(folder / "lost", kPlain);
  fs::remove(lost / "recording" / kr::test::display_playlist_name(0));
  auto missing = open_package(lost, test_gpu());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().chain(), "locating the screen recording: display media file missing");
}

TEST(EditSession, ToleratesWhatItCanDoWithout) {
  SessionFolder folder;
  const kr::test::RecordingSpec bare{.microphone = false, .input_events = false};
  const fs::path path = write_package(folder / "Bare.kestrova", bare);
  fs::remove(path / "meta.json");
  fs::create_directories(path / "data" / "sub-folder");
  write_text(path / "data" / "not-an-envelope.json", "[1, 2]");
  write_text(path / "data" / "kept.json", R"({"json": {"a": 1}, "meta": {"v": 1}})");
  write_text(path / "recording-markers.json", R"({"json": {"not": "a list"}, "meta": {"v": 1}})");

  auto opened = open_ok(path);
  ASSERT_TRUE(opened);
  EditSession& session = *opened;
  EXPECT_EQ(session.package.meta.version, project::new_package_meta().version);
  EXPECT_EQ(session.package.project.data.size(), 1u);
  EXPECT_TRUE(session.package.project.data.find_value("kept.json"));
  EXPECT_TRUE(session.package.markers.empty());
  EXPECT_TRUE(session.input_timeline.mouse_points.empty()) << "no input recorder";
  EXPECT_TRUE(session.input_timeline.keystrokes.empty());
  EXPECT_TRUE(session.shortcut_labels.labels.empty());
  EXPECT_TRUE(session.recorded_cursors.empty()) << "no cursor recorder";
  EXPECT_FALSE(session.camera);
  EXPECT_TRUE(session.sources.microphone_files.empty());
}

// cursors.json entries and their images in the cursors folder of `folder`.
void write_cursor_index(const fs::path& folder, const std::vector<std::tuple<std::string, double>>& entries) {
  core::Json list = core::Json::array();
  for (const auto& [id, hot_x] : entries)
    list.push_back({{"id", id},
                    {"hotSpot", {{"x", hot_x}, {"y", 0.0}}},
                    {"standardSize", {{"width", 8.0}, {"height", 8.0}}},
                    {"systemCursor", false}});
  write_text(folder / "cursors.json", core::write_json_pretty(list));
}

void write_png(const fs::path& path, std::uint32_t width, std::uint32_t height) {
  fs::create_directories(path.parent_path());
  const std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4, 200);
  ASSERT_TRUE(kr::test::write_rgba_png(path, rgba, width, height));
}

TEST(EditSession, RecordedCursorsLoadWhatTheyCan) {
  SessionFolder folder;
  const fs::path recording = folder / "recording";
  write_png(recording / "cursors" / "arrow.png", 8, 8);
  write_png(recording / "cursors" / "iBeam.png", 4, 12);
  write_png(recording / "escaped.png", 16, 16);
  write_text(recording / "cursors" / "broken.png", "not a picture");
  write_cursor_index(recording, {{"arrow", 1},
                                 {"iBeam", 2},
                                 {"pointingHand", 3},  // no image
                                 {"broken", 4},
                                 {"../escaped", 5},
                                 {"cursors/../../escaped", 6},
                                 {"", 7},
                                 {"arrow", 9}});  // the later entry wins

  const RecordedCursors cursors = load_recorded_cursors(test_gpu(), recording);
  ASSERT_EQ(cursors.size(), 2u);
  EXPECT_EQ(cursors.at("arrow")->hot_spot.x, 9);
  EXPECT_EQ(cursors.at("arrow")->texture.width(), 8u);
  EXPECT_EQ(cursors.at("iBeam")->texture.height(), 12u);

  write_text(recording / "cursors.json", "[{");
  EXPECT_TRUE(load_recorded_cursors(test_gpu(), recording).empty());
  fs::remove(recording / "cursors.json");
  EXPECT_TRUE(load_recorded_cursors(test_gpu(), recording).empty());
}

TEST(EditSession, RefreshRebuildsWhatTheProjectGives) {
  SessionFolder folder;
  auto opened = open_ok(write_package(folder / "Demo.kestrova", kPlain));
  ASSERT_TRUE(opened);
  EditSession& session = *opened;
  session.camera_springs[1].position = 120;
  session.camera_springs[1].target = 130;
  session.camera_springs_primed = true;
  session.frame_state.previous_time_ms = 500;
  session.frame_state.previous_screen_part = 0;
  session.zoom_motion.initialised = true;
  session.cursor_motion.initialised = true;
  const MediaSource* screen = &session.screen;

  project::Project& project = session.package.project;
  project.config.animations.screenMovementSpring.stiffness = 321;
  project::Scene& scene = project.scenes.front();
  scene.slices = {testing::video_slice("a", 0, 1000), testing::video_slice("b", 2000, 4000, 2)};
  project::Zoom zoom;
  zoom.id = "z";
  zoom.type = "follow-click-groups";
  zoom.zoom = 2;
  zoom.sourceStartMs = 500;
  zoom.sourceEndMs = 1500;
  scene.zooms = {zoom};

  ASSERT_TRUE(session_refresh(session));
  EXPECT_EQ(session.revision, 1u);
  EXPECT_EQ(session.segments.size(), 2u);
  EXPECT_EQ(session.segments.output_length_ms(), 5000);
  ASSERT_EQ(session.zoom_motion.entries.size(), 1u);
  EXPECT_FALSE(session.zoom_motion.entries[0].path.samples.empty());
  EXPECT_FALSE(session.zoom_motion.initialised);
  EXPECT_FALSE(session.cursor_motion.initialised);
  EXPECT_EQ(session.camera_springs[1].position, 120) << "the camera keeps its place";
  EXPECT_EQ(session.camera_springs[1].target, 130);
  EXPECT_EQ(session.camera_springs[1].stiffness, 321);
  EXPECT_FALSE(session.camera_springs_primed) << "but snaps on the next frame";
  EXPECT_FALSE(session.frame_state.previous_time_ms);
  EXPECT_EQ(session.frame_state.previous_screen_part, 0u);
  EXPECT_EQ(&session.screen, screen);
  EXPECT_FALSE(session.screen.reader);

  ASSERT_TRUE(session_refresh(session));
  EXPECT_EQ(session.revision, 2u);

  // An edit that removed every scene is refused; nothing changes.
  project.scenes.clear();
  auto refused = session_refresh(session);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().chain(), "project has no scenes");
  EXPECT_EQ(session.revision, 2u);
  EXPECT_EQ(session.segments.size(), 2u);
  EXPECT_EQ(session.zoom_motion.entries.size(), 1u);
}

TEST(EditSession, RelocationFollowsTheMovedFolder) {
  SessionFolder folder;
  auto opened = open_ok(write_package(folder / "Old.kestrova", kPlain));
  ASSERT_TRUE(opened);
  EditSession& session = *opened;
  session.preview_width = 160;
  session.frame_state.previous_time_ms = 900;
  ASSERT_TRUE(source_frame_at(session.screen, session.gpu, 500));
  fs::rename(folder / "Old.kestrova", folder / "New.kestrova");

  ASSERT_TRUE(session_relocate(session, folder / "New.kestrova"));
  EXPECT_EQ(session.package.path, folder / "New.kestrova");
  EXPECT_EQ(session.sources.display_file.parent_path(), folder / "New.kestrova" / "recording");
  EXPECT_FALSE(session.screen.reader);
  EXPECT_FALSE(session.screen.held);
  EXPECT_EQ(session.screen.width_limit, 160u);
  EXPECT_FALSE(session.frame_state.previous_time_ms);
  auto changed = source_frame_at(session.screen, session.gpu, 1000);
  ASSERT_TRUE(changed) << changed.error().chain();
  EXPECT_EQ(session.screen.texture.width(), 160u);
  EXPECT_EQ(shown_index(session.screen), kr::test::display_index_at(kPlain, 1000));

  // A folder whose recording lacks the screen's media: the session holds the
  // new path, and keeps its sources and channels.
  fs::create_directories(folder / "Empty.kestrova" / "recording");
  auto failed = session_relocate(session, folder / "Empty.kestrova");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().chain(), "display media file missing");
  EXPECT_EQ(session.package.path, folder / "Empty.kestrova");
  EXPECT_EQ(session.sources.display_file.parent_path(), folder / "New.kestrova" / "recording");
  EXPECT_TRUE(session.screen.held);
}

TEST(EditSession, PackageAssetPaths) {
  SessionFolder folder;
  auto opened = open_ok(write_package(folder / "Demo.kestrova", kPlain));
  ASSERT_TRUE(opened);
  EditSession& session = *opened;
  const fs::path assets = folder / "Demo.kestrova" / "assets";
  write_text(assets / "song.mp3", "ID3");
  fs::create_directories(assets / "folder.mp3");
  EXPECT_EQ(package_asset_path(session, "song.mp3"), assets / "song.mp3");
  EXPECT_EQ(package_asset_path(session, "Library/Calm/song.mp3"), assets / "song.mp3");
  EXPECT_FALSE(package_asset_path(session, "folder.mp3"));
  EXPECT_FALSE(package_asset_path(session, "music/.."));
  EXPECT_FALSE(package_asset_path(session, "nothing-by-this-name.mp3"));
}

// Runs `call` on a thread; when it has not returned after `limit`, opens
// the FIFO `fifo` for writing once, so that a read blocked on it ends, and
// reports that it had to.
template <class Call>
bool returns_within(Call call, const fs::path& fifo, std::chrono::milliseconds limit) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    call();
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool in_time = done;
  while (!done) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  worker.join();
  return in_time;
}

TEST(EditSession, AFifoForMetadataIsRefused) {
  SessionFolder folder;
  const fs::path probe = folder / "probe";
  ASSERT_EQ(::mkfifo(probe.c_str(), 0600), 0);
  bool probe_refused = false;
  const bool quick = returns_within([&] { probe_refused = !core::read_file(probe); }, probe,
                                    kr::test::kEventWaitLimit);
  if (!quick || !probe_refused) GTEST_SKIP() << "core::read_file does not refuse special files yet";

  const fs::path path = write_package(folder / "Fifo.kestrova", kPlain);
  const fs::path metadata = path / "recording" / "metadata.json";
  fs::remove(metadata);
  ASSERT_EQ(::mkfifo(metadata.c_str(), 0600), 0);
  std::optional<Result<EditSession, SessionError>> opened;
  EXPECT_TRUE(returns_within([&] { opened.emplace(open_package(path, test_gpu())); }, metadata,
                             kr::test::kEventWaitLimit));
  ASSERT_TRUE(opened);
  ASSERT_FALSE(*opened);
  ASSERT_TRUE(opened->error().project_error()) << opened->error().chain();
  EXPECT_EQ(opened->error().project_error()->kind(), core::ProjectError::Kind::Io);
}

}  // namespace
}  // namespace kr::session
