#pragma once
// Planted for the include-order check: core may not include the engine.

#include "core/result.hpp"
#include "engine/timeline.hpp"
