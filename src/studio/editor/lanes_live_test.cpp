// The timeline's zoom, mask, chapter and layer lanes on a generated package
// in a real window on the test's X server: the pictures in the dark and the
// light palette ("screenshots/lanes-*.png") of a zoom over a cut, a disabled
// manual zoom, a blur mask, two chapters 10 px apart and one on a card, two
// titles and a video on two layer lanes.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/editor/editor_save.hpp"
#include "app/testing/layer_test_support.hpp"
#include "app/editor/axis.hpp"
#include "app/timeline/panel_frame.hpp"
#include "app/timeline/range_items_test_support.hpp"
#include "core/files.hpp"
#include "core/testing/scoped_env.hpp"
#include "engine/engine_test_support.hpp"
#include "platform/testing/services.hpp"
#include "project/timeline/scene_lists.hpp"
#include "studio/editor/preview_picture.hpp"
#include "studio/live_test_support.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/theme.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using engine::testing::card_slice;
using engine::testing::video_slice;
using testing::use_palette;
using ui::gallery::GalleryWindow;

constexpr float kPanelHeight = 440;
constexpr int kShotWidth = 1100;
constexpr int kShotHeight = 460;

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

TEST(TimelineLanesLive, TheLanesShowTheirItemsInBothPalettes) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::ScopedEnv display("DISPLAY", services.display);
  use_palette(ui::ThemePreference::Dark);
  // The window first: the editor's audio output starts the toolkit's sound
  // alone, after which its video could no longer be brought up.
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  // The editor's compositor works with the window's GL context let go.
  std::optional<app::testing::LayerEditor> opened;
  {
    const GuiContextReleased released;
    opened.emplace(8000);
    lay_out_fixture(*opened);
  }
  app::testing::LayerEditor& f = *opened;
  app::EditorState& editor = f.editor();
  editor.timeline.fitted = true;
  editor.timeline.px_per_second = 100;
  const auto save = [&] {
    const GuiContextReleased released;
    app::editor_save_project(editor, app::SaveForm::Quiet);
  };
  save();
  const std::string saved_at_start = core::read_file(f.package / "project.json").value_or("");
  ASSERT_FALSE(saved_at_start.empty());

  ImVec2 origin;
  const auto body = [&] {
    if (ImGui::BeginChild("##timeline", ImVec2(0, kPanelHeight), false, ImGuiWindowFlags_NoScrollWithMouse)) {
      origin = ImGui::GetCursorScreenPos();
      editor_timeline_panel(editor);
    }
    ImGui::EndChild();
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

  // The pictures show what the headless tests drive: every item drawn.
  EXPECT_EQ(editor.undo_history.size(), 0u);
}

}  // namespace
}  // namespace kr::studio
