#include "studio/preset_dialog.hpp"

#include <string>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "core/testing/scoped_env.hpp"
#include "studio/menu_parts.hpp"
#include "studio/presets_test_support.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;

class PresetDialogTest : public testing::PresetsEditor {
 protected:
  // Confirms a dialog of `kind` holding `name`; gives whether it asked to close.
  bool confirm(app::PresetDialogKind kind, std::string name, fs::path bundle = {}) {
    dialog = app::PresetDialog{kind, std::move(bundle), std::move(name), std::nullopt, false};
    bool close = false;
    confirm_preset_dialog(dialog, *editor, close);
    return close;
  }
  std::string toast() const { return editor->notice ? editor->notice->text : ""; }
  std::string error() const { return dialog.error.value_or(""); }

  app::PresetDialog dialog;
};

TEST_F(PresetDialogTest, SavingRefusesAnEmptyOrTakenNameAndSanitizesTheRest) {
  EXPECT_FALSE(confirm(app::PresetDialogKind::SaveAs, "  ??  "));
  EXPECT_EQ(error(), "Give the preset a name.");

  EXPECT_TRUE(confirm(app::PresetDialogKind::SaveAs, "My/Preset"));
  EXPECT_EQ(toast(), "Saved preset MyPreset");
  EXPECT_TRUE(fs::is_regular_file(presets() / "MyPreset.kestrovapreset" / "meta.json"));

  make_preset("My Preset");
  editor->notice.reset();
  EXPECT_FALSE(confirm(app::PresetDialogKind::SaveAs, "my preset"));
  EXPECT_EQ(error(), "A preset called \u201Cmy preset\u201D already exists.");
  EXPECT_EQ(dialog.name, "my preset");  // kept as typed
  EXPECT_FALSE(editor->notice);
}

TEST_F(PresetDialogTest, SavingNamesTheAssetsItCouldNotCopy) {
  write_file(package / "assets" / "photo.png", "png");
  fs::create_directories(package / "assets" / "nested");
  EXPECT_TRUE(confirm(app::PresetDialogKind::SaveAs, "Warm"));
  EXPECT_EQ(toast(), "Saved preset Warm; not copied: nested");
  EXPECT_TRUE(fs::is_regular_file(presets() / "Warm.kestrovapreset" / "assets" / "photo.png"));
}

TEST_F(PresetDialogTest, AHalfSavedBundleIsNoPresetAndASaveTakesItsFolder) {
  fs::create_directories(presets() / "Half.kestrovapreset" / "assets");
  EXPECT_TRUE(confirm(app::PresetDialogKind::SaveAs, "Half")) << error();
  auto loaded = project::load_preset(presets() / "Half.kestrovapreset");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->meta.name, "Half");

  // A folder holding more than a failed save leaves is the user's: it stays.
  write_file(presets() / "Mine.kestrovapreset" / "notes.txt", "keep me");
  EXPECT_FALSE(confirm(app::PresetDialogKind::SaveAs, "Mine"));
  EXPECT_NE(error().find("a preset with this name already exists"), std::string::npos) << error();
  EXPECT_TRUE(fs::is_regular_file(presets() / "Mine.kestrovapreset" / "notes.txt"));
}

TEST_F(PresetDialogTest, RenamingChecksOtherNamesButNotItsOwnInOtherCase) {
  const project::Preset mine = make_preset("My Preset");
  make_preset("Other");
  EXPECT_FALSE(confirm(app::PresetDialogKind::Rename, "other", mine.path));
  EXPECT_EQ(error(), "A preset called \u201Cother\u201D already exists.");
  EXPECT_FALSE(confirm(app::PresetDialogKind::Rename, " ? ", mine.path));
  EXPECT_EQ(error(), "Give the preset a name.");

  EXPECT_TRUE(confirm(app::PresetDialogKind::Rename, "my preset", mine.path)) << error();
  EXPECT_EQ(toast(), "Renamed preset to my preset");
  EXPECT_TRUE(fs::is_directory(presets() / "my preset.kestrovapreset"));
  EXPECT_FALSE(fs::exists(presets() / "My Preset.kestrovapreset"));
}

TEST_F(PresetDialogTest, DeletingNamesTheFolderInTheQuestionAndTheStoredNameInTheToast) {
  project::Preset preset = make_preset("Old");
  // A bundle whose folder and stored name differ.
  preset.meta.name = "New";
  write_file(preset.path / "meta.json", *project::preset_meta_file_text(preset.meta));
  EXPECT_EQ(preset_delete_question(preset.path),
            "Delete \u201COld\u201D? The preset is removed from the presets folder; this cannot be undone.");
  EXPECT_TRUE(confirm(app::PresetDialogKind::Delete, "New", preset.path));
  EXPECT_EQ(toast(), "Deleted preset New");
  EXPECT_FALSE(fs::exists(preset.path));

  // Gone already: the load fails and its text shows.
  EXPECT_FALSE(confirm(app::PresetDialogKind::Delete, "New", preset.path));
  EXPECT_NE(error().find("Old.kestrovapreset"), std::string::npos) << error();
}

TEST_F(PresetDialogTest, NoHomeAndAnUncreatablePresetsFolderAreReported) {
  write_file(presets().parent_path(), "a file where Documents goes");
  EXPECT_FALSE(confirm(app::PresetDialogKind::SaveAs, "Warm"));
  EXPECT_TRUE(error().starts_with("I/O error at ")) << error();
  kr::test::ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_FALSE(confirm(app::PresetDialogKind::SaveAs, "Warm"));
  EXPECT_EQ(error(), "no home folder");
}

// The buttons and keys, drawn.
class PresetDialogKeys : public PresetDialogTest {
 protected:
  void buttons(bool enter, bool escape) {
    origin = ImGui::GetCursorScreenPos();
    preset_dialog_buttons(preset_dialog_confirm_label(dialog.kind), enter, escape, dialog, *editor, close);
  }
  ImVec2 cancel_centre() const {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float confirm_width = ui::text_width(preset_dialog_confirm_label(dialog.kind), 14) + 28;
    const float cancel_width = ui::text_width("Cancel", 14) + 28;
    return {origin.x + kPresetDialogWidth - confirm_width - spacing - cancel_width * 0.5f, origin.y + 16};
  }

  ui::testing::WidgetDriver gui;
  ImVec2 origin;
  bool close = false;
};

TEST_F(PresetDialogKeys, EnterDeletesAndEscapeOverAnErrorCloses) {
  const project::Preset preset = make_preset("Calm");
  dialog = app::PresetDialog{app::PresetDialogKind::Delete, preset.path, "Calm", "an earlier failure", false};
  gui.frame([&] { buttons(false, true); });
  EXPECT_TRUE(close);
  EXPECT_TRUE(fs::exists(preset.path));

  close = false;
  gui.frame([&] { buttons(true, false); });
  EXPECT_TRUE(close);
  EXPECT_FALSE(fs::exists(preset.path));
  EXPECT_EQ(toast(), "Deleted preset Calm");
}

TEST_F(PresetDialogKeys, CancelClosesWithoutChangeButEnterInTheSameFrameConfirms) {
  dialog = app::PresetDialog{app::PresetDialogKind::SaveAs, {}, "Warm", std::nullopt, false};
  gui.frame([&] { buttons(false, false); });
  gui.click(cancel_centre(), [&] { buttons(false, false); });
  EXPECT_TRUE(close);
  EXPECT_FALSE(fs::exists(presets() / "Warm.kestrovapreset"));

  close = false;
  int frame = 0;
  gui.click(cancel_centre(), [&] { buttons(++frame == 2, false); });
  EXPECT_TRUE(close);
  EXPECT_TRUE(fs::exists(presets() / "Warm.kestrovapreset"));
  EXPECT_EQ(toast(), "Saved preset Warm");
}

TEST_F(PresetDialogKeys, TheNameFieldTakesTheFocusOnce) {
  dialog = app::PresetDialog{app::PresetDialogKind::SaveAs, {}, "Preset 1", std::nullopt, false};
  const auto draw = [&] { preset_dialog(dialog, IM_COL32_WHITE, IM_COL32(255, 0, 0, 255), *editor, close); };
  gui.frame(draw);
  EXPECT_TRUE(dialog.focus_requested);
  gui.frame(draw);
  EXPECT_NE(ImGui::GetActiveID(), 0u);  // the name field is being edited
  EXPECT_FALSE(close);
}

}  // namespace
}  // namespace kr::studio
