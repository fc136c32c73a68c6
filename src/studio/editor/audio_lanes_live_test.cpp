// The audio lanes in a real window on the test's X server, on a generated
// package: a 80 s recording whose microphone is detached into two clips,
// three takes (one at 80 %, one muted, one boosted 6 dB and 40 px wide at
// 40 px a second), a 75 s music clip over a 30 s file and two touching
// music clips. Screenshots of the lanes at the fit and at 40 px a second,
// dark and light ("screenshots/audio-lanes-*.png"). Driven with xdotool: the
// pointer on the boosted take's last pixels shows the resize arrow and "Drag
// to trim", and a press there dragged starts an end trim; the muted take
// dragged below the last lane offers "Drop here for a new layer" and lands
// on a new lane; the saved project.json holds it, and undo gives the
// project back byte for byte. The same package with a title lane, a zoom
// and two chapters in the main view of a 1440 × 900 editor: the lanes below
// its bottom scroll into view with the wheel over the scroll bar
// ("screenshots/lanes-reach-*.png").

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_save.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "app/editor/axis.hpp"
#include "app/timeline/panel_frame.hpp"
#include "audio/audio_decoders.hpp"
#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/watched.hpp"
#include "engine/audio_lanes.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/xdotool.hpp"
#include "project/editing/audio_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "session/package_test_support.hpp"
#include "app/testing/layer_test_support.hpp"
#include "app/timeline/range_items_test_support.hpp"
#include "studio/editor/editor_regions.hpp"
#include "studio/live_test_support.hpp"
#include "studio/timeline/audio_items_test_support.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/theme.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using test::xdotool;
using testing::use_palette;
using ui::gallery::GalleryWindow;

constexpr double kRecordingMs = 80000;
constexpr float kPanelHeight = 440;

std::string written(const app::EditorState& editor) {
  return core::write_json_compact(project::serialize_project(editor.session.package.project));
}

using testing::voice_over_take;
using testing::write_tone;

project::MusicClip music(const char* id, double start, double length, std::uint32_t lane) {
  project::MusicClip m = testing::music(id, start, length, lane);
  m.fadeInMs = 3000;
  m.fadeOutMs = 3000;
  return m;
}

// The package of the file comment: microphone clips [0, 40000) and [40000,
// 80000) on lane 0; takes t1 [2000, 5000) at 80 %, t2 [8000, 11000) muted,
// t3 [14000, 15075) boosted 6 dB on lane 1; the music "bed.wav" (30 s) as
// m1 [0, 75000) on lane 2 and m2 [2000, 12000), m3 [12000, 22000) on lane 3.
fs::path lanes_package(const fs::path& folder) {
  kr::test::RecordingSpec spec;
  spec.session_ms = {kRecordingMs};
  spec.fps = 2;
  spec.preset = "ultrafast";
  project::Project p = session::testing::recording_project(spec);
  project::Scene& scene = p.scenes.front();
  std::vector<project::AudioClip> clips =
      project::audio_clips_from_slices(scene, {project::AudioTrackKind::Microphone});
  project::split_audio_clip(clips, clips.front().id, 40000, false);
  project::write_scene_audio_clips(scene, clips);
  scene.voiceOvers = {voice_over_take("t1", 2000, 3000, 1), voice_over_take("t2", 8000, 3000, 1),
                      voice_over_take("t3", 14000, 1075, 1)};
  scene.voiceOvers[0].volume = 0.8;
  scene.voiceOvers[1].isDisabled = true;
  scene.voiceOvers[2].krBoostDb = 6;
  p.config.audio.backgroundAudioFileName = "bed.wav";
  p.config.audio.backgroundAudioVolume = 0.6;
  project::write_scene_music_clips(scene, std::vector{music("m1", 0, 75000, 2), music("m2", 2000, 10000, 3),
                                                      music("m3", 12000, 10000, 3)});
  const fs::path package = session::testing::write_package(folder, spec, p);
  write_tone(package / "voiceovers/t1.wav", 3, 0.8f);
  write_tone(package / "voiceovers/t2.wav", 3, 0.8f);
  write_tone(package / "voiceovers/t3.wav", 1.075, 0.3f);
  write_tone(package / "assets/bed.wav", 30, 0.5f);
  return package;
}

// The package of `lanes_package` written in `shell`'s folder and opened in
// its editor.
fs::path open_lanes_package(app::testing::EditorApp& shell) {
  const fs::path package = lanes_package(shell.folder / "Lanes.kestrova");
  shell.open_editor(package);
  return package;
}

TEST(AudioLanesLive, TheLanesShowTheirItemsAndATakeTrimsAndDropsOntoANewLane) {
  KR_TEST_SERVICES_OR_FAIL(services);
  app::testing::EditorApp shell;
  const fs::path package = open_lanes_package(shell);
  ASSERT_TRUE(audio::wait_for_audio_decodes(kr::test::kEventWaitLimit));
  app::EditorState& editor = shell.editor();
  test::ScopedEnv display("DISPLAY", services.display);
  use_palette(ui::ThemePreference::Dark);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  const auto screen = platform::x11_screenshot_service(services.display);
  ImVec2 origin;
  const auto body = [&] {
    if (ImGui::BeginChild("##timeline", ImVec2(0, kPanelHeight), false, ImGuiWindowFlags_NoScrollWithMouse)) {
      origin = ImGui::GetCursorScreenPos();
      editor_timeline_panel(editor);
    }
    ImGui::EndChild();
  };
  const auto frames_until = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
    while (!done() && std::chrono::steady_clock::now() < deadline) (*window)->draw_with_desktop_input(body);
    return done();
  };
  const auto shoot = [&](const std::string& name, ui::gallery::Pointer at = {}) {
    auto shot = (*window)->screenshot(name, 1000, static_cast<int>(kPanelHeight) + 16, body, *screen, at);
    ASSERT_TRUE(shot.has_value()) << shot.error().text();
    fs::create_directories(fs::current_path() / "screenshots");
    ASSERT_TRUE(ui::gallery::write_page_png(*shot, fs::current_path() / "screenshots"));
  };
  const auto x_of = [&](double ms) {
    const app::TimelineScale scale{origin.x, editor.timeline.px_per_second, editor.timeline.scroll_x};
    return app::timeline_time_to_x(scale, app::timeline_axis(editor.session.segments), ms).first;
  };
  const auto y_of = [&](int lane) { return origin.y + 128 + 48.0f * static_cast<float>(lane) + 22; };
  const auto [wx, wy] = (*window)->position();
  // Where the pointer was sent last: a synchronised move to where it is
  // already would wait for a motion that never comes, so a button there is
  // pressed without one.
  std::optional<std::pair<int, int>> pointer_place;
  const auto pointer = [&, wx = wx, wy = wy](ImVec2 at, const std::string& then) {
    const std::pair<int, int> place{wx + static_cast<int>(at.x), wy + static_cast<int>(at.y)};
    if (pointer_place == place && !then.empty()) return xdotool(then);
    pointer_place = place;
    xdotool("mousemove --sync " + std::to_string(place.first) + " " + std::to_string(place.second) +
            (then.empty() ? "" : " " + then));
  };
  const auto pointer_at = [&](ImVec2 at) {
    return std::abs(ImGui::GetIO().MousePos.x - at.x) < 1.5f && std::abs(ImGui::GetIO().MousePos.y - at.y) < 1.5f;
  };

  // Every waveform is in once the takes' and the music's peaks are made.
  ASSERT_TRUE(frames_until([&] {
    return editor.timeline.voice_over_peaks.size() == 3 && editor.timeline.music_peaks.size() == 1;
  }));
  EXPECT_TRUE(editor.timeline.voice_over_peaks.contains("t3.wav@6.0dB"));
  shoot("audio-lanes-fit-dark");
  editor.timeline.px_per_second = 40;
  editor.timeline.scroll_x = 0;
  shoot("audio-lanes-40-dark");
  use_palette(ui::ThemePreference::Light);
  shoot("audio-lanes-40-light");
  editor.timeline.px_per_second = 12;
  shoot("audio-lanes-fit-light");
  use_palette(ui::ThemePreference::Dark);
  editor.timeline.px_per_second = 40;
  const std::string before = written(editor);

  // The boosted take's box is 40 px wide; its last 6 px trim its end.
  const ImVec2 end{x_of(15075) - 4, y_of(1)};
  pointer(end, "");
  ASSERT_TRUE(frames_until([&] { return pointer_at(end); })) << "the window sees the pointer";
  frames_until([&] { return ImGui::GetMouseCursor() == ImGuiMouseCursor_ResizeEW; });
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_ResizeEW);
  shoot("audio-lanes-trim-hover", {end});
  pointer(end, "mousedown 1");
  ASSERT_TRUE(frames_until([] { return ImGui::GetIO().MouseDown[0]; }));
  const ImVec2 shorter{end.x - 12, end.y};
  pointer(shorter, "");
  ASSERT_TRUE(frames_until([&] { return editor.timeline.lane_item_drag.has_value(); }));
  EXPECT_EQ(editor.timeline.lane_item_drag->mode, app::ItemDragMode::TrimEnd);
  EXPECT_EQ(editor.timeline.lane_item_drag->item_id, "vo:t3");
  pointer(shorter, "mouseup 1");
  ASSERT_TRUE(frames_until([&] { return !editor.timeline.lane_item_drag; }));
  ASSERT_EQ(editor.undo_history.size(), 1u);
  const std::string trimmed = written(editor);

  // The muted take, dragged from its middle to below the last lane.
  const int lanes = static_cast<int>(app::timeline_rows_of_frame(editor.timeline, editor).audio_lanes);
  const ImVec2 grab{x_of(9500), y_of(1)};
  const ImVec2 below{x_of(9500), y_of(lanes)};
  pointer(grab, "");
  ASSERT_TRUE(frames_until([&] { return pointer_at(grab); }));
  pointer(grab, "mousedown 1");
  ASSERT_TRUE(frames_until([] { return ImGui::GetIO().MouseDown[0]; }));
  pointer({grab.x, grab.y + 30}, "");
  ASSERT_TRUE(frames_until([&] { return editor.timeline.lane_item_drag.has_value(); }));
  pointer(below, "");
  ASSERT_TRUE(frames_until([&] { return pointer_at(below); }));
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
  shoot("audio-lanes-drop-lane", {below, true});
  pointer(below, "mouseup 1");
  ASSERT_TRUE(frames_until([&] { return !editor.timeline.lane_item_drag; }));
  ASSERT_EQ(editor.undo_history.size(), 2u);
  const project::VoiceOver& moved = editor.session.package.project.scenes.front().voiceOvers.at(1);
  EXPECT_EQ(moved.krLayer, static_cast<std::uint32_t>(lanes));
  EXPECT_NEAR(moved.sourceStartMs, 8000, 1);

  app::editor_save_project(editor, app::SaveForm::Quiet);
  auto text = core::read_file(package / "project.json");
  ASSERT_TRUE(text) << text.error().message();
  auto json = core::parse_json(*text);
  ASSERT_TRUE(json);
  EXPECT_EQ((*json)["json"]["scenes"][0]["voiceOvers"][1]["krLayer"], lanes);
  app::editor_undo(editor);
  EXPECT_EQ(written(editor), trimmed);
  app::editor_undo(editor);
  EXPECT_EQ(written(editor), before);
  EXPECT_TRUE(audio::wait_for_audio_decodes(kr::test::kEventWaitLimit));
}

// The main view of a 1440 × 900 editor (its bottom area at the default 280
// points less its margins) over the package with a title lane, a zoom and
// two chapters added: the rows are taller than the view. The wheel over the
// scroll bar moves them up until the zoom row shows whole.
TEST(AudioLanesLive, EveryLaneScrollsIntoReachOfAShortMainView) {
  KR_TEST_SERVICES_OR_FAIL(services);
  app::testing::EditorApp shell;
  const fs::path package = open_lanes_package(shell);
  ASSERT_TRUE(audio::wait_for_audio_decodes(kr::test::kEventWaitLimit));
  app::EditorState& editor = shell.editor();
  project::Scene& scene = editor.session.package.project.scenes.front();
  project::write_scene_tracks(scene, {app::testing::layer_lane("titles", {app::testing::layer_item("t", 1000, 6000)})});
  scene.zooms = {app::testing::zoom("z", 20000, 30000)};
  project::Chapter intro;
  intro.id = "c1";
  intro.title = "Intro";
  intro.sourceMs = 0;
  project::Chapter demo = intro;
  demo.id = "c2";
  demo.title = "Demo";
  demo.sourceMs = 30000;
  project::write_scene_chapters(scene, {intro, demo});
  app::editor_after_edit(editor);
  test::ScopedEnv display("DISPLAY", services.display);
  use_palette(ui::ThemePreference::Dark);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  const auto screen = platform::x11_screenshot_service(services.display);

  const ImVec2 kView{960, 266};
  ImGuiWindow* lanes = nullptr;
  const auto body = [&] {
    ImGui::BeginChild("##main", kView);
    editor_main_view(editor, {});
    lanes = ImGui::GetCurrentWindow()->DC.ChildWindows.back();
    ImGui::EndChild();
  };
  const auto shoot = [&](const std::string& name) {
    auto shot = (*window)->screenshot(name, 1000, static_cast<int>(kView.y) + 16, body, *screen);
    ASSERT_TRUE(shot.has_value()) << shot.error().text();
    fs::create_directories(fs::current_path() / "screenshots");
    ASSERT_TRUE(ui::gallery::write_page_png(*shot, fs::current_path() / "screenshots"));
  };
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
  ASSERT_NE(lanes, nullptr);
  const app::TimelineLayout layout = app::timeline_layout(app::timeline_rows(editor, editor.timeline));
  ASSERT_GT(layout.layer_height, 0);
  ASSERT_GT(layout.content_height, lanes->Size.y);
  EXPECT_GT(lanes->ScrollbarSizes.x, 0) << "the scroll bar shows";
  shoot("lanes-reach-top");

  // The wheel over the scroll bar, as a hand turns it, one notch once the
  // frames have seen the one before.
  const auto [wx, wy] = (*window)->position();
  const int px = wx + static_cast<int>(lanes->Pos.x + lanes->Size.x - 4);
  const int py = wy + static_cast<int>(lanes->Pos.y + 120);
  xdotool("mousemove --sync " + std::to_string(px + 1) + " " + std::to_string(py) + " mousemove --sync " +
          std::to_string(px) + " " + std::to_string(py));
  const float zoom = editor.timeline.px_per_second;
  const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  while (lanes->Scroll.y < lanes->ScrollMax.y && std::chrono::steady_clock::now() < deadline) {
    const float before = lanes->Scroll.y;
    xdotool("click 5");
    testing::desktop_frames_until(**window, body, [&] { return lanes->Scroll.y > before; });
  }
  ASSERT_FLOAT_EQ(lanes->Scroll.y, lanes->ScrollMax.y)
      << "pointer " << ImGui::GetIO().MousePos.x << "," << ImGui::GetIO().MousePos.y << " lanes " << lanes->Pos.x
      << "," << lanes->Pos.y << " " << lanes->Size.x << "x" << lanes->Size.y << " hovered "
      << (ImGui::GetCurrentContext()->HoveredWindow ? ImGui::GetCurrentContext()->HoveredWindow->Name : "none");
  EXPECT_FLOAT_EQ(editor.timeline.px_per_second, zoom) << "the time is not zoomed";
  const float zoom_bottom = lanes->Pos.y - lanes->Scroll.y + layout.zoom_row + app::kRangeRowHeight;
  EXPECT_LE(zoom_bottom, lanes->Pos.y + lanes->Size.y);
  shoot("lanes-reach-bottom");
}

}  // namespace
}  // namespace kr::studio
