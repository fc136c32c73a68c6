#include "studio/host/run.hpp"

#include <cstdio>
#include <memory>
#include <utility>

#include "core/log.hpp"
#include "studio/drop_prompt_paint.hpp"
#include "app/frame/dropped_files.hpp"
#include "studio/error_dialog.hpp"
#include "app/screens/finished_recording.hpp"
#include "studio/host/appearance_theme.hpp"
#include "studio/host/desktop_theme_watch.hpp"
#include "studio/host/stand_in_screens.hpp"
#include "app/editor/editor_open.hpp"
#include "session/edit_session.hpp"
#include "studio/editor/editor_panel.hpp"
#include "studio/editor/preview_picture.hpp"
#include "studio/loading_card.hpp"
#include "studio/new_project_screen.hpp"
#include "studio/picker/start_picker.hpp"
#include "studio/recorder/recording_hud.hpp"
#include "app/frame/share_jobs.hpp"
#include "studio/trash_dialogs.hpp"
#include "studio/host/tray_and_overlays.hpp"
#include "studio/permissions/permissions_window.hpp"
#include "ui/theme.hpp"

namespace kr::studio {

MainWindowOptions main_window_options(const RunOptions& options) {
  MainWindowOptions window;
  window.icon = options.icon;
  window.fonts = options.fonts;
  window.all_fonts_before_first_frame = options.all_fonts_before_first_frame;
  return window;
}

int run_kestrova(std::span<const char* const> argv, const RunOptions& options) {
  auto host = WindowHost::open(main_window_options(options));
  if (!host) {
    core::logger("kestrova")->error("{}", host.error().text());
    std::fprintf(stderr, "%s\n", host.error().text().c_str());
    return 1;
  }
  WindowHost& window = **host;

  app::AppStart start;
  start.argv = argv;
  // The compact bar stands 600 points high on a native window only so that
  // its shape can cut it to what is drawn; without a shaping step it keeps
  // the bar's own height.
  start.services.apply_appearance = [](app::Appearance appearance) { set_appearance(appearance); };
  // The editor makes the preview's compositor while the window's GL context
  // is let go: an EGL context made beside a current window system context
  // could not be bound again, and the preview would show only an error.
  // Its pictures decode in the background, so that a frame never waits for
  // ffmpeg: a frame shows the nearest picture at hand until the exact one
  // arrives and asks for the next frame.
  start.services.open_editor = [repaint = window.repaint_handle()](session::EditSession session) {
    session::session_decode_in_background(session, repaint);
    const GuiContextReleased released;
    return app::open_editor(std::move(session));
  };
  // The "system" appearance follows the desktop's preference (dark when it
  // names none).
  DesktopThemeWatch desktop_theme(window.repaint_handle());
  start.hooks.sync_theme = [&desktop_theme](app::App&, app::Frame&) {
    ui::process_theme().set_system_mode(desktop_theme.mode());
    ui::sync_theme_with_system();
  };
  start.hooks.draw_editor = editor_panel;
  start.hooks.draw_loading = show_loading_screen;
  start.hooks.draw_error_dialog = show_error_dialog;
  start.hooks.draw_new_project = draw_new_project_screen;
  start.hooks.draw_picker = start_picker_now;
  start.hooks.draw_recording = recording_hud_now;
  start.hooks.permissions_window = show_permissions_window;
  install_stand_in_screens(start.hooks);
  // The shell's own steps: files dropped on the window (with the prompt while
  // they hover), the keep and Trash questions, share-link jobs and the start
  // picker's Trash action on a card.
  start.hooks.files = app::dropped_files_step(paint_drop_prompt);
  start.hooks.recording_dialogs = app::recording_dialogs_step(keep_dialog, trash_dialog);
  start.hooks.refused_save = app::refused_save_step(refused_save_dialog);
  start.hooks.share_jobs = app::share_jobs_step(std::make_shared<app::ShareJobs>(), app::ShareServices{});
  start.hooks.trash_recent_project = app::trash_recent_project_step();
  // The tray, the capture-target overlays and the window's shape (which also
  // gives the App the native window); kept until the loop ends.
  ShellSteps shell_steps = install_tray_overlays_and_shape(start, window);
  start.repaint = window.repaint_handle();
  if (options.configure) options.configure(start);
  std::unique_ptr<app::App> app = app::create_app(std::move(start));
  ui::apply_theme();
  if (options.prepare) options.prepare(*app, window);
  window.run(*app, options.frame_limit);
  if (options.finished) options.finished(*app, window);
  return 0;
}

}  // namespace kr::studio
