#include "app/screens/screen_new_project.hpp"

#include <cstdlib>

namespace kr::app {

void enter_new_project(App& app, Frame& frame) {
  replace_screen(app, NewProjectScreen{});
  set_window_mode(app, frame, true);
  frame.host.send(window_command::Title{"New project"});
}

void check_start_new(App& app, Frame& frame) {
  if (app.start_new_checked || std::getenv("KR_START_NEW") == nullptr) return;
  app.start_new_checked = true;
  frame.picker_action = picker_action::NewProject{};
}

void act_on_new_project_answer(App& app, Frame& frame, const NewProjectAnswer& answer) {
  if (const auto* import = std::get_if<new_project_answer::Import>(&answer)) {
    request_open(app, frame, std::filesystem::path(import->link), "new-project screen");
  } else if (std::holds_alternative<new_project_answer::Back>(answer)) {
    frame.back_to_picker = true;
  } else if (std::holds_alternative<new_project_answer::Choose>(answer)) {
    if (app.services.pick_video_file) open_picked(app, frame, app.services.pick_video_file(), "video dialog");
  }
}

}  // namespace kr::app
