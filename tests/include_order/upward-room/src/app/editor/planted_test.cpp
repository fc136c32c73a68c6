// Planted for the include-order check: a test of the editor's room may take
// the App fixtures of the room testing, but not the frame built on the editor.

#include "app/testing/app_test_support.hpp"
#include "app/frame/editor_frame.hpp"
