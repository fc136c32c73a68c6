#include "studio/settings_menu.hpp"

#include <cfloat>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "ui/picker_widgets.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio {
namespace {

using update::UpdateState;
using Kind = SettingsMenuEntry::Kind;

std::vector<std::string> texts(const std::vector<SettingsMenuEntry>& entries, Kind kind) {
  std::vector<std::string> out;
  for (const SettingsMenuEntry& e : entries) {
    if (e.kind == kind) out.push_back(e.text);
  }
  return out;
}

const SettingsMenuEntry* find(const std::vector<SettingsMenuEntry>& entries, std::string_view text) {
  for (const SettingsMenuEntry& e : entries) {
    if (e.text == text) return &e;
  }
  return nullptr;
}

std::string update_section(const UpdateState& state) {
  std::string out;
  bool in = false;
  for (const SettingsMenuEntry& e : settings_menu_entries(app::Prefs{}, state)) {
    if (e.kind == Kind::Section || e.kind == Kind::Separator) in = e.text.starts_with("Updates");
    if (in && e.kind != Kind::Section) out += (e.kind == Kind::Status ? "status " : "item ") + e.text + "\n";
  }
  return out;
}

TEST(SettingsMenu, SectionsAndAppearancesInTheirOrder) {
  app::Prefs prefs;
  prefs.appearance = app::Appearance::Dark;
  const auto entries = settings_menu_entries(prefs, UpdateState{});
  const auto sections = texts(entries, Kind::Section);
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_EQ(sections[0], "Recording countdown");
  EXPECT_EQ(sections[1], "Appearance");
  EXPECT_EQ(sections[2], "Auto zoom");
  EXPECT_TRUE(sections[3].starts_with("Updates \u00B7 v"));
  EXPECT_EQ(entries[1].kind, Kind::Countdown);
  const char* appearances[] = {"Kestrova Dark", "Catppuccin Mocha", "Solarized Light", "Osaka Jade"};
  for (const char* label : appearances) ASSERT_NE(find(entries, label), nullptr) << label;
  EXPECT_TRUE(find(entries, "Catppuccin Mocha")->checked);
  EXPECT_FALSE(find(entries, "Kestrova Dark")->checked);
  EXPECT_TRUE(find(entries, "Zooms follow typing")->checked);
  EXPECT_FALSE(find(entries, "Zooms follow typing")->writes);
  EXPECT_EQ(entries.back().text, "Quit Kestrova");
  EXPECT_EQ(entries[entries.size() - 2].kind, Kind::Separator);
}

TEST(SettingsMenu, TheUpdateLinesOfEachState) {
  EXPECT_EQ(update_section(UpdateState{}), "item Check for updates now\nitem Check automatically\n");
  EXPECT_EQ(update_section(UpdateState::Checking{}), "status Checking…\nitem Check automatically\n");
  EXPECT_EQ(update_section(UpdateState::Downloading{"1.2", 5, 0}),
            "status Downloading v1.2…\nitem Check for updates now\nitem Check automatically\n");
  EXPECT_EQ(update_section(UpdateState::Downloading{"1.2", 1, 3}),
            "status Downloading v1.2… 33%\nitem Check for updates now\nitem Check automatically\n");
  EXPECT_EQ(update_section(UpdateState::Ready{"1.2"}),
            "item Restart to update to v1.2\nitem Check for updates now\nitem Check automatically\n");
  EXPECT_EQ(update_section(UpdateState::UpToDate{}),
            "status Kestrova is up to date\nitem Check for updates now\nitem Check automatically\n");
  EXPECT_EQ(update_section(UpdateState::CheckFailed{"x"}),
            "status Could not reach GitHub\nitem Check for updates now\nitem Check automatically\n");
  const auto failed = settings_menu_entries(app::Prefs{}, UpdateState::InstallFailed{"1.2", "https://example.org/r", "disk full"});
  const SettingsMenuEntry* item = find(failed, "Update to v1.2…");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->hover, "The update could not be installed (disk full). Open the release page to download it");
  EXPECT_EQ(item->click, update::UpdateClick::OpenPage);
}

// Draws the menu and chooses the entry `text` as the keyboard would.
class SettingsMenuDrawn : public ::testing::Test {
 protected:
  void choose(std::string_view text) {
    const auto entries = settings_menu_entries(prefs, update);
    int index = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].text == text) index = static_cast<int>(i);
    }
    ASSERT_GE(index, 0) << text;
    gui.frame([&] {
      ImGui::PushID(index);
      const ImGuiID id = ImGui::GetID(text.data(), text.data() + text.size());
      ImGui::PopID();
      ImGui::ActivateItem(id);
      draw();
    });
    gui.frame([&] { draw(); });
    gui.frame([&] { draw(); });
  }
  void draw() {
    const SettingsMenuInput input{ui::menu_colours(), countdown, prefs, action, update};
    settings_menu(input, services);
  }

  ui::testing::WidgetDriver gui;
  std::uint64_t countdown = 3000;
  app::Prefs prefs;
  app::PickerAction action;
  UpdateState update;
  std::vector<std::string> opened;
  int installs = 0;
  SettingsMenuServices services{[this](std::string_view page) { opened.emplace_back(page); },
                                [this] { ++installs; }};
};

TEST_F(SettingsMenuDrawn, TheTickedAppearanceStillWritesItsRequest) {
  prefs.appearance = app::Appearance::Kestrova;
  choose("Kestrova Dark");
  const auto* set = std::get_if<app::picker_action::SetAppearance>(&action);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->appearance, app::Appearance::Kestrova);
  choose("Osaka Jade");
  EXPECT_EQ(std::get<app::picker_action::SetAppearance>(action).appearance, app::Appearance::OsakaJade);
}

TEST_F(SettingsMenuDrawn, ZoomsFollowTypingWritesNothing) {
  action = app::picker_action::CheckUpdatesNow{};
  choose("Zooms follow typing");
  EXPECT_TRUE(std::holds_alternative<app::picker_action::CheckUpdatesNow>(action));
}

TEST_F(SettingsMenuDrawn, SwitchesAndUpdateEntries) {
  prefs.check_updates = false;
  choose("Check automatically");
  EXPECT_TRUE(std::get<app::picker_action::SetCheckUpdates>(action).on);
  choose("Quit Kestrova");
  EXPECT_TRUE(std::holds_alternative<app::picker_action::Quit>(action));
  update = UpdateState::Available{"2.0", "https://example.org/release"};
  choose("Update to v2.0…");
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/release"});
  update = UpdateState::Ready{"2.0"};
  choose("Restart to update to v2.0");
  EXPECT_EQ(installs, 1);
  EXPECT_EQ(countdown, 3000u);
}

}  // namespace
}  // namespace kr::studio

namespace kr::studio {
namespace {

TEST_F(SettingsMenuDrawn, TheCountdownRowSitsUnderTheFirstTitleInTheMenusLook) {
  ImVec2 start;
  float spacing = 0;
  const auto body = [&] {
    start = ImGui::GetCursorScreenPos();
    draw();
    spacing = ImGui::GetStyle().ItemSpacing.y;
  };
  gui.frame(body);
  EXPECT_NE(spacing, 2) << "the menu's look ends with the menu";
  // The current choice ("3s") is the one filled at alpha 44; "5s" follows it
  // 4 points on.
  ImRect current(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
  for (const ImDrawVert& v : gui.vertices()) {
    if (v.col == ui::overlay_fill(ui::kSelectedFillAlpha)) current.Add(v.pos);
  }
  ASSERT_LT(current.Min.x, current.Max.x);
  EXPECT_LT(current.Min.y, start.y + 40) << "right under the first section title";
  EXPECT_GT(current.Min.y, start.y + 2 + 11) << "below the title";
  gui.click({current.Max.x + 4 + 12, current.GetCenter().y}, body);
  EXPECT_EQ(countdown, 5000u);
  EXPECT_TRUE(std::holds_alternative<app::picker_action::None>(action));
}

}  // namespace
}  // namespace kr::studio
