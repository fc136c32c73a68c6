#pragma once
// Project loading in the shell: starting the "open-project" and
// "append-to-project" jobs, the loading screen that waits for their one
// answer, and what follows the answer (the editor opens, a notice on the
// start picker, or the error dialog).

#include <filesystem>
#include <string>

#include "app/shell/app.hpp"

namespace kr::app {

// The text when a job ended without answering.
inline constexpr std::string_view kLoaderStopped = "the project loader stopped unexpectedly";

// Starts the open job for `path` (saving the editor's project first when it
// needs saving and its folder still exists) and shows the loading screen in
// the full window.
void start_open_job(App& app, Frame& frame, const std::filesystem::path& path);

// Starts the append job that adds `path` to the end of the open editor's
// project (saving it first) and shows the loading screen. Nothing when the
// screen is not the editor.
void start_append_job(App& app, Frame& frame, const std::filesystem::path& path);

// What the loading screen shows this frame.
LoadingView loading_view(const App& app, const LoadingScreen& loading);

// The loading screen's step: draws it (through the hook), carries a click on
// "Cancel" into the job's cancel flag, and polls the job's answer without
// waiting into `frame.load_outcome` (a job gone without answering gives
// "the project loader stopped unexpectedly").
void draw_loading_screen(App& app, Frame& frame);

// Acts on a job's answer: the editor, a notice on the picker, or the error
// dialog's text.
void finish_loading(App& app, Frame& frame, LoadOutcome outcome);

// "Could not open <source>:\n<error chain>".
std::string open_failure_text(const std::filesystem::path& source, const JobError& error);

// Removes from the recent list every entry whose folder can no longer be
// reached (its metadata cannot be read), keeping the order; does not save.
void drop_unreadable_recent_projects(Prefs& prefs);

// The file stem and the file name of a source path, as notices show them
// (empty when there is none).
std::string source_stem(const std::filesystem::path& source);
std::string source_file_name(const std::filesystem::path& source);

}  // namespace kr::app
