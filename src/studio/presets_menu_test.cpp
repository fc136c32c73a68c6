#include "studio/presets_menu.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "core/testing/scoped_env.hpp"
#include "project/config/config.hpp"
#include "app/editor/editor_edit.hpp"
#include "studio/menu_parts.hpp"
#include "studio/presets_test_support.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string mark_of(const project::Config& config) {
  auto it = config.extra.find("mark");
  return it == config.extra.end() ? "none" : std::to_string(it->second.get<int>());
}

class PresetsMenu : public testing::PresetsEditor {
 protected:
  // Chooses, as the keyboard would, the item `id` (under the row `row` when
  // given) and draws the menu until it acts.
  bool choose(std::string_view id, std::optional<int> row = std::nullopt) {
    bool closed = false;
    gui.frame([&] {
      if (row) ImGui::PushID(*row);
      const ImGuiID target = ImGui::GetID(id.data(), id.data() + id.size());
      if (row) ImGui::PopID();
      ImGui::ActivateItem(target);
      closed |= presets_menu(*editor, services);
    });
    for (int i = 0; i < 2; ++i) gui.frame([&] { closed |= presets_menu(*editor, services); });
    return closed;
  }

  ui::testing::WidgetDriver gui;
  std::vector<std::string> opened;
  PresetsMenuServices services{[this](std::string_view folder) { opened.emplace_back(folder); },
                               [] { return std::chrono::system_clock::time_point(1'700'000'123s); }};
};

TEST_F(PresetsMenu, AClickOnAPresetAppliesItAsOneUndoableEditKeepingTheCrop) {
  make_preset("Warm", 7);
  make_preset("Cool", 9);  // listed first: sorted by name
  const project::Rect crop{0.1, 0.2, 0.5, 0.5};
  editor->session.package.project.config.crop.rect01 = crop;
  const std::string before = mark_of(config());

  EXPECT_TRUE(choose("row", 1));
  EXPECT_EQ(mark_of(config()), "7");
  EXPECT_EQ(config().crop.rect01, crop);
  ASSERT_EQ(editor->undo_history.size(), 1u);
  EXPECT_EQ(mark_of(editor->undo_history[0].config), before);
  EXPECT_TRUE(editor->dirty);
  ASSERT_TRUE(editor->notice);
  EXPECT_EQ(editor->notice->text, "Applied preset Warm");

  // The preset already in effect still takes a step and shows the toast.
  editor->notice.reset();
  EXPECT_TRUE(choose("row", 1));
  EXPECT_EQ(editor->undo_history.size(), 2u);
  EXPECT_EQ(editor->notice->text, "Applied preset Warm");
}

TEST_F(PresetsMenu, AHundredUndoStepsStayAHundredWithTheOldestGone) {
  const project::Preset preset = make_preset("Warm", 7);
  for (int i = 0; i < 100; ++i) {
    editor->undo_history.push_back(editor->session.package.project);
    editor->undo_history.back().name = "step " + std::to_string(i);
  }
  editor->redo_history.push_back(editor->session.package.project);
  apply_preset_to_editor(*editor, preset);
  ASSERT_EQ(editor->undo_history.size(), app::kUndoLimit);
  EXPECT_EQ(editor->undo_history.front().name, "step 1");
  EXPECT_EQ(editor->undo_history[98].name, "step 99");
  EXPECT_TRUE(editor->redo_history.empty());
}

TEST_F(PresetsMenu, AFailedApplyIsReportedAndUndoRestoresTheProject) {
  write_file(package / "assets" / "photo.png", "png");
  const project::Preset preset = make_preset("Warm", 7);  // carries photo.png
  fs::remove_all(package / "assets");
  write_file(package / "assets", "a file where the folder goes");
  apply_preset_to_editor(*editor, preset);
  ASSERT_TRUE(editor->notice);
  EXPECT_TRUE(editor->notice->text.starts_with("Could not apply preset Warm: ")) << editor->notice->text;
  ASSERT_EQ(editor->undo_history.size(), 1u);
  EXPECT_EQ(mark_of(editor->undo_history[0].config), "none");
}

TEST_F(PresetsMenu, TheIconsOpenTheDialogAndSaveAsProposesANumberedName) {
  make_preset("Old");
  project::Preset named = make_preset("Other");
  ASSERT_TRUE(project::rename_preset(named, "Named").has_value());
  EXPECT_TRUE(choose("rename", 0));
  ASSERT_TRUE(editor->preset_dialog);
  EXPECT_EQ(editor->preset_dialog->kind, app::PresetDialogKind::Rename);
  EXPECT_EQ(editor->preset_dialog->name, "Named");
  EXPECT_EQ(editor->preset_dialog->bundle, presets() / "Named.kestrovapreset");

  editor->preset_dialog->error = "an old failure";
  EXPECT_TRUE(choose("delete", 1));
  EXPECT_EQ(editor->preset_dialog->kind, app::PresetDialogKind::Delete);
  EXPECT_EQ(editor->preset_dialog->name, "Old");
  EXPECT_FALSE(editor->preset_dialog->error);
  EXPECT_TRUE(editor->undo_history.empty());  // neither icon applied the preset

  EXPECT_TRUE(choose("Save preset as…"));
  EXPECT_EQ(editor->preset_dialog->kind, app::PresetDialogKind::SaveAs);
  EXPECT_EQ(editor->preset_dialog->name, "Preset 123");
  EXPECT_FALSE(editor->preset_dialog->focus_requested);
}

TEST_F(PresetsMenu, OpenPresetsFolderCreatesItAndWithoutHomeOnlyCloses) {
  EXPECT_TRUE(choose("Open presets folder"));
  EXPECT_TRUE(fs::is_directory(presets()));
  EXPECT_EQ(opened, std::vector<std::string>{presets().string()});

  kr::test::ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_TRUE(choose("Open presets folder"));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_FALSE(choose("row", 0));  // no rows without a presets folder
}

TEST_F(PresetsMenu, AnUnreadableBundleIsNotListed) {
  write_file(presets() / "Broken.kestrovapreset" / "meta.json", "{ not json");
  EXPECT_FALSE(choose("row", 0));
  EXPECT_FALSE(editor->preset_dialog);
  EXPECT_TRUE(editor->undo_history.empty());
}

TEST(PresetRowLabel, ANameIsCutWhenItTakesTwoLinesAtTheRowsWidth) {
  ui::testing::WidgetDriver gui;
  gui.frame([] {
    // The widest name of 'm's that still fits the resting row (216 points)
    // is too wide for the hovered row (165 points).
    std::string name = "m";
    while (ui::text_width(name + "m", 14) <= 216) name += "m";
    ASSERT_GT(ui::text_width(name, 14), 165);
    EXPECT_EQ(preset_row_label(name, 216), name);
    EXPECT_EQ(preset_row_label(name, 165), name.substr(0, kPresetNameCut) + "…");
    EXPECT_EQ(preset_row_label("Short", 165), "Short");
    // Characters, not bytes: 30 accented letters keep 28 whole.
    std::string accented;
    for (int i = 0; i < 30; ++i) accented += "é";
    EXPECT_EQ(preset_row_label(accented + " " + accented + " " + accented, 60),
              accented.substr(0, 2 * kPresetNameCut) + "…");
  });
}

TEST(ProposedPresetName, IsTheSecondsSince1970ModuloAHundredThousand) {
  using Clock = std::chrono::system_clock;
  EXPECT_EQ(proposed_preset_name(Clock::time_point(1'700'000'123s)), "Preset 123");
  EXPECT_EQ(proposed_preset_name(Clock::time_point(1'700'012'345s)), "Preset 12345");
  EXPECT_EQ(proposed_preset_name(Clock::time_point(-5s)), "Preset 0");
}

}  // namespace
}  // namespace kr::studio
