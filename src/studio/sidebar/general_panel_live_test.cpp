// The General tab in a real window on the test's X server, driven as a user
// does: 2x chosen for the whole recording with the pointer, saved and undone
// with the keyboard; each background kind shown, and an Unsplash photo from
// the loopback backend chosen and downloaded ("screenshots/general-*.png").

#include <gtest/gtest.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "core/testing/file_text.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/watched.hpp"
#include "library/photos/unsplash_test_support.hpp"
#include "platform/testing/services.hpp"
#include "project/timeline/scene_lists.hpp"
#include "ui/image_loader.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_save.hpp"
#include "app/sidebar/general_rules.hpp"
#include "app/sidebar/photo_browser_rules.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"
#include "studio/live_test_support.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::inspector_item_id;
using testing::inspector_item_rect;
using testing::without_save_time;
using testing::xdotool;
using ui::gallery::GalleryWindow;


std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The loopback backend: one page of three photos whose thumbnails and full
// image are wallpapers of the repository; the full image stalls for a while
// after its first bytes, so the tile shows its download.
struct PhotoBackend {
  library::testing::UnsplashServer server;

  PhotoBackend() {
    server.answer_unsplash([](const test::RecordedRequest& request) {
      const core::Json body = library::testing::body_of(request);
      if (body.contains("download")) {
        return test::Reply::json(R"({"url":")" + library::testing::image_url("/full") + R"("})");
      }
      std::string results;
      for (const char* id : {"dusk", "mint", "ocean"}) {
        if (!results.empty()) results += ",";
        results += R"({"id":")" + std::string(id) + R"(","thumb":")" + library::testing::image_url(std::string("/thumb/") + id) +
                   R"(","full":"f","downloadLocation":"d","author":"Ann Lee","authorUrl":"https://unsplash.com/@ann",)"
                   R"("photoUrl":"https://unsplash.com/photos/)" + id + R"("})";
      }
      return test::Reply::json(R"({"results":[)" + results + R"(],"totalPages":3})");
    });
    const fs::path gradients = fs::path(KR_SOURCE_DIR) / "assets" / "backgrounds" / "Gradients";
    for (const char* id : {"dusk", "mint", "ocean"}) {
      server.serve_image(std::string("/thumb/") + id,
                         test::Reply::bytes(test::read_text(gradients / (std::string(id) + ".jpg")), "image/jpeg"));
    }
    test::Reply full = test::Reply::bytes(test::read_text(gradients / "mint.jpg"), "image/jpeg");
    full.stall_after = 2000;
    full.stall = 3s;
    server.serve_image("/full", std::move(full));
  }
};

TEST(GeneralPanelLive, TwiceTheSpeedForTheWholeRecordingAndEachBackgroundKind) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  testing::SidebarFixture f;
  // After the fixture, whose agent backend it replaces.
  PhotoBackend backend;
  // Two clips, and a detached audio clip at 10 s.
  project::Slice second = f.scene().slices.front();
  f.scene().slices.front().sourceEndMs = 4000;
  second.id = "second";
  second.sourceStartMs = 4000;
  f.scene().slices.push_back(second);
  project::AudioClip clip;
  clip.id = "clip-1";
  clip.outputStartMs = 10000;
  clip.sourceEndMs = 2000;
  project::write_scene_audio_clips(f.scene(), std::vector<project::AudioClip>{clip});
  app::editor_after_edit(f.editor());
  app::editor_save_project(f.editor(), app::SaveForm::WithFeedback);
  const fs::path project_file = f.editor().package_path() / "project.json";
  const std::string original = test::read_text(project_file);
  f.editor().undo_history.clear();

  test::ScopedEnv display("DISPLAY", services.display);
  // The pointer left over a window that closes keeps the next live test's
  // drags from reaching its window: park it in the corner at the end.
  struct ParkedPointer {
    ~ParkedPointer() { xdotool("mousemove --sync 0 0"); }
  } parked;
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  const auto body = [&] {
    testing::editor_shortcuts(f.editor());
    f.draw();
  };
  const auto frames_until = [&](const std::function<bool()>& done) {
    return testing::desktop_frames_until(**window, body, done);
  };
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
  const std::pair<int, int> corner = (*window)->position();
  int lookups = 0;
  // Clicks the middle of the item reached by `path`.
  const auto click = [&](std::initializer_list<testing::IdPart> path) {
    // A click still on its way takes the focus the lookup gives: look again
    // in the frames after it.
    std::optional<ImRect> rect;
    frames_until([&] {
      rect = inspector_item_rect(inspector_item_id(path), [&] { (*window)->draw_with_desktop_input(body); });
      return rect.has_value() || ++lookups % 10 == 0;
    });
    if (!rect) return false;
    const int x = corner.first + static_cast<int>(rect->GetCenter().x);
    const int y = corner.second + static_cast<int>(rect->GetCenter().y);
    xdotool("mousemove --sync " + std::to_string(x + 1) + " " + std::to_string(y) + " mousemove --sync " +
            std::to_string(x) + " " + std::to_string(y) + " click 1");
    return true;
  };
  const auto chord = [&](const char* keys, const std::function<bool()>& done) {
    xdotool(std::string("keydown ") + keys);
    const bool seen = frames_until(done);
    xdotool(std::string("keyup ") + keys);
    return seen;
  };
  const auto screen = platform::x11_screenshot_service(services.display);
  fs::create_directories(fs::current_path() / "screenshots");
  const auto shoot = [&](const char* name) {
    ui::wait_for_image_loads(test::kEventWaitLimit);
    (*window)->draw_with_desktop_input(body);
    ui::wait_for_image_loads(test::kEventWaitLimit);
    auto page = (*window)->screenshot(name, 380, 660, body, *screen);
    ASSERT_TRUE(page.has_value()) << page.error().text();
    ASSERT_TRUE(ui::gallery::write_page_png(*page, fs::current_path() / "screenshots"));
  };
  project::Background& background = f.editor().session.package.project.config.styles.background;

  // A click beside the sidebar gives the window the pointer and the keyboard.
  xdotool("mousemove --sync " + std::to_string(corner.first + 600) + " " + std::to_string(corner.second + 500) +
          " click 1");
  ASSERT_TRUE(click({"general-panel", "speed", 2, "chip"})) << "no 2x chip";
  ASSERT_TRUE(frames_until([&] { return f.editor().undo_history.size() == 1; }));
  ASSERT_TRUE(f.editor().notice);
  EXPECT_EQ(f.editor().notice->text, "Speed 2\u00d7 for the whole recording");
  ASSERT_TRUE(chord("ctrl+s", [&] { return !f.editor().dirty; }));
  const std::string saved = test::read_text(project_file);
  EXPECT_EQ(count_of(saved, "\"timeScale\": 0.5"), 2u) << saved;
  EXPECT_EQ(count_of(saved, "\"timeScale\""), 2u);
  EXPECT_EQ(count_of(saved, "\"outputStartMs\": 5000"), 1u) << saved;
  shoot("general-wallpaper");
  ASSERT_TRUE(chord("ctrl+z", [&] { return f.editor().undo_history.empty(); }));
  ASSERT_TRUE(chord("ctrl+s", [&] { return !f.editor().dirty; }));
  EXPECT_EQ(without_save_time(test::read_text(project_file)), without_save_time(original));

  // Each kind, chosen with its segment.
  for (const auto& [index, label, type, shot] : {std::tuple{1, "Gradient", "gradient", "general-gradient"},
                                                 std::tuple{2, "Color", "color", "general-color"},
                                                 std::tuple{3, "Image", "image", "general-image"}}) {
    ASSERT_TRUE(click({"general-panel", "background-kind", index, label})) << label;
    ASSERT_TRUE(frames_until([&, type = type] { return background.type == type; })) << label;
    shoot(shot);
  }

  // Unsplash: the first draw searches; a photo chosen downloads into the
  // package's assets as one step.
  ASSERT_TRUE(click({"general-panel", "background-kind", 4, "Unsplash"}));
  app::PhotoBrowserState& browser = f.editor().photo_browser;
  ASSERT_TRUE(frames_until([&] { return browser.photos.size() == 3 && browser.thumbnails.size() == 3; }))
      << browser.photos.size() << " photos, " << browser.thumbnails.size() << " thumbnails, "
      << browser.search.error.value_or("no error");
  shoot("general-unsplash");
  const std::size_t steps = f.editor().undo_history.size();
  ASSERT_TRUE(click({"general-panel", "photo-browser", 1, "image-tile", "Photo by Ann Lee"}));
  ASSERT_TRUE(frames_until([&] { return browser.downloading_id == "mint" && browser.download_progress->load() > 0; }));
  shoot("general-unsplash-downloading");
  ASSERT_TRUE(frames_until([&] { return !browser.downloading_id; }));
  EXPECT_FALSE(browser.search.error) << *browser.search.error;
  EXPECT_EQ(f.editor().undo_history.size(), steps + 1);
  EXPECT_EQ(app::current_photo_id(background.unsplash), "mint");
  const fs::path photo = f.editor().package_path() / "assets" / "unsplash-mint.jpg";
  EXPECT_TRUE(fs::is_regular_file(photo));
  shoot("general-unsplash-chosen");

  // The frame style rows further down, the inset on.
  app::set_inset_on(f.editor(), true);
  (*window)->draw_with_desktop_input(body);
  ImGui::SetScrollY(testing::inspector_window(), 10000);
  shoot("general-frame-style");
  EXPECT_GT(testing::inspector_window()->Scroll.y, 0);
}

}  // namespace
}  // namespace kr::studio
