// The timeline's zoom, mask, chapter and layer lanes on a generated package
// in a real window on the test's X server, driven with xdotool as a user
// does: the pictures in the dark and the light palette
// ("screenshots/lanes-*.png"); a double click on the chapters lane adds a
// chapter, a chapter dragged onto the title card holds the card's id in the
// saved project.json, a zoom's end trimmed, a title dragged against its
// neighbour stops there; each is one undo step, and undoing them all gives
// the saved project back byte for byte.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/editor/editor_save.hpp"
#include "app/layers/layer_test_support.hpp"
#include "app/timeline/axis.hpp"
#include "app/timeline/panel_frame.hpp"
#include "app/timeline/range_items_test_support.hpp"
#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/testing/scoped_env.hpp"
#include "engine/engine_test_support.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/xdotool.hpp"
#include "project/package/project_document.hpp"
#include "project/timeline/scene_lists.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/theme.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using engine::testing::card_slice;
using engine::testing::video_slice;
using test::xdotool;
using ui::gallery::GalleryWindow;

constexpr float kPanelHeight = 440;
constexpr int kShotWidth = 1100;
constexpr int kShotHeight = 460;

void use_palette(ui::ThemePreference preference) {
  ui::process_theme().set_palettes(ui::kestrova_dark_palette(), ui::kestrova_light_palette(), preference);
  ui::process_theme().apply_theme();
}

project::Chapter chapter(std::string id, std::string title, double source_ms, std::optional<std::string> card = {}) {
  project::Chapter c;
  c.id = std::move(id);
  c.title = std::move(title);
  c.sourceMs = source_ms;
  c.card = std::move(card);
  return c;
}

// 0-3 s, a cut, 4-6 s, a 2 s card, 6-8 s: 9 s of output. A zoom over the
// cut, a disabled manual zoom, a blur mask, two chapters 10 px apart and
// one on the card, two titles and a video on two layer lanes.
void lay_out_fixture(app::testing::LayerEditor& f) {
  project::Scene& scene = f.scene();
  scene.slices = {video_slice("a", 0, 3000), video_slice("b", 4000, 6000), card_slice("card", 6000, 2000),
                  video_slice("c", 6000, 8000)};
  project::Zoom off = app::testing::zoom("z2", 6200, 7500);
  off.type = "manual";
  off.isDisabled = true;
  scene.zooms = {app::testing::zoom("z1", 2000, 4500), off};
  project::Mask blur = app::testing::mask("m1", 500, 2500);
  blur.type = "sensitive-data";
  scene.masks = {blur};
  project::write_scene_chapters(scene, {chapter("c1", "Intro", 500), chapter("c2", "Setup", 600),
                                        chapter("c3", "On the card", 6000, "card")});
  project::MediaItem clip{"media-1", "media/3f9a21-Intro clip.mov"};
  clip.kind = project::MediaKind::Video;
  project::write_scene_media(scene, {clip});
  project::Clip video = app::testing::layer_item("v1", 1000, 3000, false);
  video.media = "media-1";
  f.set_tracks({app::testing::layer_lane("titles", {app::testing::layer_item("t1", 300, 1500),
                                                    app::testing::layer_item("t2", 2500, 1000)}),
                app::testing::layer_lane("overlay", {video}, false)});
}

TEST(TimelineLanesLive, LanesShowTheirItemsAndTakeClicksAndDragsAsOneStepEach) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::ScopedEnv display("DISPLAY", services.display);
  use_palette(ui::ThemePreference::Dark);
  app::testing::LayerEditor f(8000);
  lay_out_fixture(f);
  app::EditorState& editor = f.editor();
  editor.timeline.fitted = true;
  editor.timeline.px_per_second = 100;
  app::editor_save_project(editor, app::SaveForm::Quiet);
  const std::string saved_at_start = core::read_file(f.package / "project.json").value_or("");
  ASSERT_FALSE(saved_at_start.empty());

  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  ImVec2 origin;
  const auto body = [&] {
    if (ImGui::BeginChild("##timeline", ImVec2(0, kPanelHeight), false, ImGuiWindowFlags_NoScrollWithMouse)) {
      origin = ImGui::GetCursorScreenPos();
      editor_timeline_panel(editor);
    }
    ImGui::EndChild();
  };
  const auto frames_until = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) (*window)->draw_with_desktop_input(body);
    return done();
  };
  const auto screen = platform::x11_screenshot_service(services.display);
  const auto shoot = [&](const std::string& name) {
    auto shot = (*window)->screenshot(name, kShotWidth, kShotHeight, body, *screen);
    ASSERT_TRUE(shot.has_value()) << shot.error().text();
    fs::create_directories(fs::current_path() / "screenshots");
    ASSERT_TRUE(ui::gallery::write_page_png(*shot, fs::current_path() / "screenshots"));
  };
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
  shoot("lanes-dark");
  use_palette(ui::ThemePreference::Light);
  shoot("lanes-light");
  use_palette(ui::ThemePreference::Dark);

  const auto [wx, wy] = (*window)->position();
  const app::TimelineAxis axis = app::timeline_axis(editor.session.segments);
  const auto x_of = [&](double output_ms) {
    const app::TimelineScale scale{origin.x, editor.timeline.px_per_second, editor.timeline.scroll_x};
    return app::timeline_time_to_x(scale, axis, output_ms).first;
  };
  const app::TimelineLayout layout = app::timeline_layout(app::timeline_rows(editor, editor.timeline));
  // One xdotool step, then frames until the toolkit has seen it.
  const auto move = [&](float x, float y) {
    xdotool("mousemove --sync " + std::to_string(wx + static_cast<int>(x)) + " " + std::to_string(wy + static_cast<int>(y)));
    ASSERT_TRUE(frames_until([&] {
      const ImVec2 at = ImGui::GetIO().MousePos;
      return std::abs(at.x - static_cast<float>(static_cast<int>(x))) < 1 && std::abs(at.y - static_cast<float>(static_cast<int>(y))) < 1;
    }));
  };
  const auto button = [&](bool down) {
    xdotool(down ? "mousedown 1" : "mouseup 1");
    ASSERT_TRUE(frames_until([&] { return ImGui::GetIO().MouseDown[0] == down; }));
    (*window)->draw_with_desktop_input(body);
  };
  const auto drag = [&](float x0, float x1, float y) {
    move(x0, y);
    button(true);
    const int steps = 40;
    for (int i = 1; i <= steps; ++i) move(x0 + (x1 - x0) * static_cast<float>(i) / steps, y);
    button(false);
  };

  // A double click on the empty chapters lane adds a chapter there.
  const float chapter_y = origin.y + layout.chapter_band + 10;
  move(x_of(8500), chapter_y);
  button(true);
  button(false);
  button(true);
  button(false);
  ASSERT_EQ(project::read_scene_chapters(f.scene()).size(), 4u);
  EXPECT_EQ(editor.undo_history.size(), 1u);

  // "Intro" dragged onto the card.
  drag(x_of(500) + 8, x_of(6500), chapter_y);
  const project::Chapter intro = project::read_scene_chapters(f.scene()).front();
  EXPECT_EQ(intro.card, "card");
  EXPECT_EQ(editor.undo_history.size(), 2u);

  // The first zoom's end trimmed 30 px (300 ms) back.
  const float zoom_y = origin.y + layout.zoom_row + 24;
  const float zoom_end = x_of(3500) - 1.5f - 2;
  drag(zoom_end, zoom_end - 30, zoom_y);
  EXPECT_NEAR(f.scene().zooms.front().sourceEndMs, 4200, 20);
  EXPECT_DOUBLE_EQ(f.scene().zooms.front().sourceStartMs, 2000);
  EXPECT_EQ(editor.undo_history.size(), 3u);

  // The first title dragged right against the second stops at its start.
  const float title_y = origin.y + layout.layer_block + 20;
  drag(x_of(1000), x_of(3000), title_y);
  EXPECT_LE(f.item("t1").outputStartMs, 1000);
  EXPECT_GT(f.item("t1").outputStartMs, 950);
  EXPECT_EQ(editor.undo_history.size(), 4u);
  shoot("lanes-after-edits-dark");

  app::editor_save_project(editor, app::SaveForm::Quiet);
  auto document = core::parse_json(core::read_file(f.package / "project.json").value_or(""));
  ASSERT_TRUE(document.has_value());
  auto stored = project::deserialize_project(std::move(*document));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(project::read_scene_chapters(stored->scenes.front()).front().card, "card");
  for (int i = 0; i < 4; ++i) app::editor_undo(editor);
  app::editor_save_project(editor, app::SaveForm::Quiet);
  EXPECT_EQ(core::read_file(f.package / "project.json").value_or(""), saved_at_start);
}

}  // namespace
}  // namespace kr::studio
