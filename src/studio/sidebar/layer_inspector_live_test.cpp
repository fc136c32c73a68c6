// The layer item inspector in the sidebar of a real window on the test's X
// server, driven as a user does with xdotool: ten characters typed into a
// title and a click elsewhere, its Size dragged from 6 to about 12, an
// image switched to Free; each one undo step, saved with Ctrl+S and undone
// with Ctrl+Z back to the saved bytes. The title and the image are read off
// the screen in the dark and the light theme ("screenshots/layer-inspector-*").

#include <gtest/gtest.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/testing/file_text.hpp"
#include "core/testing/scoped_env.hpp"
#include "fixtures/recording_folder.hpp"
#include "platform/testing/services.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "session/frame_scene.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_save.hpp"
#include "studio/sidebar/layer_inspector.hpp"
#include "studio/sidebar/layer_inspector_test_support.hpp"
#include "studio/live_test_support.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui/theme.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using testing::inspector_item_id;
using testing::inspector_item_rect;
using testing::without_save_time;
using testing::xdotool;
using testing::use_palette;
using ui::gallery::GalleryWindow;

// A 320 x 180 picture of two colours, left and right.
void write_picture(const fs::path& path) {
  constexpr std::uint32_t kWidth = 320;
  constexpr std::uint32_t kHeight = 180;
  std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4, 255);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      std::uint8_t* p = rgba.data() + (std::size_t{y} * kWidth + x) * 4;
      p[0] = x < kWidth / 2 ? 60 : 240;
      p[1] = 120;
      p[2] = x < kWidth / 2 ? 230 : 60;
    }
  }
  fs::create_directories(path.parent_path());
  auto written = test::write_rgba_png(path, rgba, kWidth, kHeight);
  ASSERT_TRUE(written) << written.error().text();
}

// The inspector's lanes, with the image's picture.
void add_items(testing::SidebarFixture& f) {
  testing::write_inspector_lanes(f.scene());
  write_picture(f.editor().package_path() / "media" / "pic.png");
  app::editor_after_edit(f.editor());
}

TEST(LayerInspectorLive, TypingSizeAndFreeAreStepsUndoneToTheSavedBytes) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  // The editor opens its headless GPU before the window takes the display.
  testing::SidebarFixture f;
  add_items(f);
  app::editor_save_project(f.editor(), app::SaveForm::WithFeedback);
  f.editor().undo_history.clear();
  const fs::path project_file = f.editor().package_path() / "project.json";
  const std::string original = test::read_text(project_file);
  app::select_layer_item(f.editor(), "title");
  f.editor().sidebar_section = app::SidebarSection::General;
  // A preview frame built as the canvas builds it lays the items out (on
  // the editor's GPU, before the window's context takes this thread).
  auto built = session::build_frame_scene(f.editor().session, 1000, f.editor().preview_width,
                                          f.editor().preview_height);
  ASSERT_TRUE(built) << built.error().chain();
  ASSERT_EQ(f.editor().session.tracks.item_rects.count("img"), 1u);

  test::ScopedEnv display("DISPLAY", services.display);
  use_palette(ui::ThemePreference::Dark);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  const auto screen = platform::x11_screenshot_service(services.display);
  fs::create_directories(fs::current_path() / "screenshots");
  int undos = 0;
  const auto body = [&] {
    if (testing::editor_shortcuts(f.editor())) ++undos;
    f.draw();
  };
  const auto frames_until = [&](const std::function<bool()>& done) {
    return testing::desktop_frames_until(**window, body, done);
  };
  const auto shoot = [&](const char* name) {
    auto page = (*window)->screenshot(name, 380, 660, body, *screen);
    ASSERT_TRUE(page.has_value()) << page.error().text();
    ASSERT_TRUE(ui::gallery::write_page_png(*page, fs::current_path() / "screenshots"));
  };
  const auto item = [&](std::string_view id) {
    const std::vector<project::Track> tracks = project::read_scene_tracks(f.scene());
    const project::Clip* clip = project::find_track_clip(tracks, id);
    return clip != nullptr ? *clip : project::Clip{};
  };
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
  shoot("layer-inspector-title-dark");
  const int wx = (*window)->position().first;
  const int wy = (*window)->position().second;

  // A click beside the sidebar gives the window the pointer and the
  // keyboard; two moves, so that the window sees motion even where the
  // pointer entered.
  const auto point_at = [&](int x, int y) {
    xdotool("mousemove --sync " + std::to_string(wx + 600) + " " + std::to_string(wy + 500) + " click 1");
    xdotool("mousemove --sync " + std::to_string(x + 1) + " " + std::to_string(y) + " mousemove --sync " +
            std::to_string(x) + " " + std::to_string(y));
  };
  const auto rect_of = [&](ImGuiID id) { return inspector_item_rect(id, [&] { (*window)->draw_with_desktop_input(body); }); };

  // Ten characters typed, then a click beside the sidebar: one step.
  const auto* words = ui::find_memory<TextWorkingCopy>(ui::memory_id("layer_item_words", "title"));
  ASSERT_NE(words, nullptr);
  const void* words_address = &words->text;
  const ImGuiID words_id = ImHashStr(
      "##text", 0,
      ImHashData(&words_address, sizeof words_address, inspector_item_id({"layer-item-inspector", "title"})));
  const std::optional<ImRect> field = rect_of(words_id);
  ASSERT_TRUE(field) << "no Words field";
  point_at(wx + static_cast<int>(field->Max.x - 20), wy + static_cast<int>((field->Min.y + field->Max.y) * 0.5f));
  xdotool("click 1");
  ASSERT_TRUE(frames_until([&] { return ImGui::GetActiveID() == words_id; })) << "the click did not focus Words";
  xdotool("type --delay 20 0123456789");
  ASSERT_TRUE(frames_until([&] { return item("title").text->content.size() == 15; }));
  EXPECT_TRUE(f.editor().undo_history.empty());
  xdotool("mousemove --sync " + std::to_string(wx + 600) + " " + std::to_string(wy + 500) + " click 1");
  ASSERT_TRUE(frames_until([&] { return !f.editor().pending_text_snapshot; }));
  EXPECT_EQ(item("title").text->content, "Hello0123456789");
  EXPECT_EQ(f.editor().undo_history.size(), 1u);

  // "Size" dragged from 6 to about 12 and let go: one step.
  const ImGuiID size_id = testing::labeled_slider_id({"layer-item-inspector", "title"}, "Size");
  const std::optional<ImRect> size = rect_of(size_id);
  ASSERT_TRUE(size) << "no Size slider";
  const int size_y = wy + static_cast<int>((size->Min.y + size->Max.y) * 0.5f);
  const auto size_x = [&](double v) {
    const float left = size->Min.x + 8;
    const float right = size->Max.x - 8;
    return wx + static_cast<int>(left + static_cast<float>((v - 2) / 18) * (right - left) + 0.5f);
  };
  const auto move = [&](int x) {
    xdotool("mousemove --sync " + std::to_string(x + 1) + " " + std::to_string(size_y) + " mousemove --sync " +
            std::to_string(x) + " " + std::to_string(size_y));
  };
  point_at(size_x(6), size_y);
  ASSERT_TRUE(frames_until([&] { return ImGui::GetHoveredID() == size_id; }))
      << "the pointer is not on Size: the window sees " << ImGui::GetIO().MousePos.x << ","
      << ImGui::GetIO().MousePos.y;
  xdotool("mousedown 1");
  ASSERT_TRUE(frames_until([&] { return ImGui::GetActiveID() == size_id; }));
  move(size_x(9));
  move(size_x(12));
  ASSERT_TRUE(frames_until([&] { return std::abs(item("title").text->sizeRatio - 0.12) < 0.002; }));
  xdotool("mouseup 1");
  ASSERT_TRUE(frames_until([&] { return !f.editor().slider_gesture; }));
  const double dragged = item("title").text->sizeRatio;
  EXPECT_EQ(f.editor().undo_history.size(), 2u);
  shoot("layer-inspector-title-edited-dark");

  // An image in the top-left corner: Corner lit with Top left; Free stores
  // the rectangle it was last drawn in, as fractions of the preview.
  app::select_layer_item(f.editor(), "img");
  const render::Rect drawn = f.editor().session.tracks.item_rects.at("img");
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
  shoot("layer-inspector-media-dark");
  use_palette(ui::ThemePreference::Light);
  shoot("layer-inspector-media-light");
  app::select_layer_item(f.editor(), "title");
  shoot("layer-inspector-title-light");
  use_palette(ui::ThemePreference::Dark);
  app::select_layer_item(f.editor(), "img");
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
  const ImGuiID free_id = inspector_item_id({"layer-item-inspector", "img", "Placement", 3, "Free"});
  const std::optional<ImRect> free = rect_of(free_id);
  ASSERT_TRUE(free) << "no Free segment";
  point_at(wx + static_cast<int>((free->Min.x + free->Max.x) * 0.5f), wy + static_cast<int>((free->Min.y + free->Max.y) * 0.5f));
  ASSERT_TRUE(frames_until([&] { return ImGui::GetHoveredID() == free_id; })) << "the pointer is not on Free";
  xdotool("click 1");
  ASSERT_TRUE(frames_until([&] { return item("img").placement == "custom"; }));
  const auto w = static_cast<double>(f.editor().preview_width);
  const auto h = static_cast<double>(f.editor().preview_height);
  EXPECT_EQ(item("img").rect01, (core::Rect{drawn.x / w, drawn.y / h, drawn.w / w, drawn.h / h}));
  EXPECT_EQ(f.editor().undo_history.size(), 3u);

  // Down and up as separate events, so that the frames see the keys held.
  const auto chord = [&](const char* keys, const std::function<bool()>& done) {
    xdotool(std::string("keydown ") + keys);
    const bool seen = frames_until(done);
    xdotool(std::string("keyup ") + keys);
    // The release is seen before the next press (the toolkit keeps key
    // states, not events, and would miss an up and down in one frame).
    for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
    return seen;
  };
  ASSERT_TRUE(chord("ctrl+s", [&] { return !f.editor().dirty; }));
  const std::string saved = test::read_text(project_file);
  EXPECT_NE(saved.find("Hello0123456789"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"rect01\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"placement\": \"custom\""), std::string::npos) << saved;
  ASSERT_TRUE(chord("ctrl+z", [&] { return undos == 1; }));
  EXPECT_EQ(item("img").placement, "pip-tl");
  ASSERT_TRUE(chord("ctrl+z", [&] { return undos == 2; }));
  EXPECT_DOUBLE_EQ(item("title").text->sizeRatio, 0.06) << "dragged to " << dragged;
  ASSERT_TRUE(chord("ctrl+z", [&] { return undos == 3; }));
  EXPECT_EQ(item("title").text->content, "Hello");
  ASSERT_TRUE(chord("ctrl+s", [&] { return !f.editor().dirty; }));
  EXPECT_EQ(without_save_time(test::read_text(project_file)), without_save_time(original));
}

}  // namespace
}  // namespace kr::studio
