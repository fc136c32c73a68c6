// The photo browser's grid and credit row in a headless toolkit: which photo
// a click picks, where the rows of tiles end, the tiles' labels and ring,
// and which addresses the credit row's links open.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <vector>

#include "core/json/json_reader.hpp"
#include "platform/fake/shell_open.hpp"
#include "studio/sidebar/photo_credit_row.hpp"
#include "studio/sidebar/photo_grid.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

using ui::testing::WidgetDriver;

constexpr float kSide = 100;
constexpr float kPitch = kSide + kPhotoGridSpacing;

std::vector<library::Photo> five_photos() {
  std::vector<library::Photo> photos;
  for (int i = 0; i < 5; ++i) {
    library::Photo photo;
    photo.id = "p" + std::to_string(i);
    photo.author = i == 4 ? std::nullopt : std::optional<std::string>("Author " + std::to_string(i));
    photos.push_back(photo);
  }
  return photos;
}

// The grid over five photos in the test window, with what it picked in the
// last frame.
struct GridUnderTest {
  std::vector<library::Photo> photos = five_photos();
  library::ThumbnailTable thumbnails;
  std::optional<std::string> current;
  std::optional<std::string> downloading;
  core::ProgressCell progress{-1.0f};
  std::optional<library::Photo> picked;
  ImVec2 origin{0, 0};
  std::function<void()> before_grid;  // runs in the frame before the grid

  std::function<void()> body() {
    return [this] {
      if (before_grid) before_grid();
      origin = ImGui::GetCursorScreenPos();
      const PhotoGridState state{photos, thumbnails, downloading, &progress};
      picked = photo_grid(state, current, kSide);
    };
  }
  // The middle of the tile in grid row `row`, column `column`.
  ImVec2 tile(int row, int column) const {
    return {origin.x + static_cast<float>(column) * kPitch + kSide / 2, origin.y + static_cast<float>(row) * kPitch + kSide / 2};
  }
  std::optional<std::string> picked_id() const { return picked ? std::optional(picked->id) : std::nullopt; }
};

TEST(PhotoGrid, WhatAClickPicksAndWhereTheRowsEnd) {
  struct Case {
    const char* what;
    std::optional<std::string> current;
    std::optional<std::string> downloading;
    int row;
    int column;
    std::optional<std::string> picked;
  };
  const std::vector<Case> cases = {
      {"another tile", "p0", std::nullopt, 0, 2, "p2"},
      {"the current photo", "p0", std::nullopt, 0, 0, std::nullopt},
      {"the photo being fetched", std::nullopt, "p1", 0, 1, std::nullopt},
      {"the fourth tile starts the second row", std::nullopt, std::nullopt, 1, 0, "p3"},
      {"the fifth tile beside it", std::nullopt, "p1", 1, 1, "p4"},
      {"no tile after the fifth", std::nullopt, std::nullopt, 1, 2, std::nullopt},
      {"no fourth column", std::nullopt, std::nullopt, 0, 3, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WidgetDriver driver;
    GridUnderTest grid;
    grid.current = c.current;
    grid.downloading = c.downloading;
    const auto body = grid.body();
    driver.frame(body);
    driver.click(grid.tile(c.row, c.column), body);
    EXPECT_EQ(grid.picked_id(), c.picked);
    if (grid.picked) {
      EXPECT_EQ(*grid.picked, grid.photos[std::stoul(c.picked->substr(1))]) << "a whole copy";
    }
    driver.frame(body);
    EXPECT_FALSE(grid.picked) << "a pick lasts one frame";
  }
}

TEST(PhotoGrid, TheLaterOfTwoTilesClickedInOneFrameIsPicked) {
  // The pointer clicks the first tile while the keyboard activates the
  // fifth in the same frame.
  WidgetDriver driver;
  GridUnderTest grid;
  const auto body = grid.body();
  driver.frame(body);
  driver.hover(grid.tile(1, 1), body);
  const ImGuiID fifth = ImGui::GetCurrentContext()->HoveredId;
  ASSERT_NE(fifth, 0u);
  driver.io().MousePos = grid.tile(0, 0);
  driver.io().MouseDown[0] = true;
  grid.before_grid = [&] { ImGui::ActivateItem(fifth); };
  driver.frame(body);
  grid.before_grid = nullptr;
  driver.io().MouseDown[0] = false;
  driver.frame(body);
  EXPECT_EQ(grid.picked_id(), "p4");
}

TEST(PhotoGrid, TileSidesLabelsAndTheRingOfTheFetchedPhoto) {
  const std::pair<float, float> sides[] = {{316, 100}, {318.9f, 100}, {319, 101}, {16, 1}, {0, 1}};
  for (const auto& [width, side] : sides) EXPECT_EQ(photo_tile_side(width), side) << width;
  EXPECT_EQ(photo_tile_side(208, 2), 100);

  const auto photos = five_photos();
  EXPECT_EQ(photo_tile_label(photos[0], std::nullopt), "Photo by Author 0");
  EXPECT_EQ(photo_tile_label(photos[4], "p0"), "Photo by ");
  EXPECT_EQ(photo_tile_label(photos[4], "p4"), "Downloading\xE2\x80\xA6");

  // Only the fetched tile carries the accent ring, whether its size is known
  // or not (nothing is selected, so no other tile is outlined in the accent).
  const ImU32 accent = ui::widget_colours().accent;
  for (const float progress : {-1.0f, 0.0f, 0.4f, 1.5f}) {
    SCOPED_TRACE(progress);
    WidgetDriver driver;
    GridUnderTest grid;
    grid.downloading = "p1";
    grid.progress = progress;
    driver.frame(grid.body());
    int inside = 0;
    int outside = 0;
    const ImVec2 min{grid.origin.x + kPitch, grid.origin.y};
    for (const ImDrawVert& v : driver.vertices()) {
      if (v.col != accent) continue;
      const bool in = v.pos.x >= min.x && v.pos.x <= min.x + kSide && v.pos.y >= min.y && v.pos.y <= min.y + kSide;
      (in ? inside : outside) += 1;
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
  }
}

// The addresses the credit row's links open, in the order they stand, found
// by clicking along the row.
std::vector<std::string> credit_links(const char* value_text) {
  auto value = core::parse_json(value_text);
  EXPECT_TRUE(value) << value_text;
  platform::FakeShellOpener opener;
  WidgetDriver driver;
  ImVec2 origin{0, 0};
  const auto body = [&] {
    origin = ImGui::GetCursorScreenPos();
    photo_credit_row(*value, opener);
  };
  driver.frame(body);
  std::vector<std::string> links;
  for (float x = 0; x < 600; x += 3) {
    driver.click({origin.x + x, origin.y + ImGui::GetFontSize() / 2}, body);
    if (!opener.opened.empty() && (links.empty() || links.back() != opener.opened.back())) {
      links.push_back(opener.opened.back());
    }
  }
  return links;
}

TEST(PhotoCreditRow, LinksTheAuthorAndThePhotoWhereTheyAreGiven) {
  constexpr char kReferral[] = "?utm_source=kestrova&utm_medium=referral";
  const std::string author = std::string("https://unsplash.com/@ana") + kReferral;
  const std::string photo = std::string("https://unsplash.com/photos/p") + kReferral;
  const std::string home = std::string("https://unsplash.com/") + kReferral;
  struct Case {
    const char* value;
    std::vector<std::string> links;
  };
  const std::vector<Case> cases = {
      {R"({"author":"Ana","authorUrl":"https://unsplash.com/@ana","photoUrl":"https://unsplash.com/photos/p"})",
       {author, photo}},
      // Without an author, the photographer's page is not linked.
      {R"({"author":null,"authorUrl":"https://unsplash.com/@ana","photoUrl":"https://unsplash.com/photos/p"})", {photo}},
      {R"({"author":"","authorUrl":"https://unsplash.com/@ana","photoUrl":"https://unsplash.com/photos/p"})", {photo}},
      // An empty page address is none: the name is plain text.
      {R"({"author":"Ana","authorUrl":"","photoUrl":"https://unsplash.com/photos/p"})", {photo}},
      // Without the photo's page, "Unsplash" links the home page.
      {R"({"author":"Ana","authorUrl":"https://unsplash.com/@ana","photoUrl":null})", {author, home}},
      {R"({"author":"Ana","photoUrl":""})", {home}},
      // Only web addresses are links.
      {R"j({"author":"Ana","authorUrl":"file:///etc/passwd","photoUrl":"javascript:alert(1)"})j", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(credit_links(c.value), c.links) << c.value;
}

}  // namespace
}  // namespace kr::studio
