#include "recording/capture_source.hpp"

#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

#include "recording/debug_form.hpp"

namespace kr::recording {
namespace {

TEST(CaptureSource, DebugTexts) {
  struct Case {
    CaptureSource source;
    std::string text;
  };
  const Case cases[] = {
      {CaptureSource::Display{2}, "Display { display_id: 2 }"},
      {CaptureSource::Area{2, Rect{10, 20.5, 640, 360}},
       "Area { display_id: 2, rect_points: Rect { x: 10.0, y: 20.5, width: 640.0, height: 360.0 } }"},
      {CaptureSource::Window{4294967295u}, "Window { window_id: 4294967295 }"},
      {CaptureSource::PortalWindow{}, "PortalWindow"},
      {CaptureSource::Device{"usb \"cam\"\n"}, "Device { id: \"usb \\\"cam\\\"\\n\" }"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_text(c.source), c.text);

  EXPECT_EQ(debug_text(CaptureBackend::Dda{1}), "Dda { output_idx: 1 }");
  EXPECT_EQ(debug_text(CaptureBackend::Gdi{}), "Gdi");
  EXPECT_EQ(debug_text(CaptureBackend::X11Grab{}), "X11Grab");
}

TEST(CaptureSource, DebugFloats) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {10, "10.0"},        {0.5, "0.5"},         {0, "0.0"},         {-0.0, "-0.0"},
      {-1.25, "-1.25"},    {0.1, "0.1"},         {1.0 / 3, "0.3333333333333333"},
      {0.0001, "0.0001"},  {0.00005, "5e-5"},    {1.5e-7, "1.5e-7"}, {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e16"},      {-2.5e20, "-2.5e20"}, {1e300, "1e300"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_float(c.value), c.text) << c.text;
}

TEST(CaptureSource, PipewireNodeGuard) {
  ::setenv("PIPEWIRE_NODE", "42", 1);
  { PipewireNodeGuard guard; }  // the openers' guard: flag off
  ASSERT_NE(std::getenv("PIPEWIRE_NODE"), nullptr);
  EXPECT_STREQ(std::getenv("PIPEWIRE_NODE"), "42");
  { PipewireNodeGuard guard(true); }
  EXPECT_EQ(std::getenv("PIPEWIRE_NODE"), nullptr);
}

}  // namespace
}  // namespace kr::recording
