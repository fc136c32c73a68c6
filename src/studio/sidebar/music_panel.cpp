#include "studio/sidebar/music_panel.hpp"

#include <algorithm>
#include <span>

#include <imgui.h>

#include "ui/theme.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"
#include "app/sidebar/music_panel_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/shell_paint.hpp"
#include "studio/sidebar/audio_link_row.hpp"
#include "studio/sidebar/inspector_rows.hpp"
#include "studio/sidebar/jamendo_search_row.hpp"
#include "studio/sidebar/music_track_list.hpp"

namespace kr::studio {
namespace {

using app::MusicPanelState;
using app::MusicTab;

core::RepaintRequest gui_repaint() {
  return [] { ui::wake_gui_thread(); };
}


void link_body(app::EditorState& editor) {
  MusicPanelState& state = editor.music_panel;
  if (audio_link_row(app::music_job_idle(state), state.link_text)) {
    app::submit_music_link(state, editor.package_path(), gui_repaint());
  }
  if (std::holds_alternative<app::MusicJobLinkImport>(state.job)) {
    ui::hint_text(app::music_download_text(state.job_progress->load()));
  }
  if (state.link_error) ui::error_text(*state.link_error);
  ui::hint_text(
      "A direct link to an MP3, M4A, AAC, WAV, OGG, FLAC or AIFF file (Dropbox share links work too). Use only "
      "music you have the rights to.");
}

// The Jamendo tab's head; searches page 1 again when asked or a filter
// changed.
void jamendo_head(MusicPanelState& state) {
  bool search = jamendo_search_row(state.query);
  ui::hint_text("Free in any video with credit to the artist. Leave it empty for popular tracks.");
  search = ui::toggle_row("Instrumental only", "", state.instrumental_only) || search;
  search = ui::toggle_row("Non-commercial too", "Only for videos that earn nothing.", state.include_noncommercial) ||
           search;
  if (search) app::spawn_jamendo_search(state, gui_repaint(), 1);
  // A failed search shows as the error it is; the other lines are hints.
  if (const std::optional<std::string> status = app::jamendo_status_line(state)) {
    if (state.list_error) ui::error_text(*status);
    else ui::hint_text(*status);
  }
}

std::span<const library::Track> tab_tracks(const MusicPanelState& state) {
  switch (state.tab) {
    case MusicTab::Jamendo: return state.results;
    case MusicTab::Favorites: return state.library.library.favorites;
    case MusicTab::Recent: return state.library.library.recent;
    default: return {};
  }
}

// The head, the list and what it reported, for a listing tab.
std::optional<std::string> listing_body(app::EditorState& editor, std::optional<std::string_view> current,
                                        platform::ShellOpener& opener) {
  MusicPanelState& state = editor.music_panel;
  app::initialise_music_panel(state, gui_repaint());
  if (state.tab == MusicTab::Jamendo) {
    jamendo_head(state);
  } else if (state.tab == MusicTab::Favorites && state.library.library.favorites.empty()) {
    ui::hint_text(
        "No favorites yet. Tap the heart on a track in Library or Jamendo, or Add to favorites on your own track, "
        "to keep it here for every project.");
  } else if (state.tab == MusicTab::Recent && state.library.library.recent.empty()) {
    ui::hint_text("Jamendo tracks you add to a video show here.");
  }
  section_space(4);
  // The list reports copies: a heart click may change the lists it drew.
  const MusicListReport report = music_track_list("tracks", tab_tracks(state), state, current, opener);
  std::optional<std::string> chosen;
  if (report.heart) app::toggle_music_favorite(state, *report.heart);
  if (report.picked) chosen = app::pick_music_track(state, *report.picked, editor.package_path(), gui_repaint());
  if (state.tab == MusicTab::Jamendo && app::music_load_more_offered(state) &&
      ui::secondary_button("Load more").clicked && app::music_load_more_offered(state)) {
    app::spawn_jamendo_search(state, gui_repaint(), state.loaded_page + 1);
  }
  return chosen;
}

}  // namespace

std::optional<std::string> music_panel(app::EditorState& editor, std::optional<std::string_view> current,
                                       platform::ShellOpener& opener) {
  MusicPanelState& state = editor.music_panel;
  std::optional<std::string> chosen = app::poll_music_jobs(state, gui_repaint());
  ImGui::PushID("music-panel");
  if (state.tab == MusicTab::Link) {
    link_body(editor);
  } else if (state.tab != MusicTab::Library) {
    if (std::optional<std::string> picked = listing_body(editor, current, opener)) chosen = std::move(picked);
  }
  ImGui::PopID();
  if (app::music_jobs_running(state)) ui::request_repaint_after(app::kMusicJobRepaintSeconds);
  return chosen;
}

}  // namespace kr::studio
