#pragma once
// Planted for the include-order check: a test support header is held to the
// order too; the timeline's may not build on the App above it.

#include "app/timeline/gestures.hpp"
#include "app/shell/app.hpp"
