#include "studio/preset_dialog.hpp"

#include <system_error>
#include <utility>

#include "core/project_error.hpp"
#include "core/unicode_case.hpp"
#include "project/package/file_names.hpp"
#include "project/preset/preset_edit.hpp"
#include "project/preset/preset_list.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/menu_parts.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {

namespace fs = std::filesystem;

namespace {

void set_toast(app::EditorState& editor, std::string text) {
  editor.notice = app::Notice{std::move(text), std::chrono::steady_clock::now()};
}

std::string taken_message(std::string_view name) {
  return "A preset called \u201C" + std::string(name) + "\u201D already exists.";
}

constexpr std::string_view kNoName = "Give the preset a name.";

// A save that failed half-way leaves the bundle folder holding only its empty
// `assets` folder: no preset is listed under that name, so a new save may
// take the folder. Anything more in it is the user's, and stays.
void clear_half_saved_bundle(const fs::path& bundle) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(bundle, error))) return;
  const fs::path assets = bundle / "assets";
  for (const fs::directory_entry& entry : fs::directory_iterator(bundle, error)) {
    if (entry.path() != assets) return;
  }
  if (error) return;
  if (fs::exists(fs::symlink_status(assets, error))) {
    if (!fs::is_directory(fs::symlink_status(assets, error)) || !fs::is_empty(assets, error) || error) return;
    fs::remove(assets, error);
    if (error) return;
  }
  fs::remove(bundle, error);
}

std::string saved_toast(const project::SavedPreset& saved) {
  std::string text = "Saved preset " + saved.preset.meta.name.value_or("");
  if (!saved.skipped_assets.empty()) {
    text += "; not copied: ";
    for (std::size_t i = 0; i < saved.skipped_assets.size(); ++i) {
      if (i > 0) text += ", ";
      text += saved.skipped_assets[i].name;
    }
  }
  return text;
}

void save_as(const fs::path& folder, app::PresetDialog& dialog, app::EditorState& editor, bool& close) {
  const std::string name = project::sanitize_file_name(dialog.name);
  if (name.empty()) {
    dialog.error = std::string(kNoName);
    return;
  }
  if (project::preset_name_taken(folder, name)) {
    dialog.error = taken_message(name);
    return;
  }
  clear_half_saved_bundle(project::preset_path(folder, name));
  auto saved = project::save_preset(folder, name, editor.session.package.project.config, editor.package_path());
  if (!saved) {
    dialog.error = core::project_error_display(saved.error());
    return;
  }
  set_toast(editor, saved_toast(*saved));
  close = true;
}

void rename(const fs::path& folder, app::PresetDialog& dialog, app::EditorState& editor, bool& close) {
  auto preset = project::load_preset(dialog.bundle);
  if (!preset) {
    dialog.error = core::project_error_display(preset.error());
    return;
  }
  const std::string name = project::sanitize_file_name(dialog.name);
  if (name.empty()) {
    dialog.error = std::string(kNoName);
    return;
  }
  // Changing only the letter case of its own name is no clash with itself.
  const bool own_name = core::ascii_iequals(name, project::preset_name_from_path(*preset));
  if (!own_name && project::preset_name_taken(folder, name)) {
    dialog.error = taken_message(name);
    return;
  }
  if (auto renamed = project::rename_preset(*preset, name); !renamed) {
    dialog.error = core::project_error_display(renamed.error());
    return;
  }
  set_toast(editor, "Renamed preset to " + name);
  close = true;
}

void remove(app::PresetDialog& dialog, app::EditorState& editor, bool& close) {
  auto preset = project::load_preset(dialog.bundle);
  if (!preset) {
    dialog.error = core::project_error_display(preset.error());
    return;
  }
  const std::string name = project::preset_name_from_path(*preset);
  if (auto deleted = project::delete_preset(std::move(*preset)); !deleted) {
    dialog.error = core::project_error_display(deleted.error());
    return;
  }
  set_toast(editor, "Deleted preset " + name);
  close = true;
}

bool key_pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

}  // namespace

std::string_view preset_dialog_title(app::PresetDialogKind kind) {
  switch (kind) {
    case app::PresetDialogKind::SaveAs:
      return "Save preset as";
    case app::PresetDialogKind::Rename:
      return "Rename preset";
    case app::PresetDialogKind::Delete:
      return "Delete preset";
  }
  return {};
}

std::string_view preset_dialog_confirm_label(app::PresetDialogKind kind) {
  switch (kind) {
    case app::PresetDialogKind::SaveAs:
      return "Save";
    case app::PresetDialogKind::Rename:
      return "Rename";
    case app::PresetDialogKind::Delete:
      return "Delete";
  }
  return {};
}

std::string preset_delete_question(const fs::path& bundle) {
  return "Delete \u201C" + project::bundle_stem(bundle).value_or("") +
         "\u201D? The preset is removed from the presets folder; this cannot be undone.";
}

void confirm_preset_dialog(app::PresetDialog& dialog, app::EditorState& editor, bool& close) {
  const std::optional<fs::path> folder = project::presets_dir();
  if (!folder) {
    dialog.error = "no home folder";
    return;
  }
  std::error_code error;
  fs::create_directories(*folder, error);
  if (error) {
    dialog.error = core::project_error_display(core::ProjectError::io(*folder, error));
    return;
  }
  switch (dialog.kind) {
    case app::PresetDialogKind::SaveAs:
      save_as(*folder, dialog, editor, close);
      break;
    case app::PresetDialogKind::Rename:
      rename(*folder, dialog, editor, close);
      break;
    case app::PresetDialogKind::Delete:
      remove(dialog, editor, close);
      break;
  }
}

void preset_dialog_buttons(std::string_view confirm_label, bool enter, bool escape, app::PresetDialog& dialog,
                           app::EditorState& editor, bool& close) {
  const auto button_width = [](std::string_view label) { return ui::text_width(label, 14) + 28; };
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float right = ImGui::GetCursorScreenPos().x + kPresetDialogWidth;
  const float confirm_width = button_width(confirm_label);
  const float cancel_width = button_width("Cancel");
  const float top = ImGui::GetCursorScreenPos().y;
  ImGui::SetCursorScreenPos({right - confirm_width - spacing - cancel_width, top});
  const bool cancel = ui::secondary_button("Cancel").clicked;
  ImGui::SameLine(0, spacing);
  const bool confirm = ui::primary_button(confirm_label).clicked || enter;

  if (confirm) {
    confirm_preset_dialog(dialog, editor, close);
  } else if (cancel || escape) {
    close = true;
  }
}

void preset_dialog(app::PresetDialog& dialog, ImU32 title_colour, ImU32 error_colour, app::EditorState& editor, bool& close) {
  ImGui::Dummy({kPresetDialogWidth, 0});
  {
    const ui::ScopedFontSize size(17);
    ImGui::PushStyleColor(ImGuiCol_Text, title_colour);
    const std::string_view title = preset_dialog_title(dialog.kind);
    ImGui::TextUnformatted(title.data(), title.data() + title.size());
    ImGui::PopStyleColor();
  }
  ImGui::Dummy({0, 10});
  const bool enter = key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter);
  const bool escape = key_pressed(ImGuiKey_Escape);

  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kPresetDialogWidth);
  if (dialog.kind == app::PresetDialogKind::Delete) {
    ui::hint_text(preset_delete_question(dialog.bundle));
  } else {
    ui::hint_text("Presets keep every setting except the crop and are listed in the Presets menu of every project.");
    ImGui::Dummy({0, 6});
    ImGui::PushItemWidth(kPresetDialogWidth);
    if (!dialog.focus_requested) {
      ImGui::SetKeyboardFocusHere();
      dialog.focus_requested = true;
    }
    ui::text_field(dialog.name, "Preset name");
    ImGui::PopItemWidth();
  }
  if (dialog.error) {
    ImGui::Dummy({0, 4});
    const ui::ScopedFontSize size(13);
    ImGui::PushStyleColor(ImGuiCol_Text, error_colour);
    ImGui::TextUnformatted(dialog.error->c_str());
    ImGui::PopStyleColor();
  }
  ImGui::PopTextWrapPos();
  ImGui::Dummy({0, 14});
  preset_dialog_buttons(preset_dialog_confirm_label(dialog.kind), enter, escape, dialog, editor, close);
}

}  // namespace kr::studio
