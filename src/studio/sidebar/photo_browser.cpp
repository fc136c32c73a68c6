#include "studio/sidebar/photo_browser.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include <imgui.h>

#include "library/photos/photo_download.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"
#include "app/sidebar/photo_browser_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/sidebar/inspector_rows.hpp"
#include "studio/sidebar/photo_credit_row.hpp"
#include "studio/sidebar/photo_grid.hpp"
#include "studio/sidebar/photo_search_row.hpp"

namespace kr::studio {

namespace {

constexpr float kSearchRowHeight = 38;
constexpr double kJobRepaintSeconds = 0.15;

void current_photo_credit(const core::Json& photo, platform::ShellOpener& opener) {
  photo_credit_row(photo, opener);
  ui::hint_text("Credit the photographer: put this in the video's description wherever you publish it.");
  copy_credit_button(library::photo_credit_line(photo));
  section_space(4);
}

// The search row in a band 38 points high (no child window of its own, so
// the sidebar's scrolling and keyboard focus stay one).
bool search_row(std::string& query) {
  const float top = ImGui::GetCursorPosY();
  const bool asked = photo_search_row(query);
  ImGui::SetCursorPosY(std::max(ImGui::GetCursorPosY(), top + kSearchRowHeight));
  return asked;
}

}  // namespace

void photo_browser(app::EditorState& editor, platform::ShellOpener& opener) {
  app::PhotoBrowserState& browser = editor.photo_browser;
  const core::RepaintRequest repaint = [] { ui::wake_gui_thread(); };
  app::start_photo_browser(browser, repaint);
  app::poll_photo_browser(editor, library::photo_thumbnail_folder(), repaint);

  ImGui::PushID("photo-browser");
  ui::field_label("Unsplash");
  const std::optional<core::Json> current = editor.session.package.project.config.styles.background.unsplash;
  const std::optional<std::string> current_id = app::current_photo_id(current);
  if (current) current_photo_credit(*current, opener);

  const bool asked = search_row(browser.search.text);
  ui::hint_text("Leave it empty to browse Unsplash's wallpapers.");
  if (asked) app::search_photos_again(browser, repaint);
  // A failed search shows as the error it is; the other lines are hints.
  if (const std::optional<std::string> status = app::photo_status_line(browser)) {
    if (browser.search.error) ui::error_text(*status);
    else ui::hint_text(*status);
  }

  const float side = photo_tile_side(ImGui::GetContentRegionAvail().x);
  std::optional<std::string_view> downloading;
  if (browser.downloading_id) downloading = *browser.downloading_id;
  const PhotoGridState grid{browser.photos, browser.thumbnails, downloading, browser.download_progress.get()};
  std::optional<library::Photo> picked =
      photo_grid(grid, current_id ? std::optional<std::string_view>(*current_id) : std::nullopt, side);
  if (picked) app::choose_photo(editor, std::move(*picked), repaint);

  if (app::load_more_offered(browser) && ui::secondary_button("Load more").clicked) app::load_more_photos(browser, repaint);
  if (app::photo_jobs_running(browser)) ui::request_repaint_after(kJobRepaintSeconds);
  ImGui::PopID();
}

}  // namespace kr::studio
