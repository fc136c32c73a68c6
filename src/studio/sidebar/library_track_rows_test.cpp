// The background-music asset rows in a headless toolkit: which assets get a
// row, the tick, the hearts and what a click on a row or a heart does to the
// library file.

#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "core/testing/temp_folder.hpp"
#include "library/music/music_track.hpp"
#include "platform/testing/user_folders.hpp"
#include "studio/sidebar/library_track_rows.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

using ui::testing::WidgetDriver;

const std::vector<std::string> kAssets = {"calm/Calm-Piano-Ab12Cd.mp3", "upbeat/Run.mp3", "calm/Sea Breeze.mp3",
                                          "calmer/Other.mp3", "calm"};

// The rows of the "calm" category in the test window, with what they
// answered in the last frame and where they stood.
class RowsUnderTest {
 public:
  std::function<void()> body() {
    return [this] {
      origin_ = ImGui::GetCursorScreenPos();
      right_ = origin_.x + ImGui::GetContentRegionAvail().x;
      picked = library_track_rows(kAssets, "calm", chosen, library);
      height_ = ImGui::GetCursorScreenPos().y - origin_.y;
      pitch_ = 24 + ImGui::GetStyle().ItemSpacing.y;
    };
  }
  int row_count() const { return static_cast<int>(height_ / pitch_ + 0.5f); }
  ImVec2 row(int i) const { return {origin_.x + 60, origin_.y + pitch_ * static_cast<float>(i) + 12}; }
  ImVec2 heart(int i) const { return {right_ - 14, origin_.y + pitch_ * static_cast<float>(i) + 12}; }
  // The vertices of `colour` the last frame drew inside row `i`'s heart square.
  int heart_vertices(const WidgetDriver& driver, int i, ImU32 colour) const {
    const ImVec2 c = heart(i);
    int n = 0;
    for (const ImDrawVert& v : driver.vertices()) {
      n += v.col == colour && v.pos.x >= c.x - 11 && v.pos.x <= c.x + 11 && v.pos.y >= c.y - 11 && v.pos.y <= c.y + 11;
    }
    return n;
  }

  std::optional<std::string> chosen;
  library::Library library;
  std::optional<std::string> picked;

 private:
  ImVec2 origin_{0, 0};
  float right_ = 0;
  float height_ = 0;
  float pitch_ = 1;
};

class LibraryTrackRows : public ::testing::Test {
 protected:
  test::TempFolder root_;
  test::ScopedUserFolders folders_{root_.path()};
};

TEST_F(LibraryTrackRows, OnlyTheCategorysAssetsAndAClickOnAnUntickedRow) {
  struct Case {
    const char* what;
    std::optional<std::string> chosen;
    int row;
    std::optional<std::string> picked;
  };
  const std::vector<Case> cases = {
      {"nothing chosen", std::nullopt, 0, "calm/Calm-Piano-Ab12Cd.mp3"},
      {"the second row", std::nullopt, 1, "calm/Sea Breeze.mp3"},
      // Ticked by base name: the chosen name has no upload id.
      {"the ticked row", "calm/Calm-Piano.mp3", 0, std::nullopt},
      {"another row than the ticked one", "calm/Calm-Piano.mp3", 1, "calm/Sea Breeze.mp3"},
      {"below the rows", std::nullopt, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WidgetDriver driver;
    RowsUnderTest rows;
    rows.chosen = c.chosen;
    const auto body = rows.body();
    driver.frame(body);
    EXPECT_EQ(rows.row_count(), 2);
    driver.click(rows.row(c.row), body);
    EXPECT_EQ(rows.picked, c.picked);
  }
}

TEST_F(LibraryTrackRows, TheHeartMarksAndUnmarksAFavoriteAndSaves) {
  WidgetDriver driver;
  RowsUnderTest rows;
  rows.library.favorites.push_back(library::library_asset_track("calm/Calm-Piano.mp3"));
  const auto body = rows.body();
  driver.frame(body);

  // The favourite's heart takes it out and saves; it is no click on the row.
  driver.click(rows.heart(0), body);
  EXPECT_FALSE(rows.picked);
  EXPECT_TRUE(rows.library.favorites.empty());
  EXPECT_EQ(library::load_music_library(), rows.library);

  // Another asset's heart makes it a favourite, first, and saves.
  rows.library.favorites.push_back(library::library_asset_track("lofi/Tape.mp3"));
  driver.click(rows.heart(1), body);
  EXPECT_FALSE(rows.picked);
  ASSERT_EQ(rows.library.favorites.size(), 2u);
  EXPECT_EQ(rows.library.favorites[0], library::library_asset_track("calm/Sea Breeze.mp3"));
  EXPECT_EQ(library::load_music_library(), rows.library);
}

TEST_F(LibraryTrackRows, TheFilledHeartAlwaysTheOutlineOnlyUnderThePointer) {
  WidgetDriver driver;
  RowsUnderTest rows;
  rows.library.favorites.push_back(library::library_asset_track("calm/Calm-Piano.mp3"));
  const ui::WidgetColours c = ui::widget_colours();
  const auto body = rows.body();
  driver.frame(body);
  driver.hover(rows.row(1), body);
  EXPECT_GT(rows.heart_vertices(driver, 0, c.accent), 0) << "the favourite's filled heart";
  EXPECT_EQ(rows.heart_vertices(driver, 1, c.text), 0) << "no outline away from the heart";
  EXPECT_FALSE(driver.tooltip_shown());

  driver.hover(rows.heart(1), body);
  driver.frame(body);
  EXPECT_GT(rows.heart_vertices(driver, 1, c.text), 0) << "the outline under the pointer";
  EXPECT_GT(rows.heart_vertices(driver, 0, c.accent), 0);
  EXPECT_TRUE(driver.tooltip_shown());
}

}  // namespace
}  // namespace kr::studio
