#pragma once
// The widget gallery: every icon and every widget state of src/ui drawn in a
// real SDL window with Dear ImGui's OpenGL 3 back end, read back as pictures.
// It runs on SDL's offscreen video driver (no X server) or on X11.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>

#include "core/result.hpp"
#include "platform/screenshots.hpp"
#include "ui/theme.hpp"

namespace kr::ui::gallery {

struct Page {
  std::string name;  // the PNG's file stem
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // straight RGBA, rows top to bottom
};

// Opens a window on SDL's `video_driver` ("offscreen", "x11"), draws the
// pages and closes it again. With `screen`, the icons page is also taken as
// the desktop shows it (a screenshot of the window), as the page
// "icons-on-screen". Fails with a sentence when SDL, the window or its GL
// context cannot be made, or the screen cannot be read.
Result<std::vector<Page>> render_gallery(const std::string& video_driver,
                                         const platform::ScreenshotService* screen = nullptr);

// Reads back what `body` draws in the gallery's window (its full-window
// panel, `frames` frames, the last one taken), cut to `width` × `height`.
using CapturePage =
    std::function<Page(std::string name, int width, int height, const std::function<void()>& body, int frames)>;

// Opens the gallery's window on `video_driver` for the pictures of other
// panels: `use` draws and captures through the function it is given, then
// the window closes. Fails as `render_gallery` does.
Result<void> with_gallery_window(const std::string& video_driver, const std::function<void(const CapturePage&)>& use);
// A picture made of whole top-level windows (screens, dialogs, prompts) on a
// screen of `width` × `height` points (at most 1000 each): `draw` runs inside
// a frame with no window around it, `frames` times, with the pointer at
// `pointer`.
struct Scene {
  std::string name;
  int width = 0;
  int height = 0;
  std::function<void()> draw;
  int frames = 3;
  ImVec2 pointer{-1000, -1000};
  bool pointer_down = false;
};

// Opens a window as `render_gallery` does and draws each scene.
Result<std::vector<Page>> render_scenes(const std::string& video_driver, const std::vector<Scene>& scenes);

// Writes `page` as "<name>.png" into `folder`.
Result<void> write_page_png(const Page& page, const std::filesystem::path& folder);

// How far two pictures are apart: the share of pixels where any channel
// differs by more than `channel_tolerance`. Pictures of different sizes
// differ everywhere (1).
double differing_share(const Page& a, const Page& b, int channel_tolerance);

// How far a picture may be from its golden: a channel this far off, on at
// most this share of the pixels (the same Mesa on another machine may round
// a few edge pixels differently).
inline constexpr int kGoldenChannelTolerance = 24;
inline constexpr double kGoldenDifferingShare = 0.002;

// Compares `page` with the PNG at `golden` within that tolerance, after
// writing `page` to `actual` for a look. With KR_WRITE_GOLDEN set in the
// environment it writes `page` as the golden instead. Fails with a sentence
// naming both files when they differ or the golden cannot be read.
Result<void> check_golden(const Page& page, const std::filesystem::path& golden, const std::filesystem::path& actual);

// Whether KR_WRITE_GOLDEN asks for the goldens to be written anew.
bool writing_goldens();

// Makes the process theme show the standard dark or the standard light
// palette (and ImGui's style follow it), as the gallery's pages and the
// studio's pictures are drawn.
void use_palette(ThemePreference preference);

}  // namespace kr::ui::gallery
