#pragma once
// Planted for the include-order check: the application library may not see
// the toolkit.

#include <string>
#include <imgui.h>
#include <SDL.h>
