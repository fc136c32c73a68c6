// Planted for the include-order check: the canvas's masks may not include the
// editor that draws them.

#include <imgui.h>

#include "studio/shell_paint.hpp"
#include "studio/editor/crop_editor.hpp"
