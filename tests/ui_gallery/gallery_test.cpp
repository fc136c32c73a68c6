// The gallery's pages against the committed goldens. KR_WRITE_GOLDEN=1
// writes the goldens anew from this machine's rendering (look at them first).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/files.hpp"
#include "platform/testing/services.hpp"
#include "render/image.hpp"
#include "ui_gallery/gallery.hpp"

namespace kr::ui::gallery {
namespace {

// A channel may be this far off, on at most this share of the pixels: the
// same Mesa on another machine may round a few edge pixels differently.
constexpr int kChannelTolerance = 24;
constexpr double kDifferingShare = 0.002;

const std::filesystem::path kGoldens = std::filesystem::path(KR_SOURCE_DIR) / "tests/ui_gallery/golden";

bool write_png(const std::filesystem::path& path, const Page& page) {
  auto png = render::encode_png_rgba(page.rgba, page.width, page.height);
  if (!png) return false;
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  return core::atomic_write(path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()))
      .has_value();
}

void expect_goldens(const std::string& driver, const platform::ScreenshotService* screen = nullptr) {
  auto pages = render_gallery(driver, screen);
  ASSERT_TRUE(pages.has_value()) << pages.error().text();
  ASSERT_EQ(pages->size(), screen != nullptr ? 4u : 3u);
  const bool rewrite = std::getenv("KR_WRITE_GOLDEN") != nullptr;
  for (const Page& page : *pages) {
    SCOPED_TRACE(page.name);
    // The screenshot shows the icons page as the desktop does.
    const std::string golden_name = page.name == "icons-on-screen" ? "icons" : page.name;
    const auto golden_path = kGoldens / (golden_name + ".png");
    if (rewrite) {
      if (golden_name != page.name) continue;
      ASSERT_TRUE(write_png(golden_path, page));
      continue;
    }
    auto bytes = core::read_file(golden_path);
    ASSERT_TRUE(bytes.has_value()) << golden_path;
    auto golden = render::decode_image_rgba(
        {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
    ASSERT_TRUE(golden.has_value());
    Page expected{page.name, golden->width, golden->height,
                  std::vector<std::uint8_t>(golden->pixels.begin(), golden->pixels.end())};
    // This run's pictures stay in the build folder for a look.
    const auto actual = std::filesystem::current_path() / "ui_gallery" / driver / (page.name + ".png");
    write_png(actual, page);
    const double share = differing_share(page, expected, kChannelTolerance);
    if (share > kDifferingShare) {
      ADD_FAILURE() << share * 100 << " % of the pixels differ from " << golden_path
                    << "; this run's picture is " << actual;
    }
  }
}

TEST(UiGallery, MatchesTheGoldensOnTheOffscreenDriver) { expect_goldens("offscreen"); }

TEST(UiGalleryLive, MatchesTheGoldensInAnXWindow) {
  KR_TEST_SERVICES_OR_FAIL(services);
  const auto screen = platform::x11_screenshot_service(services.display);
  expect_goldens("x11", screen.get());
}

}  // namespace
}  // namespace kr::ui::gallery
