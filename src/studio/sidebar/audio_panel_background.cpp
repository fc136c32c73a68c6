// The background music section of the Audio tab and its credit row.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "library/music/music_library.hpp"
#include "session/assets.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_check.hpp"
#include "ui/widgets_form.hpp"
#include "ui/widgets_sidebar.hpp"
#include "app/sidebar/audio_panel_rules.hpp"
#include "app/sidebar/music_panel_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/shell_paint.hpp"
#include "studio/sidebar/audio_panel.hpp"
#include "studio/sidebar/inspector_rows.hpp"
#include "studio/sidebar/library_track_rows.hpp"
#include "studio/sidebar/music_panel.hpp"
#include "studio/sidebar/tab_rows.hpp"

namespace kr::studio {
namespace {

constexpr float kRowSpacing = 4;

project::AudioConfig& audio_of(app::EditorState& editor) { return editor.session.package.project.config.audio; }

// Starts the next item of a wrapping row `width` wide: beside the one before
// when it fits, else on a new line.
void wrap_item(bool first, float width) {
  if (first) return;
  const float left = ImGui::GetItemRectMax().x + kRowSpacing;
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  if (left + width <= right) ImGui::SameLine(0, kRowSpacing);
}

void heading(app::EditorState& editor, const std::optional<project::MusicClip>& part) {
  if (!part) {
    ui::field_label("Background audio");
    return;
  }
  ui::field_label("Background audio \xC2\xB7 selected part");
  ui::hint_text(app::selected_part_hint(*part));
  if (ui::secondary_button("Change all the music instead").clicked) editor.selected_music_clip.reset();
}

// The current track's credit (or the own-track line) and its favourite
// button, for a track that is not built in.
void current_track_block(app::EditorState& editor, const std::string& name, platform::ShellOpener& opener) {
  const std::filesystem::path assets = editor.package_path() / "assets";
  if (const std::optional<library::Credit> credit = app::current_track_credit(assets, name)) {
    music_credit_row(*credit, opener);
    if (app::credit_is_noncommercial(*credit)) {
      const ui::ScopedFontSize size(13);
      ImGui::PushStyleColor(ImGuiCol_Text, palette_u32(ui::kError));
      ImGui::TextWrapped(
          "Non-commercial licence: only for a video that earns nothing. No ads, sponsors, paid courses, or promoting "
          "a product or business.");
      ImGui::PopStyleColor();
    }
    ui::hint_text("Creative Commons music: put this credit in the video's description wherever you publish it.");
    copy_credit_button(library::music_credit_line(*credit));
  } else {
    ui::hint_text("Playing your track \"" + session::asset_display_title(name) + "\".");
  }
  const bool favorite = library::favorite_for_track(editor.music_panel.library.library.favorites, name) != nullptr;
  const ui::Response button = ui::secondary_button(favorite ? "In favorites" : "Add to favorites");
  ui::detail::attach_hover_text(button, favorite ? "Remove it from your favorites"
                                                 : "Keep this track in Favorites, for every project");
  if (button.clicked) app::toggle_current_favorite(editor, name, !favorite);
  section_space(4);
}

void music_tabs(app::MusicPanelState& state) {
  const std::string favorites = app::favorites_tab_label(state.library.library.favorites.size());
  const std::string_view labels[] = {"Library", "Jamendo", favorites, "Recent", "Link"};
  ImGui::PushID("music-tabs");
  const std::optional<std::size_t> picked = ui::segmented_choice(static_cast<std::size_t>(state.tab), labels, {}, "");
  ImGui::PopID();
  if (picked) state.tab = static_cast<app::MusicTab>(*picked);
  section_space(8);
}

// The Library tab: "None", the built-in groups and "Add background audio…".
std::optional<std::string> library_tab(app::EditorState& editor, std::span<const std::string> builtins,
                                       const std::optional<std::string>& current, bool with_part,
                                       platform::Dialogs& dialogs) {
  if (builtins.empty()) {
    ui::hint_text("No music library on this computer yet. Add your own track with \"Add background audio\xE2\x80\xA6\" "
                  "below.");
  }
  if (ui::check_menu_item(!current, with_part ? "None (delete this part)" : "None").clicked && current) {
    app::clear_background_choice(editor, with_part);
  }
  std::optional<std::string> chosen;
  for (const std::string& category : app::music_categories(builtins)) {
    ImGui::PushID(category.c_str());
    if (app::music_category_holds(builtins, category, current)) ImGui::SetNextItemOpen(true, ImGuiCond_Once);
    if (ImGui::CollapsingHeader(app::music_category_title(category).c_str())) {
      const std::optional<std::string_view> chosen_asset = current ? std::optional<std::string_view>(*current) : std::nullopt;
      if (auto picked = library_track_rows(builtins, category, chosen_asset, editor.music_panel.library.library)) {
        chosen = std::move(picked);
      }
    }
    ImGui::PopID();
  }
  if (ui::secondary_button("Add background audio\xE2\x80\xA6").clicked) {
    if (auto added = app::add_background_audio_file(editor, dialogs)) chosen = std::move(added);
  }
  return chosen;
}

void mute_and_volume(app::EditorState& editor, const std::optional<project::MusicClip>& part) {
  if (!part) {
    bool& muted = toggle_value("Mute background audio", audio_of(editor).muteBackgroundAudio);
    if (ui::toggle_row("Mute background audio", "", muted)) app::set_background_muted(editor, muted);
    live_slider(editor, "Background audio volume", audio_of(editor).backgroundAudioVolume, 0.0, 1.0, 0.05, "",
                [&](double value) { app::write_background_volume(editor, value); });
    return;
  }
  bool& muted = toggle_value("Mute this part", part->muted);
  if (ui::toggle_row("Mute this part", "", muted)) app::set_part_muted(editor, part->id, muted);
  live_slider(editor, "Volume of this part", app::part_volume_shown(editor, *part), 0.0, 1.0, std::nullopt, "",
              [&](double value) { app::write_part_volume(editor, part->id, value); });
}

}  // namespace

void music_credit_row(const library::Credit& credit, platform::ShellOpener& opener) {
  ImGui::PushID("music-credit");
  const std::string by = "\"" + credit.title + "\" by " + credit.artist;
  ui::text_wrapped_at_spaces(by);
  if (const std::optional<std::string> label = library::licence_label_of_url(credit.licenseUrl)) {
    wrap_item(false, ImGui::CalcTextSize(label->c_str()).x);
    ui::link_label(*label, *credit.licenseUrl, opener);
  }
  wrap_item(false, ImGui::CalcTextSize("on Jamendo").x);
  ui::link_label("on Jamendo", credit.url.value_or(std::string(app::kJamendoHomePage)), opener);
  ImGui::PopID();
}

void background_audio_section(app::EditorState& editor, platform::Dialogs& dialogs, platform::ShellOpener& opener) {
  ImGui::PushID("background-audio");
  const std::optional<project::MusicClip> part = app::selected_music_part(editor);
  heading(editor, part);
  library::refresh_music_library(editor.music_panel.library);
  const std::optional<std::string> current = app::current_track_name(editor, part);
  const std::vector<std::string> builtins = session::list_background_audio(editor.session.asset_roots);
  if (current && !app::is_builtin_track(builtins, *current)) current_track_block(editor, *current, opener);
  music_tabs(editor.music_panel);
  const std::optional<std::string_view> current_view = current ? std::optional<std::string_view>(*current) : std::nullopt;
  std::optional<std::string> chosen = music_panel(editor, current_view, opener);
  if (editor.music_panel.tab == app::MusicTab::Library) {
    if (auto picked = library_tab(editor, builtins, current, part.has_value(), dialogs)) chosen = std::move(picked);
  }
  if (chosen) {
    app::choose_background_track(editor, part ? std::optional<std::string>(part->id) : std::nullopt, *chosen);
  }
  mute_and_volume(editor, app::selected_music_part(editor));
  ImGui::PopID();
}

}  // namespace kr::studio
