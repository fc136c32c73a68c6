// Planted for the include-order check: a test of src/studio that includes
// nothing that draws, nor a header of src/studio.

#include "app/shell/app.hpp"
