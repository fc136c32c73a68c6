#pragma once
// Planted for the include-order check: the editor's state may not include
// the timeline built on it.

#include "app/editor/editor_state.hpp"
#include "app/timeline/gestures.hpp"
