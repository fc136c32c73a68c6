// The gallery's pages against the committed goldens. KR_WRITE_GOLDEN=1
// writes the goldens anew from this machine's rendering (look at them first).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <string>

#include "core/testing/watched.hpp"
#include "platform/testing/services.hpp"
#include "platform/fake/shell_open.hpp"
#include "ui/widgets_sidebar.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::ui::gallery {
namespace {

const std::filesystem::path kGoldens = std::filesystem::path(KR_SOURCE_DIR) / "tests/ui_gallery/golden";

void expect_goldens(const std::string& driver, const platform::ScreenshotService* screen = nullptr) {
  auto pages = render_gallery(driver, screen);
  ASSERT_TRUE(pages.has_value()) << pages.error().text();
  ASSERT_EQ(pages->size(), screen != nullptr ? 8u : 6u);
  for (const Page& page : *pages) {
    SCOPED_TRACE(page.name);
    // The screenshots show the icons and sidebar pages as the desktop does.
    const std::string golden_name =
        page.name.ends_with("-on-screen") ? page.name.substr(0, page.name.size() - 10) : page.name;
    if (writing_goldens() && golden_name != page.name) continue;
    // This run's pictures stay in the build folder for a look.
    const auto checked = check_golden(page, kGoldens / (golden_name + ".png"),
                                      std::filesystem::current_path() / "ui_gallery" / driver / (page.name + ".png"));
    EXPECT_TRUE(checked.has_value()) << checked.error().text();
  }
}

TEST(UiGallery, MatchesTheGoldensOnTheOffscreenDriver) { expect_goldens("offscreen"); }

TEST(UiGalleryLive, MatchesTheGoldensInAnXWindow) {
  KR_TEST_SERVICES_OR_FAIL(services);
  const auto screen = platform::x11_screenshot_service(services.display);
  expect_goldens("x11", screen.get());
}

TEST(UiGalleryLive, AWebLinkClickedOnScreenReachesTheOpenerAndAFileAddressDoesNot) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  platform::FakeShellOpener opener;
  Response link;
  Response file;
  const auto body = [&] {
    ImGui::SetCursorScreenPos({100, 100});
    link = link_label("Photo on Unsplash", "https://unsplash.com/photos/abc", opener);
    ImGui::SetCursorScreenPos({100, 200});
    file = link_label("file:///etc/passwd", "file:///etc/passwd", opener);
  };
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
  const auto [x, y] = (*window)->position();
  // Draws frames with the desktop's input until the opener has `count`
  // requests, for at most the overall wait of a live test.
  const auto frames_until_opened = [&](std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
    while (opener.opened.size() < count && std::chrono::steady_clock::now() < deadline) {
      (*window)->draw_with_desktop_input(body);
    }
    return opener.opened.size();
  };
  ASSERT_TRUE(click_on_screen(x + static_cast<int>((link.min.x + link.max.x) / 2),
                              y + static_cast<int>((link.min.y + link.max.y) / 2)));
  ASSERT_EQ(frames_until_opened(1), 1u);
  EXPECT_EQ(opener.opened[0], "https://unsplash.com/photos/abc");
  // The file address is plain text: of a click on it and one more on the
  // link, only the link's reaches the opener.
  ASSERT_TRUE(click_on_screen(x + static_cast<int>((file.min.x + file.max.x) / 2),
                              y + static_cast<int>((file.min.y + file.max.y) / 2)));
  for (int i = 0; i < 5; ++i) (*window)->draw_with_desktop_input(body);
  ASSERT_TRUE(click_on_screen(x + static_cast<int>((link.min.x + link.max.x) / 2),
                              y + static_cast<int>((link.min.y + link.max.y) / 2)));
  ASSERT_EQ(frames_until_opened(2), 2u);
  EXPECT_EQ(opener.opened[1], "https://unsplash.com/photos/abc");
}

}  // namespace
}  // namespace kr::ui::gallery
