// The photo browser's rows and grid, the background-music asset rows and the
// music input rows drawn by the real OpenGL back end: on SDL's offscreen
// driver (llvmpipe) against the committed golden, and in a window on the
// test's X server, read off the screen. This run's pictures stay in the
// build folder ("library_rows/", "screenshots/"); KR_WRITE_GOLDEN=1 writes
// the golden anew (look at it first).

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "library/music/music_track.hpp"
#include "platform/fake/shell_open.hpp"
#include "platform/testing/services.hpp"
#include "render/image.hpp"
#include "studio/sidebar/audio_link_row.hpp"
#include "studio/sidebar/jamendo_search_row.hpp"
#include "studio/sidebar/library_track_rows.hpp"
#include "studio/sidebar/photo_credit_row.hpp"
#include "studio/sidebar/photo_grid.hpp"
#include "studio/sidebar/photo_search_row.hpp"
#include "ui/image_loader.hpp"
#include "ui/widgets_form.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using ui::gallery::GalleryWindow;
using ui::gallery::Page;
using ui::gallery::Pointer;

constexpr int kWidth = 880;
constexpr int kHeight = 700;
constexpr float kColumn = 316;
const fs::path kGolden = fs::path(KR_SOURCE_DIR) / "tests/ui_gallery/golden/library-rows.png";

// A landscape of `width` × `height` pixels for the thumbnails: a sky fading
// to the horizon, a round sun and a darker ground with ripples.
void write_landscape(const fs::path& path, int width, int height, ui::Rgba8 sky, ui::Rgba8 ground) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  const int horizon = height * 3 / 5;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      const bool in_sky = y < horizon;
      const float fade = in_sky ? static_cast<float>(y) / static_cast<float>(horizon) : 0;
      const ui::Rgba8 base = in_sky ? sky : ground;
      const int dx = x - width * 2 / 3;
      const int dy = y - horizon * 2 / 3;
      const bool sun = dx * dx + dy * dy < (height / 8) * (height / 8);
      const bool ripple = !in_sky && (y / 6) % 3 == 0 && (x / 9) % 4 != 0;
      p[0] = sun ? 255 : static_cast<std::uint8_t>(base.r + (255 - base.r) * fade * 0.5f + (ripple ? 30 : 0));
      p[1] = sun ? 220 : static_cast<std::uint8_t>(base.g + (255 - base.g) * fade * 0.3f + (ripple ? 30 : 0));
      p[2] = sun ? 120 : static_cast<std::uint8_t>(base.b + (ripple ? 20 : 0));
      p[3] = 255;
    }
  }
  auto png = render::encode_png_rgba(rgba, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  ASSERT_TRUE(png.has_value());
  ASSERT_TRUE(core::atomic_write(path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size())));
}

library::Photo photo(std::string id, std::optional<std::string> author) {
  library::Photo p;
  p.id = std::move(id);
  p.author = std::move(author);
  return p;
}

core::Json json(const char* text) {
  auto value = core::parse_json(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : core::Json();
}

// What the page shows, and where the pointer rests: on the heart of a row
// that is no favourite.
struct LibraryRowsPage {
  LibraryRowsPage() {
    write_landscape(pictures.path() / "harbour.png", 240, 160, {70, 120, 200}, {20, 60, 110});
    write_landscape(pictures.path() / "fields.png", 160, 240, {230, 150, 90}, {70, 110, 40});
    thumbnails = {{"p0", pictures.path() / "harbour.png"}, {"p1", pictures.path() / "fields.png"},
                  {"p3", pictures.path() / "fields.png"}, {"p4", pictures.path() / "harbour.png"},
                  {"q0", pictures.path() / "harbour.png"}, {"q1", pictures.path() / "fields.png"}};
    library.favorites.push_back(library::library_asset_track("calm/Calm-Piano.mp3"));
  }

  void draw() {
    // The toolkit's clock stands still, so the spinner is drawn at one angle.
    ImGui::GetCurrentContext()->Time = 0.3;
    ImGui::SetCursorScreenPos({16, 12});
    ImGui::BeginChild("photos", {kColumn, kHeight - 24}, false, ImGuiWindowFlags_NoScrollbar);
    ui::field_label("Photos");
    photo_search_row(photo_query);
    ImGui::Dummy({0, 4});
    // A selected tile, the spinner of a fetch without a size, a tile without
    // its thumbnail; then a fetch at 40 % beside two tiles of photos without
    // an author, one of them without its thumbnail.
    const float side = photo_tile_side(kColumn);
    photo_grid({first_photos, thumbnails, "p1", &unknown}, "p0", side);
    photo_grid({more_photos, thumbnails, "q0", &known}, "p0", side);
    ui::field_label("Credit");
    photo_credit_row(json(R"({"author":"Ana Lopes","authorUrl":"https://unsplash.com/@ana",)"
                          R"("photoUrl":"https://unsplash.com/photos/p0"})"),
                     opener);
    photo_credit_row(json(R"({"author":"Ana Lopes","authorUrl":null,"photoUrl":null})"), opener);
    photo_credit_row(json(R"({"author":null,"authorUrl":"https://unsplash.com/@ana"})"), opener);
    ImGui::EndChild();

    ImGui::SetCursorScreenPos({16 + kColumn + 40, 12});
    ImGui::BeginChild("music", {kColumn + 20, kHeight - 24}, false, ImGuiWindowFlags_NoScrollbar);
    ui::field_label("Music library");
    const ImVec2 rows = ImGui::GetCursorScreenPos();
    const float right = rows.x + ImGui::GetContentRegionAvail().x;
    library_track_rows(assets, "calm", "calm/Morning Light.mp3", library);
    heart_pointer = {right - 14, rows.y + (24 + ImGui::GetStyle().ItemSpacing.y) * 2 + 12};
    ui::field_label("Jamendo");
    jamendo_search_row(jamendo_query);
    ui::field_label("Link");
    audio_link_row(true, empty_link);
    ImGui::Dummy({0, 4});
    audio_link_row(false, running_link);
    ImGui::EndChild();
  }

  test::TempFolder pictures;
  library::ThumbnailTable thumbnails;
  std::vector<library::Photo> first_photos = {photo("p0", "Ana Lopes"), photo("p1", "Kenji Sato"),
                                              photo("p2", "Mira Olsen"), photo("p3", "Jonas Berg")};
  std::vector<library::Photo> more_photos = {photo("q0", "Ana Lopes"), photo("q1", std::nullopt),
                                             photo("q2", std::nullopt)};
  core::ProgressCell unknown{-1.0f};
  core::ProgressCell known{0.4f};
  std::string photo_query = "harbour at dusk";
  std::vector<std::string> assets = {"calm/Calm-Piano-Ab12Cd.mp3", "calm/Morning Light.mp3", "calm/Sea Breeze.mp3",
                                     "upbeat/Run.mp3",
                                     "calm/A very long title of a quiet piece for the evening hours by the sea.mp3"};
  library::Library library;
  std::string jamendo_query;
  std::string empty_link;
  std::string running_link = "https://example.org/music/song.mp3";
  platform::FakeShellOpener opener;
  ImVec2 heart_pointer{-1000, -1000};
};

// Draws the page once so that its pictures are asked for and its layout is
// known, and waits for the image loader without drawing.
void prepare(GalleryWindow& window, LibraryRowsPage& page) {
  window.draw([&] { page.draw(); }, {});
  ASSERT_TRUE(ui::wait_for_image_loads(test::kEventWaitLimit));
}

TEST(LibraryRowsPictures, MatchTheGoldenOnTheOffscreenDriver) {
  auto window = GalleryWindow::open("offscreen");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  LibraryRowsPage page;
  prepare(**window, page);
  const Page picture = (*window)->capture("library-rows", kWidth, kHeight, [&] { page.draw(); },
                                          Pointer{page.heart_pointer, false});
  const auto matched = ui::gallery::check_golden(picture, kGolden, fs::current_path() / "library_rows" / "library-rows.png");
  EXPECT_TRUE(matched) << matched.error().text();
  EXPECT_TRUE(page.opener.opened.empty());
}

TEST(LibraryRowsLive, TheSamePageOnTheScreen) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  // The test GPU of the fixture took DISPLAY away; the window needs it back.
  test::ScopedEnv display("DISPLAY", services.display);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  LibraryRowsPage page;
  prepare(**window, page);
  const auto screen = platform::x11_screenshot_service(services.display);
  auto shot = (*window)->screenshot("library-rows-on-screen", kWidth, kHeight, [&] { page.draw(); }, *screen,
                                    Pointer{page.heart_pointer, false});
  ASSERT_TRUE(shot.has_value()) << shot.error().text();
  // The golden is written from the offscreen picture alone.
  if (ui::gallery::writing_goldens()) return;
  const auto matched =
      ui::gallery::check_golden(*shot, kGolden, fs::current_path() / "screenshots" / "library-rows-on-screen.png");
  EXPECT_TRUE(matched) << matched.error().text();
}

}  // namespace
}  // namespace kr::studio
