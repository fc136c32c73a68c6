// Planted for the include-order check: a test of src/studio that draws
// nothing itself but tests a header of src/studio, which is its place.

#include "studio/planted.hpp"
