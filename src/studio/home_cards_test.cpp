#include "studio/home_cards.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ui::testing::WidgetDriver;

TEST(ProjectAge, ReadsInMinutesHoursAndDaysRoundedDown) {
  struct Case {
    std::chrono::seconds age;
    const char* text;
  };
  const Case cases[] = {
      {0s, "Just now"},            {59s, "Just now"},           {1min, "1 min ago"},
      {59min + 59s, "59 min ago"}, {1h, "1 h ago"},
      {23h + 59min, "23 h ago"},   {24h, "1 d ago"},            {47h, "1 d ago"},
      {-5min, "Just now"},  // a project.json dated in the future
  };
  for (const Case& c : cases) EXPECT_EQ(project_age_text(c.age), c.text) << c.age.count();
}

TEST(ProjectAge, ComesFromProjectJsonAndIsMissingWithoutIt) {
  kr::test::TempFolder folder;
  const fs::path package = folder.path() / "Trip.kestrova";
  fs::create_directories(package);
  EXPECT_EQ(project_age_line(package, std::chrono::system_clock::now()), std::nullopt);
  std::ofstream(package / "project.json") << "{}";
  const auto modified = std::chrono::file_clock::to_sys(fs::last_write_time(package / "project.json"));
  EXPECT_EQ(project_age_line(package, modified + 2h + 5min), "2 h ago");
  EXPECT_EQ(project_age_line(package, modified - 1h), "Just now");
}

TEST(ProjectCard, NameAndPlaceholder) {
  EXPECT_EQ(project_card_name("/p/Trip to Rome.kestrova"), "Trip to Rome");
  EXPECT_EQ(project_card_name("/p/a.b.kestrova"), "a.b");
  EXPECT_EQ(project_card_name("/p/.hidden"), ".hidden");
  EXPECT_EQ(project_card_name("/p/.."), "..");

  kr::test::TempFolder folder;
  const fs::path package = folder.path() / "P.kestrova";
  fs::create_directories(package / "QuickLook");
  EXPECT_EQ(placeholder_text(package), "No preview");
  fs::create_directories(package / "QuickLook" / "Preview.png");  // a folder of that name
  EXPECT_EQ(placeholder_text(package), "No preview");
  fs::remove(package / "QuickLook" / "Preview.png");
  std::ofstream(package / "QuickLook" / "Preview.png") << "png";
  EXPECT_EQ(placeholder_text(package), "Loading…");
}

// Three packages in a row of cards: one with a loaded picture, one with a
// preview file not loaded yet, one without any.
class ProjectCardGrid : public ::testing::Test {
 protected:
  ProjectCardGrid() {
    for (const char* name : {"One.kestrova", "Two.kestrova", "Three.kestrova"}) {
      const fs::path package = folder.path() / name;
      fs::create_directories(package / "QuickLook");
      std::ofstream(package / "project.json") << "{}";
      entries.push_back(package);
    }
    std::ofstream(entries[1] / "QuickLook" / "Preview.png") << "png";
    thumbnails.textures[entries[0]] = app::ThumbnailTexture{reinterpret_cast<void*>(7), 400, 250};
  }

  void draw(const app::ProjectThumbnails* with) {
    gui.frame([&] {
      origin = ImGui::GetCursorScreenPos();
      project_card_grid(entries, with, std::nullopt, action);
    });
  }
  ImVec2 card(std::size_t i) const { return {origin.x + i * (kProjectCardWidth + ImGui::GetStyle().ItemSpacing.x), origin.y}; }
  void click(ImVec2 at, const app::ProjectThumbnails* with) {
    gui.click(at, [&] { project_card_grid(entries, with, std::nullopt, action); });
  }
  // Vertices of palette colour 27 inside the refresh badge of card i.
  int badge_vertices(std::size_t i) const {
    const ImVec2 at = card(i);
    const ImU32 colour = ui::to_imgui_u32(ui::palette_colour(ui::kTranslucent2));
    int n = 0;
    for (const ImDrawVert& v : gui.vertices()) {
      n += v.col == colour && v.pos.x > at.x + 4 && v.pos.x < at.x + 32 && v.pos.y > at.y + 78 && v.pos.y < at.y + 106;
    }
    return n;
  }

  kr::test::TempFolder folder;
  std::vector<fs::path> entries;
  app::ProjectThumbnails thumbnails;
  WidgetDriver gui;
  ImVec2 origin;
  app::PickerAction action;
};

TEST_F(ProjectCardGrid, TheSpinnerBadgeShowsOnlyOverALoadedPictureBeingRenderedAgain) {
  thumbnails.refreshing = {entries[0], entries[1]};
  draw(&thumbnails);
  EXPECT_GT(badge_vertices(0), 0);
  EXPECT_EQ(badge_vertices(1), 0);  // refreshing but no texture yet
  EXPECT_EQ(badge_vertices(2), 0);
  thumbnails.refreshing.clear();
  draw(&thumbnails);
  EXPECT_EQ(badge_vertices(0), 0);
  // Without a thumbnails record no card has a picture or a badge.
  draw(nullptr);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(badge_vertices(i), 0);
  EXPECT_TRUE(std::holds_alternative<app::picker_action::None>(action));
}

TEST_F(ProjectCardGrid, CardsSitInARowAndAClickOpensThatCard) {
  draw(&thumbnails);
  click({card(2).x + 88, card(2).y + 120}, &thumbnails);
  const auto* open = std::get_if<app::picker_action::OpenPath>(&action);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->package, entries[2]);
}

TEST_F(ProjectCardGrid, CardsWrapToANewRowWhenTheRowIsFull) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const auto narrow = [&] {
    ImGui::BeginChild("narrow", {2 * kProjectCardWidth + spacing + 40, 600});
    origin = ImGui::GetCursorScreenPos();
    project_card_grid(entries, &thumbnails, std::nullopt, action);
    ImGui::EndChild();
  };
  gui.frame(narrow);
  const ImVec2 second_row{origin.x + 88, origin.y + kProjectCardHeight + ImGui::GetStyle().ItemSpacing.y + 60};
  gui.click(second_row, narrow);
  const auto* open = std::get_if<app::picker_action::OpenPath>(&action);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->package, entries[2]);
}

TEST_F(ProjectCardGrid, AClickOnTheTrashNeverOpensTheProject) {
  draw(&thumbnails);
  const ImVec2 trash{card(1).x + 176 - 18, card(1).y + 18};
  click(trash, &thumbnails);
  const auto* trashed = std::get_if<app::picker_action::MoveToTrash>(&action);
  ASSERT_NE(trashed, nullptr);
  EXPECT_EQ(trashed->package, entries[1]);
}

TEST_F(ProjectCardGrid, AHoveredCardIsHighlightedBehindIt) {
  const ImU32 highlight = ui::current_palette().dark ? IM_COL32(255, 255, 255, 14) : IM_COL32(0, 0, 0, 14);
  draw(&thumbnails);
  EXPECT_EQ(gui.count_colour(highlight), 0);
  gui.hover({card(0).x + 50, card(0).y + 130}, [&] { project_card_grid(entries, &thumbnails, std::nullopt, action); });
  EXPECT_GT(gui.count_colour(highlight), 0);
  EXPECT_TRUE(std::holds_alternative<app::picker_action::None>(action));
}

TEST(HomeActions, OpenAtTheHeadersRightEndThenNewAndWhatEachAsksFor) {
  WidgetDriver gui;
  app::PickerAction action;
  float right = 0;
  float middle = 0;
  const auto draw = [&] {
    right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    middle = ImGui::GetCursorScreenPos().y + ImGui::GetFrameHeight() * 0.5f;
    ui::recent_projects_header([&](ui::RightToLeftRow& row) { home_actions(action, row); });
  };
  gui.frame(draw);
  const float open_width = ui::home_action_card_size("Open").x;
  const ImVec2 open{right - open_width * 0.5f, middle};
  const ImVec2 fresh{right - open_width - ImGui::GetStyle().ItemSpacing.x - 10, middle};
  gui.hover(open, draw);
  gui.hover(open, draw);
  EXPECT_TRUE(gui.tooltip_shown()) << "the card's hover text says what it does";
  EXPECT_TRUE(std::holds_alternative<app::picker_action::None>(action));
  gui.click(open, draw);
  EXPECT_TRUE(std::holds_alternative<app::picker_action::OpenProject>(action));
  gui.click(fresh, draw);
  EXPECT_TRUE(std::holds_alternative<app::picker_action::NewProject>(action));
}

}  // namespace
}  // namespace kr::studio
