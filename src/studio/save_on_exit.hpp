#pragma once
// The exit hook: when the application closes while a project is open in the
// editor, changes not on disk yet are saved once, without asking.

namespace kr::studio {

struct App;

// When the screen is the editor, its project needs saving (unsaved edits, or
// a save that still owes its preview) and its package folder can still be
// reached, runs the editor's full save. Otherwise nothing is written (in
// particular no folder is created for a package that was deleted).
void save_on_exit(App& app);

// The same rule, for the steps that leave the editor or start a job on its
// project (going to the start picker, opening another project, appending).
void save_open_project_if_needed(App& app);

}  // namespace kr::studio
