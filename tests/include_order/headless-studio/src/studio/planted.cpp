// Planted for the include-order check: a file of src/studio that draws
// nothing.

#include "core/result.hpp"
