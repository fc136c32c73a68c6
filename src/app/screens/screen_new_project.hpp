#pragma once
// Entering the new-project screen (from the start picker's "New", or once
// per run through KR_START_NEW) and acting on its answer.

#include "app/shell/app.hpp"

namespace kr::app {

// The screen becomes the new-project screen in the full window, titled
// "New project".
void enter_new_project(App& app, Frame& frame);

// In a frame whose picker gave no action: the first time KR_START_NEW is
// found in the environment (any value), stands for the picker's "New".
void check_start_new(App& app, Frame& frame);

// Carries out the screen's answer: a link becomes the open request, "Choose"
// runs the video file dialog (a chosen file becomes the open request), "Back"
// goes to the start picker at the frame's leaving step.
void act_on_new_project_answer(App& app, Frame& frame, const NewProjectAnswer& answer);

}  // namespace kr::app
