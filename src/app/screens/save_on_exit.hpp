#pragma once
// The exit hook: when the application closes while a project is open in the
// editor, changes not on disk yet are saved once, without asking.

namespace kr::app {

struct App;

// Runs `save_open_project_if_needed` (app/shell/app.hpp): the editor's project
// is saved when it needs saving and its package folder can still be reached.
void save_on_exit(App& app);

}  // namespace kr::app
