#pragma once
// Plain stand-ins for the screens and the error dialog, drawn with Dear
// ImGui's own controls, for every screen hook that the program does not fill
// yet. They keep the program usable from end to end (open a project, leave
// it, quit) while the real screens are built; each real screen replaces its
// stand-in by filling its hook.

#include "app/shell/app.hpp"

namespace kr::studio {

// Fills the empty screen hooks of `hooks` (loading, new project, error
// dialog) with the stand-ins.
void install_stand_in_screens(app::FrameHooks& hooks);

}  // namespace kr::studio
