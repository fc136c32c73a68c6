#pragma once
// The shell's screens and dialogs as gallery scenes: the import card half
// way through a video, the card while cancelling, the "Opening" spinner, the
// error dialog, "Keep this recording?" over a stand-in editor, the
// new-project screen at 700 × 500, and the drop prompt over it.

#include <vector>

#include "ui_gallery/gallery.hpp"

namespace kr::ui::gallery {

std::vector<Scene> shell_scenes();

}  // namespace kr::ui::gallery
