#pragma once
// Planted for the include-order check: document may not include package.

#include "project/config/values.hpp"
#include "project/package/package_files.hpp"
