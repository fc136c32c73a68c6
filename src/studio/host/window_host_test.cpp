// The window host with real windows: on SDL's offscreen driver (no X server),
// and on the test X servers, the program itself as the desktop sees it.

#include "studio/host/window_host.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <chrono>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "platform/cursors.hpp"
#include "platform/testing/screenshot_png.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/user_folders.hpp"
#include "render/image.hpp"
#include "session/package_test_support.hpp"
#include "project/package/package_files.hpp"
#include "project/recording/recording_metadata.hpp"
#include "project/timeline/scene_lists.hpp"
#include "recording/camera_capture.hpp"
#include "app/host/app_icon.hpp"
#include "app/testing/app_test_support.hpp"
#include "studio/host/run.hpp"
#include "ui/imgui_context.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"

// The X headers come last: their macros (None, True, False) clash with names
// of the program and of GoogleTest.
#include "platform/testing/x11_test_display.hpp"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#undef None
#undef True
#undef False

namespace kr::studio {
namespace {

// No update check, no voice services: nothing leaves the machine.
void quiet_services(app::AppStart& start) {
  start.services.spawn_update_check = [](core::RepaintRequest) {};
  start.services.start_voice_services = [] {};
}

std::array<std::uint8_t, 4> pixel(const platform::Screenshot& shot, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// Runs the program's window for `frames` frames; the picker asks for the
// new-project screen (the full window) on its first frame when `full` is set.
struct HostRun {
  int status = -1;
  std::uint64_t frames = 0;
  bool full_window = false;
  std::optional<platform::Screenshot> last_frame;
  float pixels_per_point = 0;
};

HostRun run_frames(std::uint64_t frames, bool full) {
  HostRun result;
  RunOptions options;
  options.frame_limit = frames;
  options.fonts.script_faces = false;
  options.configure = [full](app::AppStart& start) {
    quiet_services(start);
    start.hooks.draw_new_project = [](app::App&, app::Frame&) { return app::NewProjectAnswer(app::new_project_answer::None{}); };
    if (full) start.hooks.draw_picker = [](app::App&, app::Frame&, app::PickerState&) { return app::PickerAction(app::picker_action::NewProject{}); };
  };
  options.prepare = [](app::App&, WindowHost& host) { host.keep_frame_pixels(true); };
  options.finished = [&](app::App& app, WindowHost& host) {
    result.frames = host.frames_drawn();
    result.full_window = app.full_window;
    result.last_frame = host.last_frame_pixels();
    result.pixels_per_point = host.pixels_per_point();
  };
  const char* argv[] = {"kestrova"};
  result.status = run_kestrova(argv, options);
  return result;
}

TEST(WindowHost, RunsOnTheOffscreenDriverWithoutX) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  test::ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  test::ScopedEnv no_display("DISPLAY", std::nullopt);
  const HostRun run = run_frames(4, false);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.frames, 4u);
  EXPECT_FALSE(run.full_window);
  EXPECT_EQ(run.pixels_per_point, 1.0f);
  ASSERT_TRUE(run.last_frame);
  EXPECT_EQ(run.last_frame->width, 1200u);
  EXPECT_EQ(run.last_frame->height, 82u);
  // The compact bar is cleared to transparent; the start picker paints its
  // rounded, translucent bar from 10 points above the bottom up to 72.
  EXPECT_EQ(pixel(*run.last_frame, 0, 0)[3], 0);
  EXPECT_EQ(pixel(*run.last_frame, 600, 6)[3], 0);
  EXPECT_GT(pixel(*run.last_frame, 600, 14)[3], 0);
}

// What a counted run of the program's window saw of its fonts: before the
// first frame, at the first frame, and after the last.
struct FontsSeen {
  bool all_before_first_frame = true;
  std::vector<std::string> first_faces, first_frame_faces;
  ImTextureID first_texture = nullptr;
  bool all_at_end = false;
  InstalledFonts last;
  std::vector<float> last_sizes;
  ImTextureID last_texture = nullptr;
  ImFont* default_font = nullptr;
  // The glyphs of a letter, a symbol, a CJK character and a drawn sign
  // missing from the body and monospace fonts at the end.
  std::string last_glyphs_missing;
  std::vector<platform::Screenshot> frames;
};

FontsSeen run_and_watch_fonts(std::uint64_t frames, bool script_faces, bool all_fonts_first = false) {
  FontsSeen seen;
  RunOptions options;
  options.frame_limit = frames;
  options.all_fonts_before_first_frame = all_fonts_first;
  options.fonts.script_faces = script_faces;
  options.configure = quiet_services;
  options.prepare = [&](app::App&, WindowHost& host) {
    seen.all_before_first_frame = host.all_fonts_installed();
    seen.first_faces = host.fonts().faces;
    host.keep_frame_pixels(true);
    host.before_update = [&] {
      if (host.frames_drawn() == 0) {
        seen.first_texture = ImGui::GetIO().Fonts->TexID;
        seen.first_frame_faces = host.fonts().faces;
      }
      if (auto shot = host.last_frame_pixels()) seen.frames.push_back(std::move(*shot));
    };
  };
  options.finished = [&](app::App&, WindowHost& host) {
    if (auto shot = host.last_frame_pixels()) seen.frames.push_back(std::move(*shot));
    seen.all_at_end = host.all_fonts_installed();
    seen.last = host.fonts();
    for (ImFont* font : {seen.last.proportional, seen.last.small, seen.last.heading, seen.last.bold,
                         seen.last.bold_heading, seen.last.monospace})
      seen.last_sizes.push_back(font ? font->FontSize : 0);
    seen.last_texture = ImGui::GetIO().Fonts->TexID;
    seen.default_font = ImGui::GetIO().FontDefault;
    for (ImFont* font : {seen.last.proportional, seen.last.monospace}) {
      for (ImWchar c : {ImWchar(u'A'), ImWchar(u'\u2699'), ImWchar(u'\u4F60'), ImWchar(u'\u23EE')})
        if (!font || !font->FindGlyphNoFallback(c)) seen.last_glyphs_missing += std::to_string(c) + " ";
    }
  };
  const char* argv[] = {"kestrova"};
  EXPECT_EQ(run_kestrova(argv, options), 0);
  return seen;
}

// The toolkit's blocks alive in the process, counted by allocator functions
// of the test's own.
std::atomic<long> live_toolkit_blocks{0};
void* counting_alloc(std::size_t size, void*) {
  ++live_toolkit_blocks;
  return std::malloc(size);
}
void counting_free(void* block, void*) {
  if (block == nullptr) return;
  --live_toolkit_blocks;
  std::free(block);
}

// Both font sets are built on threads beside the GUI, the first while the
// window's context does not exist yet: once the full set is in, the
// context's allocation count still tells how many of the toolkit's blocks
// are alive, less those a context makes before it is current (itself, its
// atlas), which the toolkit never counts.
TEST(WindowHost, TheAllocationCountIsExactOnceBothFontSetsAreIn) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  test::ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  test::ScopedEnv no_display("DISPLAY", std::nullopt);
  ASSERT_EQ(ImGui::GetCurrentContext(), nullptr);
  ImGuiMemAllocFunc had_alloc = nullptr;
  ImGuiMemFreeFunc had_free = nullptr;
  void* had_data = nullptr;
  ImGui::GetAllocatorFunctions(&had_alloc, &had_free, &had_data);
  ImGui::SetAllocatorFunctions(counting_alloc, counting_free);
  long never_counted = 0;
  {
    const long before = live_toolkit_blocks;
    const ui::ImGuiContextOwner context;
    never_counted = live_toolkit_blocks - before - ImGui::GetIO().MetricsActiveAllocations;
  }
  const long before_run = live_toolkit_blocks;
  std::optional<long> live_less_counted;
  bool full_set_in = false;
  RunOptions options;
  options.frame_limit = 3;
  options.fonts.script_faces = false;
  options.configure = quiet_services;
  options.finished = [&](app::App&, WindowHost& host) {
    full_set_in = host.all_fonts_installed();
    live_less_counted = live_toolkit_blocks - before_run - ImGui::GetIO().MetricsActiveAllocations;
  };
  const char* argv[] = {"kestrova"};
  EXPECT_EQ(run_kestrova(argv, options), 0);
  ImGui::SetAllocatorFunctions(had_alloc, had_free, had_data);
  EXPECT_TRUE(full_set_in);
  ASSERT_TRUE(live_less_counted);
  EXPECT_EQ(*live_less_counted, never_counted);
}

// The first frame draws with each text style's own face; by the second
// frame of a counted run the full set is in, in the same atlas and texture
// (which the other windows share), with every face and size that the fonts
// built in one step have.
TEST(WindowHost, EveryFaceAndSizeIsInFromTheSecondFrame) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  test::ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  test::ScopedEnv no_display("DISPLAY", std::nullopt);
  const FontsSeen seen = run_and_watch_fonts(2, true);
  EXPECT_FALSE(seen.all_before_first_frame);
  EXPECT_EQ(seen.first_faces, (std::vector<std::string>{"sans", "Hack", "sans-bold"}));
  EXPECT_TRUE(seen.all_at_end);

  ImFontAtlas atlas;
  const InstalledFonts expected = build_fonts(atlas, FontOptions{});
  EXPECT_EQ(seen.last.faces, expected.faces);
  const std::vector<float> expected_sizes = {expected.proportional->FontSize, expected.small->FontSize,
                                             expected.heading->FontSize,      expected.bold->FontSize,
                                             expected.bold_heading->FontSize, expected.monospace->FontSize};
  EXPECT_EQ(seen.last_sizes, expected_sizes);
  EXPECT_TRUE(seen.last_glyphs_missing.empty()) << seen.last_glyphs_missing;
  EXPECT_EQ(seen.default_font, seen.last.proportional);
  EXPECT_NE(seen.first_texture, nullptr);
  EXPECT_EQ(seen.last_texture, seen.first_texture);
}

TEST(WindowHost, TexturesFromPixels) {
  test::ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  test::ScopedEnv no_display("DISPLAY", std::nullopt);
  MainWindowOptions options;
  options.fonts.script_faces = false;
  auto host = WindowHost::open(options);
  ASSERT_TRUE(host) << host.error().text();
  const platform::Screenshot backdrop{2, 1, {1, 2, 3, 255, 4, 5, 6, 255}};
  ImTextureID first = (*host)->load_texture("screen-backdrop", backdrop);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ((*host)->load_texture("screen-backdrop", backdrop), first) << "replaced under its name";
  EXPECT_EQ((*host)->texture("screen-backdrop"), first);
  EXPECT_EQ((*host)->texture("other"), nullptr);

}

// Frames of the compact bar drawn by a hook: a box that moves, a time that
// grows, a picture refilled every third frame, a pop-up that comes and
// goes, and a fading overlay over them; their pixels, frame by frame, with
// the host drawing them where they changed or whole.
struct DrawnFrames {
  std::vector<platform::Screenshot> frames;
  bool parts = false;
};

DrawnFrames draw_changing_frames(bool whole) {
  constexpr std::uint64_t kFrames = 16;
  DrawnFrames drawn;
  std::uint64_t frame = 0;
  ImTextureID picture = nullptr;
  RunOptions options;
  options.frame_limit = kFrames;
  options.fonts.script_faces = false;
  options.configure = [&](app::AppStart& start) {
    quiet_services(start);
    start.hooks.draw_picker = [&](app::App&, app::Frame&, app::PickerState&) {
      const float k = static_cast<float>(frame);
      std::vector<std::uint8_t> pixels(64 * 32 * 4);
      for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + frame / 3 * 50);
      if (frame == 0) picture = ui::texture_store()->upload(pixels.data(), 64, 32);
      else if (frame % 3 == 0) ui::texture_store()->update(picture, pixels.data(), 64, 32);
      else if (frame % 3 == 1) {
        // A part refilled alone, below the bar drawn over the picture: the
        // window redraws where it lands.
        for (std::size_t y = 22; y < 30; ++y)
          for (std::size_t x = 10; x < 30; ++x)
            for (std::size_t c = 0; c < 4; ++c) pixels[(y * 64 + x) * 4 + c] = static_cast<std::uint8_t>(frame * 40 + x + y);
        ui::texture_store()->update_area(picture, pixels.data(), 64, 32, {10, 22, 20, 8});
      }
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize({1200, 82});
      ImGui::Begin("scene", nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus |
                       ImGuiWindowFlags_NoBackground);
      ImDrawList* painter = ImGui::GetWindowDrawList();
      painter->AddRectFilled({20, 10}, {1180, 72}, IM_COL32(30, 30, 40, 120), 12);
      painter->AddRectFilled({40 + 37 * k, 20}, {90 + 37 * k, 60}, IM_COL32(200, 60, 40, 170), 8);
      const std::string time = "0:0" + std::to_string(frame * 7) + ".5";
      painter->AddText({700, 30}, IM_COL32_WHITE, time.c_str());
      painter->AddImage(picture, {900, 25}, {964, 57});
      painter->AddRectFilled({880, 15}, {1000, 45}, IM_COL32(255, 255, 255, static_cast<int>(20 + 10 * k)), 4);
      ImGui::End();
      if (frame >= 5 && frame < 9) {
        ImGui::SetNextWindowPos({300 + 5 * k, 12});
        ImGui::SetNextWindowSize({160, 50});
        ImGui::Begin("pop-up", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::TextUnformatted("a pop-up");
        ImGui::End();
      }
      ++frame;
      return app::PickerAction(app::picker_action::None{});
    };
  };
  options.prepare = [&](app::App&, WindowHost& host) {
    host.keep_frame_pixels(true);
    host.redraw_whole_window(whole);
    drawn.parts = host.draws_changed_parts();
    host.before_update = [&] {
      if (auto shot = host.last_frame_pixels()) drawn.frames.push_back(std::move(*shot));
    };
  };
  options.finished = [&](app::App&, WindowHost& host) {
    if (auto shot = host.last_frame_pixels()) drawn.frames.push_back(std::move(*shot));
  };
  const char* argv[] = {"kestrova"};
  EXPECT_EQ(run_kestrova(argv, options), 0);
  return drawn;
}

TEST(WindowHostLive, FramesDrawnWhereTheyChangedMatchTheSameFramesDrawnWhole) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::ScopedEnv display("DISPLAY", services.display);
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  const DrawnFrames parts = draw_changing_frames(false);
  const DrawnFrames whole = draw_changing_frames(true);
  EXPECT_TRUE(parts.parts) << "Mesa's software rasteriser under X11 draws only what changed";
  ASSERT_EQ(parts.frames.size(), whole.frames.size());
  ASSERT_GE(parts.frames.size(), 15u);
  for (std::size_t n = 0; n < parts.frames.size(); ++n) {
    ASSERT_EQ(parts.frames[n].width, whole.frames[n].width);
    ASSERT_EQ(parts.frames[n].height, whole.frames[n].height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < parts.frames[n].rgba.size(); ++i)
      differing += parts.frames[n].rgba[i] != whole.frames[n].rgba[i];
    EXPECT_EQ(differing, 0u) << "frame " << n;
    if (differing != 0) {
      test::write_screenshot_png(parts.frames[n], "changed-parts-frame-" + std::to_string(n) + ".png");
      test::write_screenshot_png(whole.frames[n], "whole-frame-" + std::to_string(n) + ".png");
    }
  }
  test::write_screenshot_png(parts.frames.back(), "changed-parts-last-frame.png");
}

// The first frame, drawn before the full set of fonts is in, shows the
// start picker's text as the first frame drawn with the full set does.
TEST(WindowHostLive, TheFirstFrameShowsItsTextAsWithEveryFont) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::ScopedEnv display("DISPLAY", services.display);
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  const FontsSeen first_set = run_and_watch_fonts(1, false);
  const FontsSeen full_set = run_and_watch_fonts(1, false, true);
  EXPECT_EQ(first_set.first_frame_faces, (std::vector<std::string>{"sans", "Hack", "sans-bold"}));
  EXPECT_NE(std::find(full_set.first_frame_faces.begin(), full_set.first_frame_faces.end(), "symbols"),
            full_set.first_frame_faces.end());
  ASSERT_EQ(first_set.frames.size(), 1u);
  ASSERT_EQ(full_set.frames.size(), 1u);
  const platform::Screenshot& first = first_set.frames.front();
  const platform::Screenshot& full = full_set.frames.front();
  test::write_screenshot_png(first, "first-frame.png");
  ASSERT_EQ(first.width, full.width);
  ASSERT_EQ(first.height, full.height);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < first.rgba.size(); ++i) differing += first.rgba[i] != full.rgba[i];
  EXPECT_EQ(differing, 0u);
  if (differing != 0) test::write_screenshot_png(full, "first-frame-with-every-font.png");
}

// Under the software rasteriser the first frames are drawn on the CPU, until
// one that the window keeps at its size and place (the start picker's bar
// grows to its shaped height and moves after the first); the next frame,
// the first the GPU draws, shows the same picture but for a step of a
// colour here and there.
TEST(WindowHostLive, TheFramesDrawnInSoftwareLookAsTheGpuDrawsThem) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::ScopedEnv display("DISPLAY", services.display);
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  std::vector<platform::Screenshot> frames;
  std::uint64_t in_software = 0;
  RunOptions options;
  options.frame_limit = 3;
  options.fonts.script_faces = false;
  options.configure = quiet_services;
  options.prepare = [&](app::App&, WindowHost& host) {
    host.keep_frame_pixels(true);
    host.before_update = [&] {
      if (auto shot = host.last_frame_pixels(); shot && host.frames_drawn() > frames.size())
        frames.push_back(std::move(*shot));
    };
  };
  options.finished = [&](app::App&, WindowHost& host) {
    if (auto shot = host.last_frame_pixels()) frames.push_back(std::move(*shot));
    in_software = host.frames_drawn_in_software();
  };
  const char* argv[] = {"kestrova"};
  ASSERT_EQ(run_kestrova(argv, options), 0);
  EXPECT_EQ(in_software, 2u);
  ASSERT_EQ(frames.size(), 3u);
  const platform::Screenshot& software = frames[1];
  const platform::Screenshot& gpu = frames[2];
  test::write_screenshot_png(software, "frame-drawn-in-software.png");
  ASSERT_EQ(software.width, gpu.width);
  ASSERT_EQ(software.height, gpu.height);
  int most = 0;
  std::size_t off_by_more_than_one = 0, drawn = 0;
  for (std::size_t i = 0; i < gpu.rgba.size(); i += 4) {
    int pixel_most = 0;
    for (int c = 0; c < 4; ++c) pixel_most = std::max(pixel_most, std::abs(software.rgba[i + c] - gpu.rgba[i + c]));
    most = std::max(most, pixel_most);
    off_by_more_than_one += pixel_most > 1;
    drawn += gpu.rgba[i + 3] != 0;
  }
  EXPECT_GT(drawn, gpu.rgba.size() / 4 / 20) << "the bar";
  EXPECT_LE(most, 2);
  EXPECT_LE(off_by_more_than_one, drawn / 100);
  if (most > 2) test::write_screenshot_png(gpu, "frame-drawn-on-the-gpu.png");
}

TEST(WindowHost, TheAppIconIsA256PixelSquare) {
  auto icon = app::decode_app_icon();
  ASSERT_TRUE(icon) << icon.error().text();
  EXPECT_EQ(icon->width, 256u);
  EXPECT_EQ(icon->height, 256u);
  EXPECT_EQ(pixel(*icon, 0, 0)[3], 0) << "rounded corners";
  EXPECT_EQ(pixel(*icon, 128, 200)[3], 255);
}

TEST(WindowHostLive, TheFullWindowShowsTheWindowBackground) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  test::ScopedEnv display("DISPLAY", services.wm_display);
  const HostRun run = run_frames(8, true);
  ASSERT_EQ(run.status, 0);
  EXPECT_TRUE(run.full_window);
  ASSERT_TRUE(run.last_frame);
  test::write_screenshot_png(*run.last_frame, "full-window.png");
  // 1280 x 720 less 40 and 80 points.
  EXPECT_EQ(run.last_frame->width, 1240u);
  EXPECT_EQ(run.last_frame->height, 640u);
  const ui::Rgba8 background = ui::kestrova_dark_palette()[ui::kWindowBackground];
  const std::array<std::uint8_t, 4> expected{background.r, background.g, background.b, 255};
  EXPECT_EQ(pixel(*run.last_frame, 620, 400), expected);
  EXPECT_EQ(pixel(*run.last_frame, 1230, 630), expected);
}

// X11 properties of a window, as the desktop reads them. A window listed a
// moment ago may be gone when it is read (a menu, the bubble closing): the
// request then fails with BadWindow, which Xlib's default handler answers by
// ending the process. The reader ignores such errors; its reads come back
// empty and the waits that use them try again.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

class XWindowReader {
 public:
  explicit XWindowReader(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    XSetErrorHandler(ignore_x_error);
  }
  ~XWindowReader() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  std::vector<unsigned long> cardinals(Window window, const char* name, Atom type, long max = 16) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(display_, window, atom(name), 0, max, 0, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      out.assign(values, values + count);
    }
    if (data) XFree(data);
    return out;
  }

  std::string text(Window window, const char* name) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(display_, window, atom(name), 0, 1024, 0, AnyPropertyType, &actual, &format, &count,
                           &after, &data) == Success &&
        data && format == 8)
      out.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return out;
  }

  // The managed window whose WM_CLASS is `wm_class`, or 0.
  Window find(const std::string& wm_class) {
    for (unsigned long window : cardinals(DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW, 1024)) {
      XClassHint hint{};
      if (XGetClassHint(display_, window, &hint)) {
        const bool match = hint.res_class && wm_class == hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (match) return window;
      }
    }
    return 0;
  }

  // The managed window titled `name`, or 0.
  Window find_named(const std::string& name) {
    for (unsigned long window : cardinals(DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW, 1024))
      if (text(window, "_NET_WM_NAME") == name) return window;
    return 0;
  }

  Atom atom(const char* name) { return XInternAtom(display_, name, 0); }

  // Drags `window` as a user's hand does: presses the first button at
  // `from`, moves the pointer to `to` in steps and releases it there. The
  // program asks the window manager to move the window when it sees the
  // press, and the window manager then takes the pointer: the steps wait
  // for that, since a step the window manager does not get moves nothing
  // and a release before it leaves no drag at all. From then on each step
  // reaches the window manager in its order, however slowly the program
  // runs. False when the window manager did not take the pointer within the
  // overall wait (the steps and the release follow all the same).
  bool drag(Window window, std::array<int, 2> from, std::array<int, 2> to) {
    XSelectInput(display_, window, LeaveWindowMask);
    XTestFakeMotionEvent(display_, -1, from[0], from[1], 0);
    XTestFakeButtonEvent(display_, 1, 1, 0);
    XSync(display_, 0);
    const bool taken = next_grab_leave(window, test::kEventWaitLimit);
    for (int step = 1; step <= 10; ++step) {
      XTestFakeMotionEvent(display_, -1, from[0] + (to[0] - from[0]) * step / 10,
                           from[1] + (to[1] - from[1]) * step / 10, 0);
    }
    XTestFakeButtonEvent(display_, 1, 0, 0);
    XSelectInput(display_, window, NoEventMask);
    XSync(display_, 0);
    return taken;
  }

  // Waits, at most `limit`, until the pointer leaves `window` for another
  // client's grab (the window manager's, for a move); false when it does
  // not. The window's crossing events must be selected on this connection.
  bool next_grab_leave(Window window, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      while (XPending(display_)) {
        XEvent event{};
        XNextEvent(display_, &event);
        if (event.type == LeaveNotify && event.xcrossing.window == window && event.xcrossing.mode == NotifyGrab)
          return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd wake{ConnectionNumber(display_), POLLIN, 0};
      ::poll(&wake, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 100)));
    }
  }

  // What the server says of the pointer: where it is, whether its first
  // button is down, and whether a client holds it grabbed (for a failure's
  // message).
  std::string pointer_state() {
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &root_x, &root_y, &x, &y, &mask);
    const int grabbed =
        XGrabPointer(display_, DefaultRootWindow(display_), 0, 0, GrabModeAsync, GrabModeAsync, 0L, 0L, CurrentTime);
    if (grabbed == GrabSuccess) XUngrabPointer(display_, CurrentTime);
    XSync(display_, 0);
    return "the pointer at " + std::to_string(root_x) + "," + std::to_string(root_y) + ", its first button " +
           ((mask & Button1Mask) ? "down" : "up") + ", " + (grabbed == GrabSuccess ? "not grabbed" : "grabbed");
  }

  // Moves the pointer to `at` (away from the controls, so that no hover
  // text shows).
  void point(std::array<int, 2> at) {
    XTestFakeMotionEvent(display_, -1, at[0], at[1], 0);
    XFlush(display_);
  }

  // Points at `at`, then presses and releases the first button there as a
  // hand does: the press waits until the program has drawn the target
  // hovered, and the release until it has drawn it pressed, so that a
  // program slowed down by load still sees the pointer arrive, then the
  // button go down, each in a frame of its own. A target that looks the same
  // hovered or pressed gets the next step after a second.
  void click(std::array<int, 2> at) {
    const auto before = pixels_around(at);
    XTestFakeMotionEvent(display_, -1, at[0], at[1], 0);
    XSync(display_, 0);
    redrawn_from(at, before);
    const auto hovered = pixels_around(at);
    XTestFakeButtonEvent(display_, 1, 1, 0);
    XSync(display_, 0);
    redrawn_from(at, hovered);
    XTestFakeButtonEvent(display_, 1, 0, 0);
    XFlush(display_);
  }

  // The screen's pixels in the 9 by 9 box around `at` (the pointer's own
  // picture is not part of them).
  std::vector<char> pixels_around(std::array<int, 2> at) {
    const int width = DisplayWidth(display_, DefaultScreen(display_));
    const int height = DisplayHeight(display_, DefaultScreen(display_));
    const int x = std::clamp(at[0] - 4, 0, width - 9), y = std::clamp(at[1] - 4, 0, height - 9);
    std::vector<char> out;
    if (XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 9, 9, AllPlanes, ZPixmap)) {
      out.assign(image->data, image->data + static_cast<std::size_t>(image->bytes_per_line) * image->height);
      XDestroyImage(image);
    }
    return out;
  }

  // Waits, at most `limit`, until the box around `at` no longer shows
  // `before`; false when it still does.
  bool redrawn_from(std::array<int, 2> at, const std::vector<char>& before,
                    std::chrono::milliseconds limit = std::chrono::seconds(1)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pixels_around(at) == before) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // Points at `control`, then at `at`, each once the program has drawn the
  // step before: `control`'s highlight comes, then goes. A frame then has
  // seen the pointer at `at` (where only that frame's view of what lies
  // under the pointer decides whether a press there moves the window).
  bool point_seen_at(std::array<int, 2> control, std::array<int, 2> at) {
    const auto before = pixels_around(control);
    point(control);
    if (!redrawn_from(control, before, test::kEventWaitLimit)) return false;
    const auto hovered = pixels_around(control);
    point(at);
    return redrawn_from(control, hovered, test::kEventWaitLimit);
  }

  // The rectangles of the window's bounding shape (window pixels).
  std::vector<XRectangle> shape(Window window) {
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(display_, window, ShapeBounding, &count, &ordering);
    std::vector<XRectangle> out(rects, rects + count);
    if (rects) XFree(rects);
    return out;
  }

  // Asks the window manager to close `window`, as its close button and
  // Alt+F4 do (_NET_CLOSE_WINDOW): it sends the program WM_DELETE_WINDOW.
  void close_by_window_manager(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_CLOSE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // from a pager or a user's tool
    XSendEvent(display_, DefaultRootWindow(display_), 0, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display_);
  }

  // The window's size and its place on the screen.
  std::array<int, 4> geometry(Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
  }

 private:
  Display* display_;
};

// Starts the program on `display` with its per-user folders in `home` and
// update checks off (so that nothing leaves the machine), passing
// `argument` when it is not empty. The sound server is the test's.
pid_t start_program(const std::string& display, const std::filesystem::path& home, const std::string& argument = {},
                    const std::string& prefs_json = "{\"recent\": [], \"check_updates\": false}",
                    const std::filesystem::path& log_file = {}) {
  const std::string program = std::string(KR_BINARY_DIR) + "/kestrova";
  const std::string config = (home / "config").string(), data = (home / "data").string();
  const pid_t child = ::fork();
  if (child == 0) {
    // Gone with the test's process, also when a failed step ends the test
    // before it closes the program: the program would hold the test's
    // output open, and its runner would wait for it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    if (!log_file.empty()) {
      ::setenv("KR_LOG", "info", 1);
      ::setenv("NO_COLOR", "1", 1);
      if (!std::freopen(log_file.c_str(), "w", stderr)) ::_exit(126);
      std::setvbuf(stderr, nullptr, _IONBF, 0);
      ::dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    ::mkdir((config).c_str(), 0755);
    ::mkdir((config + "/kestrova").c_str(), 0755);
    if (FILE* prefs = std::fopen((config + "/kestrova/prefs.json").c_str(), "w")) {
      std::fputs(prefs_json.c_str(), prefs);
      std::fclose(prefs);
    }
    // Through /bin/sh, as a launcher or a script starts it, so these tests
    // also cover a start from dash.
    if (argument.empty()) {
      ::execl("/bin/sh", "sh", "-c", "exec \"$0\"", program.c_str(), static_cast<char*>(nullptr));
    } else {
      ::execl("/bin/sh", "sh", "-c", "exec \"$0\" \"$1\"", program.c_str(), argument.c_str(),
              static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  return child;
}

// Sends the program SIGTERM (the window's close) and waits for it to end;
// its exit status, 128 and the signal's number when a signal ended it (as a
// shell says it: 139 for a crash, 134 for an abort), or -1 when it had not
// ended within the overall wait and had to be killed.
int close_program(pid_t child) {
  ::kill(child, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  const auto deadline = std::chrono::steady_clock::now() + test::kEventWaitLimit;
  while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (ended != child) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// The overall limit of the waits below, in their whole seconds.
constexpr int kWaitSeconds = static_cast<int>(
    std::chrono::duration_cast<std::chrono::seconds>(test::kEventWaitLimit).count());

// Waits up to `seconds` for `done`, looking every 50 ms.
template <class Done>
bool wait_until(Done done, int seconds = kWaitSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Waits up to `seconds` until what `read` gives is `wanted` and has held
// still for 400 ms: a program laying out its window, and the window manager
// placing it, change it between frames, and a busy machine draws those
// frames further apart than two quick looks.
template <class Read, class Wanted>
bool wait_until_still(Read read, Wanted wanted, int seconds = kWaitSeconds) {
  using Value = std::decay_t<decltype(read())>;
  std::optional<Value> last;
  auto since = std::chrono::steady_clock::now();
  return wait_until([&] {
    Value value = read();
    const auto now = std::chrono::steady_clock::now();
    if (!last || value != *last) {
      last = std::move(value);
      since = now;
      return false;
    }
    return wanted(value) && now - since >= std::chrono::milliseconds(400);
  }, seconds);
}

// The smallest rectangle around the shape's rectangles whose top lies from
// `from_y` to before `to_y` (window pixels): x, y, right, bottom; all 0 when
// none.
std::array<int, 4> shape_box(const std::vector<XRectangle>& shape, int from_y, int to_y = 1 << 20) {
  std::array<int, 4> box{1 << 20, 1 << 20, 0, 0};
  for (const XRectangle& r : shape) {
    if (r.y < from_y || r.y >= to_y) continue;
    box = {std::min<int>(box[0], r.x), std::min<int>(box[1], r.y), std::max<int>(box[2], r.x + r.width),
           std::max<int>(box[3], r.y + r.height)};
  }
  return box[2] == 0 ? std::array<int, 4>{0, 0, 0, 0} : box;
}

TEST(WindowHostLive, TheProgramOpensABorderlessBarAboveOtherWindows) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder temp;
  const pid_t child = start_program(services.wm_display, temp.path());
  ASSERT_GT(child, 0);
  XWindowReader x(services.wm_display);
  ASSERT_TRUE(x.ok());
  // Its connection hears of the windows that come, go and move on the
  // desktop, which wakes the waits below.
  test::X11TestDisplay desktop(services.wm_display);
  ASSERT_TRUE(desktop.ok());
  Window window = 0;
  std::array<int, 4> geometry{};
  EXPECT_TRUE(desktop.wait_until(
      [&] {
        window = x.find("kestrova");
        if (window) geometry = x.geometry(window);
        return window && geometry[3] == 600 && geometry[1] == 24;
      }));
  ASSERT_NE(window, 0u) << "no window of class kestrova";
  EXPECT_EQ(x.text(window, "_NET_WM_NAME"), "Kestrova");
  const std::vector<unsigned long> state = x.cardinals(window, "_NET_WM_STATE", XA_ATOM);
  EXPECT_NE(std::find(state.begin(), state.end(), x.atom("_NET_WM_STATE_ABOVE")), state.end()) << "always on top";
  const std::vector<unsigned long> motif = x.cardinals(window, "_MOTIF_WM_HINTS", x.atom("_MOTIF_WM_HINTS"));
  ASSERT_GE(motif.size(), 3u);
  EXPECT_TRUE(motif[0] & 2) << "decorations are set";
  EXPECT_EQ(motif[2], 0u) << "no decorations";
  const std::vector<unsigned long> icon = x.cardinals(window, "_NET_WM_ICON", XA_CARDINAL, 2);
  EXPECT_EQ(icon, (std::vector<unsigned long>{256, 256}));
  // A shaped window 1200 x 600 points, centred, its 82-point bar at the
  // bottom 96 points above the bottom of 1280 x 720.
  EXPECT_EQ(geometry, (std::array<int, 4>{40, 24, 1200, 600}));

  // A drag that starts on the bar's background moves the window, once the
  // program has seen the pointer there.
  const int bar_top = geometry[1] + 600 - 72;
  std::array<int, 4> bar{};
  EXPECT_TRUE(wait_until_still([&] { return bar = shape_box(x.shape(window), 524); },
                               [](const std::array<int, 4>& b) { return b[1] == 528; }));
  const std::array<int, 2> display_tile{geometry[0] + bar[0] + 65 + 33, geometry[1] + (bar[1] + bar[3]) / 2};
  EXPECT_TRUE(x.point_seen_at(display_tile, {geometry[0] + 600, bar_top + 4}))
      << "the Display tile's highlight did not come and go";
  EXPECT_TRUE(x.drag(window, {geometry[0] + 600, bar_top + 4}, {geometry[0] + 570, bar_top - 16}))
      << "the window manager did not take the drag: " << x.pointer_state();
  std::array<int, 4> moved{};
  EXPECT_TRUE(desktop.wait_until([&] {
    moved = x.geometry(window);
    return moved[1] == geometry[1] - 20;
  }));
  EXPECT_EQ(moved, (std::array<int, 4>{geometry[0] - 30, geometry[1] - 20, 1200, 600}));

  EXPECT_EQ(close_program(child), 0) << "the window closed and the program ended";
}

// What `command` writes, run through the shell.
std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// The sink of the test's sound server on which the process `pid` plays a
// stream; empty while it plays none.
std::string sink_played_by(pid_t pid) {
  const std::string inputs = command_output("pactl list sink-inputs 2>/dev/null");
  const std::string owner = "application.process.id = \"" + std::to_string(pid) + "\"";
  std::string sink_index;
  for (std::size_t at = inputs.find("Sink Input #"); at != std::string::npos;) {
    const std::size_t next = inputs.find("Sink Input #", at + 1);
    const std::string block = inputs.substr(at, next == std::string::npos ? std::string::npos : next - at);
    const std::size_t sink = block.find("\tSink: ");
    if (block.find(owner) != std::string::npos && sink != std::string::npos) {
      sink_index = block.substr(sink + 7, block.find('\n', sink) - sink - 7);
    }
    at = next;
  }
  if (sink_index.empty()) return {};
  std::istringstream sinks(command_output("pactl list short sinks 2>/dev/null"));
  for (std::string line; std::getline(sinks, line);) {
    std::istringstream fields(line);
    std::string index, name;
    if (fields >> index >> name && index == sink_index) return name;
  }
  return {};
}

// The program's window once `placed` holds for its place and size (left in
// `geometry`) and they hold still, or 0 when they do not within the deadline.
Window program_window(XWindowReader& x, std::array<int, 4>& geometry,
                      const std::function<bool(const std::array<int, 4>&)>& placed, int seconds = kWaitSeconds) {
  Window window = 0;
  const bool found = wait_until_still(
      [&] {
        window = x.find("kestrova");
        geometry = window ? x.geometry(window) : std::array<int, 4>{};
        return std::pair(window, geometry);
      },
      [&](const auto& seen) { return seen.first != 0 && placed(seen.second); }, seconds);
  return found ? window : 0;
}

// A project package with a preview picture: a diagonal gradient of `hue`.
std::filesystem::path make_recent_package(const std::filesystem::path& folder, const std::string& name, int hue) {
  const std::filesystem::path package = folder / (name + ".kestrova");
  std::filesystem::create_directories(package / "QuickLook");
  constexpr std::uint32_t width = 320, height = 180;
  std::vector<std::uint8_t> rgba(width * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t px = 0; px < width; ++px) {
      std::uint8_t* p = &rgba[(y * width + px) * 4];
      p[0] = static_cast<std::uint8_t>((hue * 40 + px / 3) % 256);
      p[1] = static_cast<std::uint8_t>(80 + y / 2);
      p[2] = static_cast<std::uint8_t>(200 - hue * 25);
      p[3] = 255;
    }
  }
  const auto png = render::encode_png_rgba(rgba, width, height);
  std::ofstream(package / "QuickLook" / "Preview.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  std::ofstream(package / "project.json") << "{}";
  return package;
}

// The real program on the picker with six recent projects, driven with the
// pointer: the bar's shape, the microphone's level from the test's sine
// source, the recent-projects panel, the camera menu, the Device notice and,
// last, Display starting a recording. Pictures of each in `screenshots/`.
void drive_the_picker(const std::string& appearance, const std::string& display) {
  test::TempFolder temp;
  std::string recent;
  for (int i = 0; i < 6; ++i) {
    const auto package = make_recent_package(temp.path() / "Projects", "Demo " + std::to_string(i + 1), i);
    recent += (i ? ", \"" : "\"") + package.string() + "\"";
  }
  // The test sound server's sine source is "Sine source at 440 Hz".
  test::ScopedEnv mic("KR_TEST_MIC", "Sine");
  const pid_t child = start_program(display, temp.path(), {},
                                    "{\"recent\": [" + recent + "], \"appearance\": \"" + appearance +
                                        "\", \"check_updates\": false}");
  ASSERT_GT(child, 0);
  XWindowReader x(display);
  ASSERT_TRUE(x.ok());
  std::array<int, 4> geometry{};
  const Window window = program_window(x, geometry, [](const std::array<int, 4>& g) {
    return g == std::array<int, 4>{40, 24, 1200, 600};
  });
  ASSERT_NE(window, 0u) << "no picker window in its place: " << geometry[0] << "," << geometry[1] << " "
                        << geometry[2] << " x " << geometry[3];

  // The window stands centred, 1200 x 600 (the shape cuts it), its bottom
  // 96 above the screen's. The shape is the bar alone, 62 high and 10 above
  // the window's bottom, once its width has settled.
  std::array<int, 4> bar{};
  ASSERT_TRUE(wait_until_still([&] { return bar = shape_box(x.shape(window), 524); },
                               [](const std::array<int, 4>& b) { return b[1] == 528 && b[3] == 590; }))
      << "bar " << bar[0] << "," << bar[1] << " to " << bar[2] << "," << bar[3];
  EXPECT_EQ(shape_box(x.shape(window), 0, 524)[2], 0) << "nothing above the bar";
  EXPECT_NEAR(bar[0] + bar[2], 1200, 1) << "centred";
  const auto screenshots = platform::x11_screenshot_service(display);
  const auto shot = [&](const std::string& name) {
    auto picture = screenshots->capture_display_screenshot(geometry[0], geometry[1], geometry[2], geometry[3]);
    if (picture) test::write_screenshot_png(*picture, "picker-" + appearance + "-" + name + ".png");
    return picture;
  };
  const auto at = [&](int px, int py) { return std::array<int, 2>{geometry[0] + px, geometry[1] + py}; };
  const int middle = (bar[1] + bar[3]) / 2;

  // The microphone chosen through KR_TEST_MIC shows the sine's level.
  const ui::Palette& palette = appearance == "kestrova-light" ? ui::kestrova_light_palette() : ui::kestrova_dark_palette();
  const ui::Rgba8 fill = palette[ui::kSuccess];
  const auto level_pixels = [&] {
    int n = 0;
    auto picture = screenshots->capture_display_screenshot(geometry[0] + bar[0], geometry[1] + bar[1],
                                                           bar[2] - bar[0], bar[3] - bar[1]);
    for (std::size_t i = 0; picture && i + 3 < picture->rgba.size(); i += 4) {
      n += picture->rgba[i] == fill.r && picture->rgba[i + 1] == fill.g && picture->rgba[i + 2] == fill.b;
    }
    return n;
  };
  EXPECT_TRUE(wait_until([&] { return level_pixels() > 4; })) << "no level in the microphone button";
  // With its microphone the bar has its final width, and its buttons their
  // places.
  ASSERT_TRUE(wait_until_still([&] { return bar = shape_box(x.shape(window), 524); },
                               [](const std::array<int, 4>& b) { return b[1] == 528; }));
  shot("bar");

  // The recent-projects button opens the panel above the bar: 239 high for
  // six cards, 8 above it.
  x.click(at(bar[2] - 14 - 46 - 10 - 15, middle));
  std::array<int, 4> panel{};
  EXPECT_TRUE(wait_until([&] {
    panel = shape_box(x.shape(window), 0, 524);
    return panel[3] == 520 && panel[1] == 520 - 239 && std::abs(panel[0] - bar[0]) <= 1;
  })) << "panel " << panel[1] << " to " << panel[3];
  EXPECT_TRUE(wait_until([&] { return static_cast<bool>(shot("panel")); }));

  // The camera button opens its menu above itself, which closes the panel.
  x.click(at(bar[0] + 380 + 20, middle));
  std::array<int, 4> menu{};
  EXPECT_TRUE(wait_until([&] {
    menu = shape_box(x.shape(window), 0, 528);
    return menu[2] != 0 && menu[3] <= 543 && menu[1] > 281 && std::abs(menu[0] - (bar[0] + 380)) <= 1;
  })) << "menu " << menu[0] << "," << menu[1] << " to " << menu[2] << "," << menu[3];
  shot("camera-menu");
  x.click(at(bar[0] + 380 + 20, middle));
  EXPECT_TRUE(wait_until([&] { return shape_box(x.shape(window), 0, 528)[2] == 0; })) << "the menu closed";

  // Device without phones: the notice pill above the bar.
  x.click(at(bar[0] + 293 + 33, middle));
  EXPECT_TRUE(wait_until([&] {
    const auto notice = shape_box(x.shape(window), 0, 528);
    return notice[1] == 528 - 36 && notice[3] == 528 - 8 && notice[2] - notice[0] == 520;
  })) << "no notice";
  shot("notice");

  // Display asks for a recording at once: the window becomes the recording
  // controls.
  x.click(at(bar[0] + 65 + 33, middle));
  EXPECT_TRUE(wait_until([&] {
    geometry = x.geometry(window);
    return geometry[2] == 520 && geometry[3] == 110;
  })) << "still " << geometry[2] << " x " << geometry[3];
  EXPECT_EQ(close_program(child), 0);
}

TEST(WindowHostLive, ThePickerRecordsTheDisplayFromItsBar) {
  KR_TEST_SERVICES_OR_FAIL(services);
  drive_the_picker("kestrova", services.wm_display);
}

TEST(WindowHostLive, ThePickerInTheLightPalette) {
  KR_TEST_SERVICES_OR_FAIL(services);
  drive_the_picker("kestrova-light", services.wm_display);
}

TEST(WindowHostLive, AProjectOnTheCommandLineOpensInTheEditorWithItsSpeaker) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder temp;
  const std::filesystem::path package =
      session::testing::write_package(temp.path() / "Trip.kestrova", app::testing::small_recording());
  const pid_t child = start_program(services.wm_display, temp.path(), package.string());
  ASSERT_GT(child, 0);
  XWindowReader x(services.wm_display);
  ASSERT_TRUE(x.ok());

  // The editor takes the full window: 1280 x 720 less 40 and 80 points.
  Window window = 0;
  std::array<int, 4> geometry{};
  const auto deadline = std::chrono::steady_clock::now() + test::kEventWaitLimit;
  while (std::chrono::steady_clock::now() < deadline && geometry[2] != 1240) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    window = x.find("kestrova");
    if (window) geometry = x.geometry(window);
  }
  ASSERT_EQ(geometry[2], 1240) << "the project did not open in the editor";
  EXPECT_EQ(geometry[3], 640);
  EXPECT_EQ(x.text(window, "_NET_WM_NAME"), "Kestrova") << "the window manager's frame names the editor's window";
  std::string sink;
  while (std::chrono::steady_clock::now() < deadline && sink.empty()) {
    sink = sink_played_by(child);
    if (sink.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(sink, "kr_null") << "the editor's speaker stream plays on the default sink";
  // The editor's first drawn frame: its top row holds the package's name,
  // where the loading screen has only its background.
  const auto screenshots = platform::x11_screenshot_service(services.wm_display);
  std::optional<platform::Screenshot> shot;
  const auto drawn = [&] {
    shot = screenshots->capture_display_screenshot(geometry[0], geometry[1], geometry[2], geometry[3]);
    if (!shot) return false;
    for (std::uint32_t y = 10; y < 30; ++y)
      for (std::uint32_t x_px = 10; x_px < 80; ++x_px)
        if (pixel(*shot, x_px, y) != pixel(*shot, 2, 2)) return true;
    return false;
  };
  while (std::chrono::steady_clock::now() < deadline && !drawn())
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(shot);
  EXPECT_TRUE(drawn()) << "the editor's name line never showed";
  // The canvas shows the recording's colour bars, not a preview error (grey
  // text on the window's background): some strongly coloured pixel appears
  // around the picture's middle.
  const auto coloured = [&] {
    shot = screenshots->capture_display_screenshot(geometry[0], geometry[1], geometry[2], geometry[3]);
    if (!shot) return false;
    for (std::uint32_t y = 200; y < 280; y += 2)
      for (std::uint32_t x_px = 560; x_px < 680; x_px += 2) {
        const auto p = pixel(*shot, x_px, y);
        const int high = std::max({p[0], p[1], p[2]});
        const int low = std::min({p[0], p[1], p[2]});
        if (high - low > 120) return true;
      }
    return false;
  };
  while (std::chrono::steady_clock::now() < deadline && !coloured())
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(shot);
  test::write_screenshot_png(*shot, "editor-from-the-command-line.png");
  EXPECT_TRUE(coloured()) << "the canvas never showed the recording's picture";

  // The folder goes; SIGTERM saves what is open and ends the program, and
  // nothing writes the package again.
  std::filesystem::remove_all(package);
  EXPECT_EQ(close_program(child), 0);
  EXPECT_FALSE(std::filesystem::exists(package));
}

// The number of finished display segments of `folder`'s session `session`:
// those written before the one being written now.
int finished_segments(const std::filesystem::path& folder, int session) {
  const std::string prefix = "channel-1-display-" + std::to_string(session) + "-";
  int count = 0;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = item.path().filename().string();
    count += name.starts_with(prefix) && name.ends_with(".m4s");
  }
  return std::max(count - 1, 0);
}

// The one folder inside `parent`, or an empty path.
std::filesystem::path only_folder(const std::filesystem::path& parent) {
  std::error_code error;
  std::filesystem::path found;
  int count = 0;
  for (const auto& item : std::filesystem::directory_iterator(parent, error)) {
    found = item.path();
    ++count;
  }
  return count == 1 ? found : std::filesystem::path();
}

// The program's picker window on a display, and what the recording tests
// look at: its place, its bar's box once the bar stands still, pictures of
// the window (PNGs named with `prefix`), and the width of the bar's top rows.
struct PickerOnScreen {
  PickerOnScreen(const std::string& display, std::string shot_prefix)
      : x(display), screenshots(platform::x11_screenshot_service(display)), prefix(std::move(shot_prefix)) {}

  // Finds the picker's window and waits until its bar stands still; false
  // when either does not come.
  bool find() {
    if (!x.ok()) return false;
    window = program_window(x, geometry, [](const std::array<int, 4>& g) { return g[2] == 1200 && g[3] == 600; });
    return window != 0 && wait_until_still([&] { return bar = shape_box(x.shape(window), 524); },
                                            [](const std::array<int, 4>& b) { return b[1] == 528; });
  }

  // A picture of the whole window where it is now, kept as
  // `prefix``name`.png.
  auto shot(const std::string& name) {
    geometry = x.geometry(window);
    auto picture = screenshots->capture_display_screenshot(geometry[0], geometry[1], geometry[2], geometry[3]);
    if (picture) test::write_screenshot_png(*picture, prefix + name + ".png");
    return picture;
  }

  // The width of the bar's top rows in the shape (hover texts below the
  // pointer add rectangles of their own further down).
  int bar_width() {
    const auto box = shape_box(x.shape(window), 50, 70);
    return box[2] - box[0];
  }

  XWindowReader x;
  Window window = 0;
  std::array<int, 4> geometry{};
  std::array<int, 4> bar{};
  std::unique_ptr<platform::ScreenshotService> screenshots;
  std::string prefix;
};

// A recording made from the picker, driven as a user does: Display, the
// countdown, then the running bar with the test microphone; two chapter
// marks, a pause and a resume, and the finish button. The package lands in
// the projects folder with both sessions and the chapters of the marks, and
// the editor opens it.
TEST(WindowHostLive, ARecordingFromThePickerBecomesAProjectThatOpens) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder temp;
  test::ScopedEnv mic("KR_TEST_MIC", "Sine");
  test::ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  const pid_t child = start_program(services.wm_display, temp.path());
  ASSERT_GT(child, 0);
  // The program ends with the test, also when an assertion stops it early.
  struct Ending {
    pid_t child;
    bool closed = false;
    ~Ending() {
      if (!closed) close_program(child);
    }
  } ending{child};
  PickerOnScreen picker(services.wm_display, "recording-");
  ASSERT_TRUE(picker.find()) << "no picker window with its bar";
  XWindowReader& x = picker.x;
  const Window window = picker.window;
  std::array<int, 4>& geometry = picker.geometry;
  std::array<int, 4>& bar = picker.bar;
  const auto& screenshots = picker.screenshots;
  const auto shot = [&](const std::string& name) { return picker.shot(name); };
  const auto at = [&](double px, double py) {
    return std::array<int, 2>{geometry[0] + static_cast<int>(px), geometry[1] + static_cast<int>(py)};
  };
  const auto bar_width = [&] { return picker.bar_width(); };

  // The picker has its microphone once the meter shows the sine's level;
  // the bar then has its final width (and its tiles their place).
  const ui::Rgba8 green = ui::kestrova_dark_palette()[ui::kSuccess];
  const auto level_shows = [&] {
    geometry = x.geometry(window);
    auto picture = screenshots->capture_display_screenshot(geometry[0] + bar[0], geometry[1] + bar[1],
                                                           bar[2] - bar[0], bar[3] - bar[1]);
    int n = 0;
    for (std::size_t i = 0; picture && i + 3 < picture->rgba.size(); i += 4)
      n += picture->rgba[i] == green.r && picture->rgba[i + 1] == green.g && picture->rgba[i + 2] == green.b;
    return n > 4;
  };
  if (!wait_until(level_shows)) {
    shot("no-level");
    FAIL() << "the picker showed no microphone level in the overall limit (screenshot recording-no-level.png); the sound "
              "server's recording streams:\n"
           << command_output("pactl list short source-outputs 2>&1") << "the desktop's windows:\n"
           << command_output("xwininfo -display " + services.wm_display + " -root -tree 2>&1");
  }
  ASSERT_TRUE(wait_until_still([&] { return bar = shape_box(x.shape(window), 524); },
                               [](const std::array<int, 4>&) { return true; }));

  // Display: the controls count down in a bar 296 wide. The press waits
  // for the tile's hand cursor, so it lands in a frame that already has the
  // pointer over the tile (on a busy machine a frame can take longer than
  // the click's own pacing).
  geometry = x.geometry(window);
  const auto display_tile = at(bar[0] + 65 + 33, (bar[1] + bar[3]) / 2);
  const auto cursors = platform::x11_cursor_service(services.wm_display);
  auto watcher = cursors->watch_cursor();
  ASSERT_TRUE(watcher.has_value()) << watcher.error();
  const auto cursor_before = (*watcher)->shown_cursor();
  x.point(display_tile);
  (void)wait_until([&] { return (*watcher)->shown_cursor() != cursor_before; });
  x.click(display_tile);
  ASSERT_TRUE(wait_until([&] {
    geometry = x.geometry(window);
    return geometry[2] == 520 && geometry[3] == 110 && bar_width() == 296;
  })) << "no countdown: " << geometry[2] << " x " << geometry[3] << ", bar " << bar_width();
  x.point({0, 0});
  shot("countdown");

  // The recorder starts: the bar is 269 wide with the meter (the shape
  // rounds it outwards to whole pixels).
  ASSERT_TRUE(wait_until([&] { return bar_width() == 270; })) << "not recording: bar " << bar_width();
  // The clicks below aim at the controls' place on the screen.
  ASSERT_TRUE(wait_until_still([&] { return geometry = x.geometry(window); },
                               [](const std::array<int, 4>& g) { return g[2] == 520 && g[3] == 110; }));
  const auto recordings = temp.path() / "data" / "kestrova" / "Recordings";
  std::filesystem::path folder;
  ASSERT_TRUE(wait_until([&] { return !(folder = only_folder(recordings)).empty(); }));

  // L = 260 - 134.5, the middle line 32 above the bottom, the buttons from
  // M = L + 126.
  const double left = 260 - 134.5, middle = 110 - 32, m = left + 126;
  const ui::Rgba8 accent = ui::kestrova_dark_palette()[ui::kAccent];
  // The pixels of `w` x `h` at (px, py) of the window that `wanted` holds.
  const auto count = [&](double px, double py, int w, int h, const std::function<bool(const std::uint8_t*)>& wanted) {
    auto picture = screenshots->capture_display_screenshot(geometry[0] + static_cast<int>(px),
                                                           geometry[1] + static_cast<int>(py), w, h);
    int n = 0;
    for (std::size_t i = 0; picture && i + 3 < picture->rgba.size(); i += 4) n += wanted(&picture->rgba[i]);
    return n;
  };
  const auto badge_accent = [&] {
    return count(m + 66, middle - 13, 10, 10, [&](const std::uint8_t* p) {
      return p[0] == accent.r && p[1] == accent.g && p[2] == accent.b;
    });
  };
  // White pixels: the badge's digits, the pause and play icons (a hover's
  // highlight adds none).
  const auto white = [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
  // The middle of the badge, inside its circle: the digits on the accent.
  const auto badge_middle = [&] {
    auto picture = screenshots->capture_display_screenshot(geometry[0] + static_cast<int>(m + 67),
                                                           geometry[1] + static_cast<int>(middle - 12), 6, 6);
    return picture ? picture->rgba : std::vector<std::uint8_t>{};
  };
  const auto pause_icon = [&] { return count(m + 24, middle - 7, 14, 14, white); };

  // A click, then the pointer away once `done` shows what it did (moved
  // at once, the toolkit would see the release where the pointer went).
  const auto click = [&](double px, double py, const std::function<bool()>& done, int seconds = kWaitSeconds) {
    x.click(at(px, py));
    const bool seen = wait_until(done, seconds);
    if (!seen) {
      shot("not-done");
      ADD_FAILURE() << "nothing came of the click at " << px << "," << py << ": " << x.pointer_state();
    }
    x.point({0, 0});
    return seen;
  };
  ASSERT_TRUE(wait_until([&] { return finished_segments(folder, 0) >= 1; })) << "no picture recorded";
  EXPECT_TRUE(click(m + 61, middle, [&] { return badge_accent() > 10; })) << "no chapter badge";
  shot("running");
  ASSERT_TRUE(wait_until([&] { return finished_segments(folder, 0) >= 2; }));
  const auto one = badge_middle();
  EXPECT_TRUE(click(m + 61, middle, [&] { return badge_middle() != one; })) << "the badge still shows 1";
  // Pause ends the first session (its metadata is written) and shows the
  // play icon; resume begins the second.
  const int pause_bars = pause_icon();
  ASSERT_TRUE(click(m + 31, middle, [&] {
    auto metadata = project::load_recording_metadata(folder);
    return metadata && metadata->sessions.size() == 1 && pause_icon() != pause_bars;
  })) << "the pause did not end the session";
  shot("paused");
  ASSERT_TRUE(click(m + 31, middle, [&] { return finished_segments(folder, 1) >= 1 && pause_icon() == pause_bars; }))
      << "the resume did not record: " << finished_segments(folder, 1) << " segments of the second session, "
      << pause_icon() << " white pixels in the pause button against " << pause_bars << " before the pause";

  // Finish: the package is made and the editor opens it in the full window.
  ASSERT_TRUE(click(left + 22, middle, [&] {
    geometry = x.geometry(window);
    return geometry[2] == 1240;
  })) << "the editor did not open";
  // The editor's name line, where the loading screen has only its spinner.
  EXPECT_TRUE(wait_until([&] {
    return count(10, 10, 200, 20, [](const std::uint8_t* p) { return p[0] > 120 && p[1] > 120 && p[2] > 120; }) > 20;
  })) << "the editor never showed the project";
  shot("editor");
  const auto projects = temp.path() / "Documents" / "Kestrova Projects";
  const std::filesystem::path package = only_folder(projects);
  std::string name = folder.filename().string();
  std::erase(name, '.');
  ASSERT_EQ(package.filename().string(), name + ".kestrova");
  EXPECT_FALSE(std::filesystem::exists(folder)) << "the recording moved into the package";
  auto metadata = project::load_recording_metadata(package / "recording");
  ASSERT_TRUE(metadata) << metadata.error().display();
  EXPECT_EQ(metadata->sessions.size(), 2u);
  auto files = project::read_package_files(package);
  ASSERT_TRUE(files) << files.error().display();
  ASSERT_EQ(files->project.scenes.size(), 1u);
  EXPECT_EQ(project::read_scene_chapters(files->project.scenes.front()).size(), 3u)
      << "Chapter 1 and one per mark";
  ending.closed = true;
  EXPECT_EQ(close_program(child), 0);
}

// A take from the picker closed by the window manager while it records (the
// close button, Alt+F4): the take is finished into a project, which opens
// in the editor. Its first frame shows neither the countdown's pill nor the
// controls, which stay out of the recording.
TEST(WindowHostLive, ATakeClosedByTheWindowManagerBecomesAProjectWhoseFirstFrameHasNoCountdown) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder temp;
  test::ScopedEnv mic("KR_TEST_MIC", std::nullopt);
  test::ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  const pid_t child = start_program(services.wm_display, temp.path());
  ASSERT_GT(child, 0);
  struct Ending {
    pid_t child;
    ~Ending() { close_program(child); }
  } ending{child};
  PickerOnScreen picker(services.wm_display, "closed-take-");
  ASSERT_TRUE(picker.find()) << "no picker window with its bar";
  XWindowReader& x = picker.x;
  const Window window = picker.window;
  std::array<int, 4>& geometry = picker.geometry;
  const std::array<int, 4>& bar = picker.bar;
  const auto& screenshots = picker.screenshots;
  const auto shot = [&](const std::string& name) { return picker.shot(name); };
  const auto bar_width = [&] { return picker.bar_width(); };

  // Display: the countdown's pill, 296 wide; then the recording controls.
  geometry = x.geometry(window);
  x.click({geometry[0] + bar[0] + 65 + 33, geometry[1] + (bar[1] + bar[3]) / 2});
  ASSERT_TRUE(wait_until([&] {
    geometry = x.geometry(window);
    return geometry[2] == 520 && geometry[3] == 110 && bar_width() == 296;
  })) << "no countdown: " << geometry[2] << " x " << geometry[3] << ", bar " << bar_width();
  x.point({0, 0});
  const auto countdown = shot("countdown");
  ASSERT_TRUE(countdown);
  const auto countdown_at = geometry;
  const auto recordings = temp.path() / "data" / "kestrova" / "Recordings";
  std::filesystem::path folder;
  ASSERT_TRUE(wait_until([&] { return !(folder = only_folder(recordings)).empty(); })) << "not recording";
  ASSERT_TRUE(wait_until([&] { return finished_segments(folder, 0) >= 1; })) << "no picture recorded";
  const auto running = shot("running");
  ASSERT_TRUE(running);
  ASSERT_EQ(geometry, countdown_at) << "the controls moved";

  // The window manager's close: the editor opens the take.
  x.close_by_window_manager(window);
  ASSERT_TRUE(wait_until([&] {
    geometry = x.geometry(window);
    return geometry[2] == 1240;
  })) << "the editor did not open";
  const auto projects = temp.path() / "Documents" / "Kestrova Projects";
  std::filesystem::path package;
  ASSERT_TRUE(wait_until([&] { return !(package = only_folder(projects)).empty(); }));
  EXPECT_FALSE(std::filesystem::exists(folder)) << "the recording moved into the package";
  auto metadata = project::load_recording_metadata(package / "recording");
  ASSERT_TRUE(metadata) << metadata.error().display();
  EXPECT_EQ(metadata->sessions.size(), 1u);
  auto files = project::read_package_files(package);
  ASSERT_TRUE(files) << files.error().display();
  EXPECT_EQ(files->project.scenes.size(), 1u);
  // The editor's name line, where the loading screen has only its spinner.
  EXPECT_TRUE(wait_until([&] {
    geometry = x.geometry(window);
    auto line = screenshots->capture_display_screenshot(geometry[0] + 10, geometry[1] + 10, 200, 20);
    int bright = 0;
    for (std::size_t i = 0; line && i + 3 < line->rgba.size(); i += 4)
      bright += line->rgba[i] > 120 && line->rgba[i + 1] > 120 && line->rgba[i + 2] > 120;
    return bright > 20;
  })) << "the editor never showed the project";
  shot("editor");

  // Frame 0 of the take, on the screen's scale, against both looks of the
  // controls: it is the recording one.
  constexpr int kScreenWidth = 1280, kScreenHeight = 720;
  const std::string first = command_output(
      "ffmpeg -hide_banner -loglevel error -nostdin -i '" + (package / "recording" / "channel-1-display-0.m3u8").string() +
      "' -frames:v 1 -vf scale=" + std::to_string(kScreenWidth) + ":" + std::to_string(kScreenHeight) +
      " -f rawvideo -pix_fmt rgba -");
  ASSERT_EQ(first.size(), std::size_t(kScreenWidth) * kScreenHeight * 4);
  const std::vector<std::uint8_t> frame0(first.begin(), first.end());
  platform::Screenshot frame0_window{static_cast<std::uint32_t>(countdown_at[2]),
                                     static_cast<std::uint32_t>(countdown_at[3]), {}};
  for (int y = 0; y < countdown_at[3]; ++y) {
    const auto row = frame0.begin() + ((std::ptrdiff_t(countdown_at[1]) + y) * kScreenWidth + countdown_at[0]) * 4;
    frame0_window.rgba.insert(frame0_window.rgba.end(), row, row + countdown_at[2] * 4);
  }
  test::write_screenshot_png(frame0_window, "closed-take-frame-0.png");
  // The program's own windows are kept out of the recording, so where the
  // countdown stood frame 0 holds what lies beneath it: neither the
  // countdown's pill nor the controls, only the plain desktop.
  std::size_t marked = 0;
  const std::uint8_t* plain = frame0_window.rgba.data();
  for (std::size_t at = 0; at < frame0_window.rgba.size(); at += 4)
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(frame0_window.rgba[at + c]) - int(plain[c])) > 24) {
        ++marked;
        break;
      }
  EXPECT_LT(double(marked), 0.01 * double(frame0_window.rgba.size() / 4))
      << "frame 0 shows a window of the program where the countdown stood";
}

// The finished camera segments of the recording in `folder`: those written
// before the one being written now, of any session.
int finished_camera_segments(const std::filesystem::path& folder) {
  int count = 0;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = item.path().filename().string();
    count += name.find("-camera-") != std::string::npos && name.ends_with(".m4s");
  }
  return std::max(count - 1, 0);
}

// The real program with the test camera and the test microphone, counting
// down to a recording of the display with its camera bubble open.
struct CameraCountdown {
  explicit CameraCountdown(const test::TestServices& services)
      : services(services), x(services.wm_display), own(XOpenDisplay(services.wm_display.c_str()), XCloseDisplay),
        screenshots(platform::x11_screenshot_service(services.wm_display)) {}
  ~CameraCountdown() {
    if (child > 0) close_program(child);
  }

  std::array<int, 2> at(double px, double py) const {
    return {geometry[0] + static_cast<int>(px), geometry[1] + static_cast<int>(py)};
  }
  void screen_shot(const std::string& name) const {
    auto picture = screenshots->capture_display_screenshot(0, 0, 1280, 720);
    if (picture) test::write_screenshot_png(*picture, "camera-" + name + ".png");
  }
  // The managed window titled "Camera", or 0.
  Window find_bubble() {
    for (unsigned long w : x.cardinals(DefaultRootWindow(own.get()), "_NET_CLIENT_LIST", XA_WINDOW, 1024))
      if (x.text(w, "_NET_WM_NAME") == "Camera") return w;
    return 0;
  }
  // The width of the recording controls' bar.
  int bar_width() {
    const auto box = shape_box(x.shape(window), 50, 70);
    return box[2] - box[0];
  }

  // Starts the program, chooses the test camera in the picker's camera menu
  // and presses Display, as a user does; returns once the bubble's window
  // is there (`bubble`).
  void open() {
    child = start_program(services.wm_display, temp.path());
    ASSERT_GT(child, 0);
    ASSERT_TRUE(x.ok() && own);
    window = program_window(x, geometry, [](const std::array<int, 4>& g) { return g[2] == 1200 && g[3] == 600; });
    ASSERT_NE(window, 0u) << "no picker window";
    std::array<int, 4> bar{};
    const auto bar_settles = [&] {
      return wait_until_still([&] { return bar = shape_box(x.shape(window), 524); },
                              [](const std::array<int, 4>& b) { return b[1] == 528; });
    };
    // The picker's probe lists the cameras with the microphones: once the
    // test microphone is chosen (its icon's outline takes the light accent,
    // anti-aliased, above the level's green), the camera menu holds the test
    // camera (its lower row) and the bar has its final width.
    ASSERT_TRUE(bar_settles());
    const ui::Rgba8 chosen = ui::kestrova_dark_palette()[ui::kAccentLight];
    const bool probed = wait_until([&] {
      auto picture = screenshots->capture_display_screenshot(geometry[0] + bar[0], geometry[1] + bar[1],
                                                             bar[2] - bar[0], bar[3] - bar[1]);
      int n = 0;
      for (std::size_t i = 0; picture && i + 3 < picture->rgba.size(); i += 4)
        n += std::abs(picture->rgba[i] - chosen.r) < 40 && std::abs(picture->rgba[i + 1] - chosen.g) < 40 &&
             std::abs(picture->rgba[i + 2] - chosen.b) < 40;
      return n > 4;
    });
    if (!probed) screen_shot("picker-without-microphone");
    ASSERT_TRUE(probed) << "no microphone chosen: the picker's probe did not answer";
    ASSERT_TRUE(bar_settles());
    const auto camera_button = [&] { return at(bar[0] + 380 + 20, (bar[1] + bar[3]) / 2); };
    std::array<int, 4> menu{};
    x.click(camera_button());
    ASSERT_TRUE(wait_until([&] {
      menu = shape_box(x.shape(window), 0, 528);
      return menu[3] - menu[1] > 40;
    })) << "no test camera in the camera menu";
    // The choice closes the menu.
    x.click(at((menu[0] + menu[2]) / 2, menu[1] + (menu[3] - menu[1]) * 3 / 4));
    ASSERT_TRUE(wait_until([&] { return shape_box(x.shape(window), 0, 528)[2] == 0; })) << "the menu stays open";
    x.point({0, 0});
    ASSERT_TRUE(bar_settles());

    // Display: the controls count down and the bubble opens.
    x.click(at(bar[0] + 65 + 33, (bar[1] + bar[3]) / 2));
    // The window takes the controls' size, then its place: clicks on the
    // controls need both.
    ASSERT_TRUE(wait_until_still([&] { return geometry = x.geometry(window); },
                                 [](const std::array<int, 4>& g) { return g[2] == 520 && g[3] == 110; }))
        << "no countdown";
    x.point({0, 0});
    ASSERT_TRUE(wait_until([&] { return (bubble = find_bubble()) != 0; })) << "no bubble window";
  }

  const test::TestServices& services;
  test::TempFolder temp;
  test::ScopedEnv mic{"KR_TEST_MIC", "Sine"};
  test::ScopedEnv camera{"KR_TEST_CAMERA", std::string(recording::kTestCameraName) + ":320x240@30"};
  test::ScopedEnv ffmpeg{"KR_FFMPEG", "/usr/bin/ffmpeg"};
  pid_t child = 0;
  XWindowReader x;
  std::unique_ptr<Display, int (*)(Display*)> own;
  std::unique_ptr<platform::ScreenshotService> screenshots;
  Window window = 0;
  Window bubble = 0;
  std::array<int, 4> geometry{};
};

// A recording with the test camera, driven as a user does: the camera
// chosen in the picker's menu, then Display. The camera bubble is its own
// window above the others, at the bottom left of the screen, without the
// keyboard focus and cut to its rounded square; it shows the camera while
// the controls count down and record, moves where it is dragged and stays
// there, and a start over keeps it (the next recording has camera frames
// too). Delete closes it with the recording screen.
TEST(WindowHostLive, TheCameraBubbleShowsTheCameraAboveTheOtherWindowsWhileRecording) {
  KR_TEST_SERVICES_OR_FAIL(services);
  CameraCountdown run(services);
  ASSERT_NO_FATAL_FAILURE(run.open());
  XWindowReader& x = run.x;
  const Window bubble = run.bubble;
  const Window root = DefaultRootWindow(run.own.get());
  const auto& screenshots = run.screenshots;
  const auto at = [&](double px, double py) { return run.at(px, py); };
  const auto screen_shot = [&](const std::string& name) { run.screen_shot(name); };
  const auto find_bubble = [&] { return run.find_bubble(); };
  const auto bar_width = [&] { return run.bar_width(); };
  std::array<int, 4> place{};
  ASSERT_TRUE(wait_until([&] {
    place = x.geometry(bubble);
    return place[2] == 180 && place[3] == 180;
  }));
  // 40 from the left, its bottom 140 above the 720 high screen's.
  EXPECT_EQ(place[0], 40);
  EXPECT_EQ(place[1], 720 - 180 - 140);
  const auto states = x.cardinals(bubble, "_NET_WM_STATE", XA_ATOM);
  EXPECT_NE(std::ranges::find(states, x.atom("_NET_WM_STATE_ABOVE")), states.end()) << "the bubble stays on top";
  const auto active = x.cardinals(root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
  EXPECT_TRUE(active.empty() || active.front() != bubble) << "the bubble took the keyboard focus";
  // Cut to the rounded square: its corners are gone, its middle rows whole.
  ASSERT_TRUE(wait_until([&] { return shape_box(x.shape(bubble), 0, 3)[0] > 2; })) << "the bubble is not shaped";
  EXPECT_EQ(shape_box(x.shape(bubble), 20, 60)[0], 2);
  EXPECT_EQ(shape_box(x.shape(bubble), 20, 60)[2], 178);

  // The bubble's picture: the test pattern's bright bars, where the
  // placeholder has a dark grey fill and a grey icon.
  const auto bubble_picture = [&] {
    place = x.geometry(bubble);
    return screenshots->capture_display_screenshot(place[0] + 40, place[1] + 40, 100, 100);
  };
  const auto vivid = [&](const std::optional<platform::Screenshot>& picture) {
    int n = 0;
    for (std::size_t i = 0; picture && i + 3 < picture->rgba.size(); i += 4) {
      const auto [low, high] = std::minmax({picture->rgba[i], picture->rgba[i + 1], picture->rgba[i + 2]});
      n += high - low > 120;
    }
    return n;
  };
  screen_shot("countdown");
  ASSERT_TRUE(wait_until([&] { return vivid(bubble_picture()) > 2000; })) << "the bubble shows no camera";
  // The camera may open after the countdown's five seconds (the recording
  // then starts at once).
  if (bar_width() == 296) screen_shot("countdown-with-picture");

  // Recording: the bar is 269 wide with the meter.
  ASSERT_TRUE(wait_until([&] { return bar_width() == 270; })) << "not recording";
  const auto recordings = run.temp.path() / "data" / "kestrova" / "Recordings";
  std::filesystem::path folder;
  ASSERT_TRUE(wait_until([&] { return !(folder = only_folder(recordings)).empty(); }));
  ASSERT_TRUE(wait_until([&] { return finished_camera_segments(folder) >= 1; })) << "no camera recorded";
  screen_shot("running");
  // The whole bar shows while the bubble draws beside it, not only what
  // changed since the last frame.
  const auto bar_shown = [&] {
    const std::array<int, 4> box = shape_box(x.shape(run.window), 50, 70);
    const auto picture = screenshots->capture_display_screenshot(run.geometry[0] + box[0], run.geometry[1] + box[1],
                                                                 box[2] - box[0], box[3] - box[1]);
    std::size_t lit = 0, all = 0;
    for (std::size_t i = 0; picture && i + 3 < picture->rgba.size(); i += 4, ++all)
      lit += picture->rgba[i] + picture->rgba[i + 1] + picture->rgba[i + 2] > 0;
    return all > 0 && lit * 10 > all * 9;
  };
  EXPECT_TRUE(wait_until(bar_shown)) << "the recording bar is not drawn whole";

  // Dragged away, the bubble stays where it was put while the picture moves on.
  EXPECT_TRUE(x.drag(bubble, {place[0] + 90, place[1] + 90}, {place[0] + 90 + 400, place[1] + 90 - 200}))
      << "the window manager did not take the drag: " << x.pointer_state();
  ASSERT_TRUE(wait_until([&] {
    place = x.geometry(bubble);
    return place[0] == 40 + 400 && place[1] == 400 - 200;
  })) << "the bubble is at " << place[0] << "," << place[1];
  const auto moved = bubble_picture();
  ASSERT_TRUE(wait_until([&] { return bubble_picture()->rgba != moved->rgba; })) << "the picture stands still";
  EXPECT_EQ(x.geometry(bubble)[0], 440);
  EXPECT_EQ(x.geometry(bubble)[1], 200);

  // Start over: the countdown again, the same bubble where it was, still
  // moving; the second recording has camera frames.
  const double left = 260 - 134.5, middle = 110 - 32, m = left + 126;
  x.click(at(m + 77 + 14, middle));
  const bool counting_down_again = wait_until([&] { return bar_width() == 296; });
  if (!counting_down_again) screen_shot("start-over-missed");
  ASSERT_TRUE(counting_down_again) << "no new countdown: bar " << bar_width() << ", " << x.pointer_state();
  x.point({0, 0});
  EXPECT_EQ(find_bubble(), bubble);
  const auto again = bubble_picture();
  EXPECT_TRUE(wait_until([&] { return bubble_picture()->rgba != again->rgba; })) << "the picture stopped";
  EXPECT_EQ(x.geometry(bubble)[0], 440);
  screen_shot("start-over");
  ASSERT_TRUE(wait_until([&] { return bar_width() == 270; })) << "not recording again";
  ASSERT_TRUE(wait_until([&] { return !(folder = only_folder(recordings)).empty(); }));
  EXPECT_TRUE(wait_until([&] { return finished_camera_segments(folder) >= 1; }))
      << "the second recording has no camera frames";

  // Delete: the recording and its folder go, and so does the bubble.
  x.click(at(m + 107 + 14, middle));
  EXPECT_TRUE(wait_until([&] { return x.geometry(run.window)[2] == 1200; })) << "not back at the picker";
  EXPECT_TRUE(wait_until([&] { return find_bubble() == 0; })) << "the bubble stays";
  EXPECT_TRUE(wait_until([&] { return !std::filesystem::exists(folder); })) << "the recording stays";
}

// Escape pressed while the bubble has the keyboard counts as in the
// controls: it finishes the running recording, whose project holds the
// camera's frames, and the bubble closes with the recording screen.
TEST(WindowHostLive, EscapeInTheCameraBubbleFinishesTheRecordingWithTheCamera) {
  KR_TEST_SERVICES_OR_FAIL(services);
  CameraCountdown run(services);
  ASSERT_NO_FATAL_FAILURE(run.open());
  ASSERT_TRUE(wait_until([&] { return run.bar_width() == 270; })) << "not recording";
  const auto recordings = run.temp.path() / "data" / "kestrova" / "Recordings";
  std::filesystem::path folder;
  ASSERT_TRUE(wait_until([&] { return !(folder = only_folder(recordings)).empty(); }));
  ASSERT_TRUE(wait_until([&] { return finished_camera_segments(folder) >= 1; })) << "no camera recorded";

  // The user brings the bubble to the front (as a task switcher does).
  Display* d = run.own.get();
  const Window root = DefaultRootWindow(d);
  XEvent activate{};
  activate.xclient.type = ClientMessage;
  activate.xclient.window = run.bubble;
  activate.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", 0);
  activate.xclient.format = 32;
  activate.xclient.data.l[0] = 2;  // from a pager: the window manager obeys
  XSendEvent(d, root, 0, SubstructureRedirectMask | SubstructureNotifyMask, &activate);
  XFlush(d);
  ASSERT_TRUE(wait_until([&] {
    const auto active = run.x.cardinals(root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return !active.empty() && active.front() == run.bubble;
  })) << "the bubble did not take the keyboard";
  const KeyCode escape = XKeysymToKeycode(d, XK_Escape);
  XTestFakeKeyEvent(d, escape, 1, 0);
  XTestFakeKeyEvent(d, escape, 0, 0);
  XFlush(d);
  EXPECT_TRUE(wait_until([&] { return run.x.geometry(run.window)[2] == 1240; })) << "the editor did not open";
  EXPECT_TRUE(wait_until([&] { return run.find_bubble() == 0; })) << "the bubble stays";
  const std::filesystem::path package = only_folder(run.temp.path() / "Documents" / "Kestrova Projects");
  ASSERT_FALSE(package.empty()) << "no project";
  EXPECT_GE(finished_camera_segments(package / "recording"), 1) << "the project has no camera frames";
}


// How many slices the saved project of `package` holds (each has one
// "sourceStartMs"); -1 while it cannot be read.
// Whether the editor's canvas in `shot` (its window) shows the recording:
// some strongly coloured pixel of its bars where the picture stands.
bool shows_the_recording(const platform::Screenshot& shot) {
  for (std::uint32_t y = 120; y < 300; y += 4)
    for (std::uint32_t x_px = 200; x_px < 600; x_px += 4) {
      const auto p = pixel(shot, x_px, y);
      if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 120) return true;
    }
  return false;
}

int saved_slices(const std::filesystem::path& package) {
  std::ifstream file(package / "project.json");
  if (!file) return -1;
  std::stringstream text;
  text << file.rdbuf();
  const std::string json = text.str();
  int count = 0;
  for (std::size_t at = json.find("\"sourceStartMs\""); at != std::string::npos;
       at = json.find("\"sourceStartMs\"", at + 1))
    ++count;
  return count;
}

// The playhead the last save stored, as a time of the recording; -1 before
// one.
double saved_playhead(const std::filesystem::path& package) {
  std::ifstream file(package / "data" / "last-playback-position-source-time-ms");
  if (!file) return -1;
  std::stringstream text;
  text << file.rdbuf();
  const std::string stored = text.str();
  const std::size_t number = stored.find_first_of("-0123456789");
  return number == std::string::npos ? -1 : std::strtod(stored.c_str() + number, nullptr);
}

// The editor's whole layout from `kestrova <package>`, then the keyboard as
// a user types it: Shift+Right and S split a second in, Ctrl+S saves it,
// Ctrl+Z and Ctrl+S take it back, Space plays and pauses, and Ctrl+S keeps
// where playback stopped.
TEST(WindowHostLive, TheEditorFramesLayoutAndItsKeys) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder temp;
  kr::test::RecordingSpec spec = app::testing::small_recording();
  spec.session_ms = {6000};
  const std::filesystem::path package = session::testing::write_package(temp.path() / "Keys.kestrova", spec);
  const int slices = saved_slices(package);
  ASSERT_GT(slices, 0);
  const pid_t child = start_program(services.wm_display, temp.path(), package.string());
  ASSERT_GT(child, 0);
  XWindowReader x(services.wm_display);
  ASSERT_TRUE(x.ok());
  std::array<int, 4> geometry{};
  const Window window =
      program_window(x, geometry, [](const std::array<int, 4>& g) { return g[2] == 1240 && g[3] == 640; });
  ASSERT_NE(window, 0u) << "the project did not open in the editor";
  const auto screenshots = platform::x11_screenshot_service(services.wm_display);
  std::optional<platform::Screenshot> shot;
  const auto capture = [&] {
    shot = screenshots->capture_display_screenshot(geometry[0], geometry[1], geometry[2], geometry[3]);
    return shot.has_value();
  };
  // The canvas shows the recording's picture once it has rendered.
  ASSERT_TRUE(wait_until([&] { return capture() && shows_the_recording(*shot); }))
      << "the canvas never showed the recording";
  test::write_screenshot_png(*shot, "editor-frame-layout.png");

  const auto keys = [&](const std::string& names) {
    const std::string line = "DISPLAY=" + services.wm_display + " xdotool windowactivate --sync " +
                             std::to_string(window) + " key --delay 60 " + names;
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
  };
  keys("shift+Right s ctrl+s");
  EXPECT_TRUE(wait_until([&] { return saved_slices(package) == slices + 1; })) << "no split saved";
  EXPECT_NEAR(saved_playhead(package), 1000, 1) << "the playhead moved by a second";
  capture();
  test::write_screenshot_png(*shot, "editor-frame-split.png");
  keys("ctrl+z ctrl+s");
  EXPECT_TRUE(wait_until([&] { return saved_slices(package) == slices; })) << "the split was not undone";

  // Space plays: the playhead's place on the screen moves on, until Space
  // pauses it; the save keeps where it stopped.
  capture();
  const platform::Screenshot paused = *shot;
  keys("space");
  EXPECT_TRUE(wait_until([&] { return capture() && shot->rgba != paused.rgba; })) << "nothing moved while playing";
  keys("space ctrl+s");
  EXPECT_TRUE(wait_until([&] { return saved_playhead(package) > 1000; })) << "playback did not move the playhead";

  // A quick click (the pointer's move, the press and the release in one
  // burst of events, as a tap or a slow frame gives) on the top bar's Export
  // button opens the export dialog over the canvas's middle. The arrows and
  // Space above were the editor's: the toolkit's keyboard navigation did not
  // also move to a control and open its menu, which would take the click.
  capture();
  const platform::Screenshot before_click = *shot;
  const auto middle_changed = [&] {
    if (!capture()) return false;
    int changed = 0;
    for (std::uint32_t y = 250; y < 350; y += 5)
      for (std::uint32_t x_px = 520; x_px < 720; x_px += 5) changed += pixel(*shot, x_px, y) != pixel(before_click, x_px, y);
    return changed > 600;
  };
  const std::string click = "DISPLAY=" + services.wm_display + " xdotool mousemove " +
                            std::to_string(geometry[0] + geometry[2] - 71) + " " + std::to_string(geometry[1] + 28) +
                            " click 1";
  ASSERT_EQ(std::system(click.c_str()), 0) << click;
  EXPECT_TRUE(wait_until(middle_changed)) << "the quick click on Export was lost";
  test::write_screenshot_png(*shot, "editor-frame-export-dialog.png");
  EXPECT_EQ(close_program(child), 0);
}

// The editor of a six-second recording (or video) opened from the command
// line on the desktop with a window manager, its output in a log, once its
// canvas shows the recording.
class LiveEditor {
 public:
  // What the program is given to open: a project package, or a video that
  // it imports into a new project in the projects folder under `folder`.
  enum class Opening { Package, Video };

  LiveEditor(const kr::test::TestServices& services, const std::filesystem::path& folder, const std::string& name,
             Opening opening = Opening::Package)
      : display_(services.wm_display), x_(services.wm_display), screenshots_(platform::x11_screenshot_service(display_)) {
    std::filesystem::path argument;
    if (opening == Opening::Package) {
      kr::test::RecordingSpec spec = app::testing::small_recording();
      spec.session_ms = {6000};
      package = session::testing::write_package(folder / (name + ".kestrova"), spec);
      argument = package;
    } else {
      argument = folder / (name + ".mp4");
      package = folder / "Documents" / "Kestrova Projects" / (name + ".kestrova");
      // Six seconds of ffmpeg's moving colour bars, with a tone.
      const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x360:rate=30:duration=6 "
                               "-f lavfi -i sine=frequency=440:duration=6 -c:v libx264 -pix_fmt yuv420p -c:a aac "
                               "-shortest '" + argument.string() + "'";
      if (std::system(make.c_str()) != 0) return;
    }
    log = folder / "program.log";
    child = start_program(display_, folder, argument.string(), "{\"recent\": [], \"check_updates\": false}", log);
    if (child <= 0 || !x_.ok()) return;
    // A busy machine takes its time to start the program and open the package.
    window =
        program_window(x_, geometry, [](const std::array<int, 4>& g) { return g[2] == 1240 && g[3] == 640; }, 90);
    if (window != 0) showing = wait_until([&] { return picture_shows(); }, 90);
  }
  ~LiveEditor() {
    if (child > 0 && !closed) close_program(child);
  }

  bool capture() {
    shot = screenshots_->capture_display_screenshot(geometry[0], geometry[1], geometry[2], geometry[3]);
    return shot.has_value();
  }
  bool picture_shows() { return capture() && shows_the_recording(*shot); }
  // Runs xdotool with `arguments` on the program's display.
  void xdotool(const std::string& arguments) {
    const std::string line = "DISPLAY=" + display_ + " xdotool " + arguments;
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
  }
  // The xdotool words that click the project's name in the header of the
  // focused window (typing goes to the window that has the focus).
  std::string click_on_the_name() const {
    return "windowactivate --sync " + std::to_string(window) + " mousemove --sync " + std::to_string(geometry[0] + geometry[2] / 2) + " " + std::to_string(geometry[1] + 28) +
           " click 1";
  }
  std::string log_text() const {
    std::ifstream file(log);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  int close() {
    closed = true;
    return close_program(child);
  }

  std::filesystem::path package, log;
  pid_t child = -1;
  Window window = 0;
  std::array<int, 4> geometry{};
  bool showing = false, closed = false;
  std::optional<platform::Screenshot> shot;

 private:
  std::string display_;
  XWindowReader x_;
  std::unique_ptr<platform::ScreenshotService> screenshots_;
};

// What the log must never hold: a GPU object that could not be released
// where it was made, a context that could not be made current, a rename that
// could not reopen the recording, a reader of the old folder.
void expect_a_clean_log(const std::string& log) {
  for (const char* fault : {"not released", "EGL_BAD_ACCESS", "reopening failed", "ffmpeg failed"})
    EXPECT_EQ(log.find(fault), std::string::npos) << fault << " in the log:\n" << log;
}

// One click on the name, typing at once and Enter rename the project: the
// letters are the field's (R and Space open and record no voice-over), the
// package moves, and the preview plays the renamed package.
TEST(WindowHostLive, OneClickOnTheNameAndTypingRenamesTheProjectWhileThePreviewPlaysOn) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder temp;
  LiveEditor editor(services, temp.path(), "Trip");
  ASSERT_TRUE(editor.showing) << "the editor never showed the recording\n" << editor.log_text();
  const std::filesystem::path renamed = temp.path() / "Road1 walk.kestrova";
  // xdotool's "type" takes every word after it: Return comes in a call of
  // its own, at once.
  editor.xdotool(editor.click_on_the_name() + " type --delay 30 'Road1 walk'");
  editor.xdotool("key Return");
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(renamed / "project.json"); }))
      << "the project was not renamed\n" << editor.log_text();
  EXPECT_FALSE(std::filesystem::exists(editor.package));
  EXPECT_FALSE(std::filesystem::exists(renamed / "voiceovers")) << "a typed letter ran the voice-over shortcuts";
  EXPECT_TRUE(wait_until([&] { return editor.log_text().find("renamed the project to") != std::string::npos; }))
      << "the session did not move with the package\n" << editor.log_text();
  editor.capture();
  test::write_screenshot_png(*editor.shot, "editor-renamed.png");

  // Space plays the renamed package: the picture moves on.
  const platform::Screenshot paused = *editor.shot;
  editor.xdotool("key space");
  EXPECT_TRUE(wait_until([&] { return editor.capture() && editor.shot->rgba != paused.rgba; }))
      << "nothing moved while playing";
  EXPECT_TRUE(wait_until([&] { return editor.picture_shows(); })) << "the canvas lost the recording";
  editor.xdotool("key space");
  EXPECT_EQ(editor.close(), 0) << "the program did not end cleanly; its log:\n" << editor.log_text();
  expect_a_clean_log(editor.log_text());
}

// The pixels of the box [x, x + w) × [y, y + h) of `shot`.
std::vector<std::uint8_t> box_pixels(const platform::Screenshot& shot, int x, int y, int w, int h) {
  std::vector<std::uint8_t> out;
  for (int row = y; row < y + h && row < static_cast<int>(shot.height); ++row) {
    const auto from = shot.rgba.begin() + (static_cast<std::ptrdiff_t>(row) * shot.width + x) * 4;
    out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(w) * 4);
  }
  return out;
}

// Whether the saved project of `package` holds a mask: some "masks" list
// that is not empty.
bool saved_masks(const std::filesystem::path& package) {
  std::ifstream file(package / "project.json");
  std::stringstream text;
  text << file.rdbuf();
  const std::string saved = text.str();
  for (std::size_t at = saved.find("\"masks\""); at != std::string::npos; at = saved.find("\"masks\"", at + 1)) {
    const std::size_t open = saved.find('[', at);
    const std::size_t next = open == std::string::npos ? open : saved.find_first_not_of(" \n", open + 1);
    if (next != std::string::npos && saved[next] != ']') return true;
  }
  return false;
}

// A video opened from the command line, as a file manager or a shell opens
// one, in a window the window manager placed: the pointer, brought onto the
// project's name from outside the window in one move, hovers it, and its
// first click opens the rename field, which takes the typed name (its
// letters run no shortcut: M adds no blur mask, R records no voice-over).
// Then the presets menu opens and closes, and the first click on Play plays.
TEST(WindowHostLive, TheFirstClickOfAnEditorOpenedWithAVideoAndTheFirstAfterAMenuClosedLand) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder temp;
  test::X11TestDisplay desktop(services.wm_display);
  // The pointer away from where the window opens: it comes onto the window
  // from outside, as a hand brings it there.
  ASSERT_TRUE(desktop.move_pointer(1279, 719));
  LiveEditor editor(services, temp.path(), "Trip", LiveEditor::Opening::Video);
  ASSERT_TRUE(editor.showing) << "the editor never showed the video\n" << editor.log_text();
  const auto& g = editor.geometry;
  const auto on_screen = [&](std::array<int, 2> at) { return std::array<int, 2>{g[0] + at[0], g[1] + at[1]}; };

  // The hovered name sits on a pill of the palette's second surface.
  const std::array<int, 2> name{g[2] / 2, 28};
  const ui::Rgba8 pill = ui::kestrova_dark_palette()[ui::kSurface2];
  const auto name_hovered = [&] {
    if (!editor.capture()) return false;
    const std::vector<std::uint8_t> box = box_pixels(*editor.shot, name[0] - 80, name[1] - 14, 160, 28);
    int n = 0;
    for (std::size_t i = 0; i + 3 < box.size(); i += 4) n += box[i] == pill.r && box[i + 1] == pill.g && box[i + 2] == pill.b;
    return n > 100;
  };
  ASSERT_FALSE(name_hovered());
  ASSERT_TRUE(desktop.move_pointer(on_screen(name)[0], on_screen(name)[1]));
  EXPECT_TRUE(wait_until(name_hovered)) << "the name shows no hover";
  ASSERT_TRUE(desktop.click(on_screen(name)[0], on_screen(name)[1]));
  editor.xdotool("type --delay 30 'moor walk'");
  editor.xdotool("key Return");
  const std::filesystem::path renamed = editor.package.parent_path() / "moor walk.kestrova";
  const bool renamed_now = wait_until([&] { return std::filesystem::exists(renamed / "project.json"); });
  if (!renamed_now && editor.capture()) test::write_screenshot_png(*editor.shot, "video-editor-not-renamed.png");
  ASSERT_TRUE(renamed_now) << "the first click on the name opened no rename field\n" << editor.log_text();

  // The presets menu, opened and closed with Escape; then Play.
  const auto menu_box = [&] { return box_pixels(*editor.shot, g[2] - 180, 60, 160, 50); };
  ASSERT_TRUE(editor.capture());
  const std::vector<std::uint8_t> closed = menu_box();
  ASSERT_TRUE(desktop.click(on_screen({g[2] - 145, 28})[0], on_screen({g[2] - 145, 28})[1]));
  ASSERT_TRUE(wait_until([&] { return editor.capture() && menu_box() != closed; })) << "the presets menu did not open";
  editor.xdotool("key Escape");
  ASSERT_TRUE(wait_until([&] { return editor.capture() && menu_box() == closed; })) << "the presets menu stays";
  const std::array<int, 2> play = on_screen({405, 385});
  ASSERT_TRUE(desktop.move_pointer(play[0], play[1]));
  ASSERT_TRUE(editor.capture());
  const auto canvas = [&] { return box_pixels(*editor.shot, 200, 110, 400, 220); };
  const std::vector<std::uint8_t> still = canvas();
  ASSERT_TRUE(desktop.click(play[0], play[1]));
  const bool playing = wait_until([&] { return editor.capture() && canvas() != still; });
  if (!playing && editor.capture()) test::write_screenshot_png(*editor.shot, "video-editor-not-playing.png");
  EXPECT_TRUE(playing) << "the first click on Play after the menu closed did not play";
  editor.xdotool("key space");
  EXPECT_EQ(editor.close(), 0) << "the program did not end cleanly; its log:\n" << editor.log_text();
  EXPECT_FALSE(saved_masks(renamed)) << "a typed M added a blur mask";
  EXPECT_FALSE(std::filesystem::exists(renamed / "voiceovers")) << "a typed R recorded a voice-over";
}

// Keeps every processor busy while it lives.
class BusyMachine {
 public:
  BusyMachine() {
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
      threads_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
  }
  ~BusyMachine() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// 200 keys at 5 ms, each pressed and released at once, reach the rename
// field in order, and the Return 5 ms after them renames: on an idle
// machine, then with every processor busy.
TEST(WindowHostLive, EveryKeyOfAQuickBurstReachesTheRenameField) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder temp;
  LiveEditor editor(services, temp.path(), "Burst");
  ASSERT_TRUE(editor.showing) << "the editor never showed the recording\n" << editor.log_text();
  // Forty groups of five keys: a letter or digit, the same key again, one
  // more, and two BackSpaces, which leave the group's first.
  const std::string firsts = "abcdefghijklmnopqrstuvwxyz0123456789abcd";
  std::string keys;
  for (const char c : firsts) keys += std::string(" ") + c + " " + c + " k BackSpace BackSpace";
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "busy" : "idle");
    const std::string name = (busy ? "b" : "i") + firsts.substr(1);
    std::string typed = " " + std::string(1, busy ? 'b' : 'i') + keys.substr(2);
    const std::filesystem::path renamed = temp.path() / (name + ".kestrova");
    std::optional<BusyMachine> load;
    if (busy) load.emplace();
    editor.xdotool(editor.click_on_the_name() + " key --delay 5" + typed + " Return");
    const bool done = wait_until([&] { return std::filesystem::exists(renamed / "project.json"); }, 120);
    load.reset();
    std::string found;
    for (const auto& item : std::filesystem::directory_iterator(temp.path())) found += item.path().filename().string() + "\n";
    ASSERT_TRUE(done) << "not renamed to " << name << "; the folder holds:\n" << found;
  }
  EXPECT_EQ(editor.close(), 0) << "the program did not end cleanly; its log:\n" << editor.log_text();
  expect_a_clean_log(editor.log_text());
}

// The first click after a pop-up or another window closed lands, each
// made once, as soon as what it aims at is in its place: the camera menu
// after the permissions window, the microphone menu after a choice in it
// re-laid the bar out, and Display after a camera was chosen.
TEST(WindowHostLive, TheFirstClickAfterAPopUpClosesLands) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder temp;
  test::ScopedEnv permissions("KR_SHOW_PERMISSIONS", "1");
  test::ScopedEnv mic("KR_TEST_MIC", "Sine");
  test::ScopedEnv camera("KR_TEST_CAMERA", std::string(recording::kTestCameraName) + ":320x240@30");
  test::ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  const pid_t child = start_program(services.wm_display, temp.path());
  ASSERT_GT(child, 0);
  XWindowReader x(services.wm_display);
  ASSERT_TRUE(x.ok());
  std::array<int, 4> geometry{};
  // A busy machine may take long to start the program.
  const Window window =
      program_window(x, geometry, [](const std::array<int, 4>& g) { return g[3] == 600; }, kWaitSeconds);
  ASSERT_NE(window, 0u) << "no picker window";
  const auto screenshots = platform::x11_screenshot_service(services.wm_display);
  const auto shot = [&](const std::string& name) {
    auto picture = screenshots->capture_display_screenshot(0, 0, 1280, 720);
    if (picture) test::write_screenshot_png(*picture, "first-click-" + name + ".png");
  };
  const auto at = [&](int px, int py) { return std::array<int, 2>{geometry[0] + px, geometry[1] + py}; };
  std::array<int, 4> bar{};
  const auto bar_settles = [&] {
    return wait_until_still([&] { return bar = shape_box(x.shape(window), 524); },
                            [](const std::array<int, 4>& b) { return b[1] == 528; });
  };
  std::array<int, 4> menu{};
  const auto menu_open = [&](int min_height) {
    return wait_until([&] {
      menu = shape_box(x.shape(window), 0, 528);
      return menu[3] - menu[1] > min_height;
    });
  };
  const auto menu_closed = [&] { return wait_until([&] { return shape_box(x.shape(window), 0, 528)[2] == 0; }); };
  // The row `row` of `rows` of the open menu.
  const auto menu_row = [&](int row, int rows) {
    return at((menu[0] + menu[2]) / 2, menu[1] + (menu[3] - menu[1]) * (2 * row + 1) / (2 * rows));
  };
  const auto camera_button = [&] { return at(bar[0] + 380 + 20, (bar[1] + bar[3]) / 2); };
  // The microphone button: where its icon shows the sine's level.
  const ui::Rgba8 level = ui::kestrova_dark_palette()[ui::kSuccess];
  std::optional<std::array<int, 2>> microphone;
  const auto find_microphone = [&] {
    return wait_until([&] {
      auto picture = screenshots->capture_display_screenshot(geometry[0] + bar[0], geometry[1] + bar[1],
                                                             bar[2] - bar[0], bar[3] - bar[1]);
      long sum = 0, n = 0;
      for (std::size_t i = 0; picture && i + 3 < picture->rgba.size(); i += 4) {
        if (picture->rgba[i] == level.r && picture->rgba[i + 1] == level.g && picture->rgba[i + 2] == level.b) {
          sum += static_cast<long>((i / 4) % picture->width);
          ++n;
        }
      }
      if (n > 4) microphone = at(bar[0] + static_cast<int>(sum / n), (bar[1] + bar[3]) / 2);
      return n > 4;
    });
  };

  // The permissions window, then the camera menu.
  Window welcome = 0;
  ASSERT_TRUE(wait_until([&] { return (welcome = x.find_named("Kestrova permissions")) != 0; }))
      << "no permissions window";
  const std::array<int, 4> box = x.geometry(welcome);
  x.click({box[0] + 57, box[1] + box[3] - 38});
  ASSERT_TRUE(wait_until([&] { return x.find_named("Kestrova permissions") == 0; })) << "the window stays";
  ASSERT_TRUE(bar_settles());
  x.click(camera_button());
  if (!menu_open(40)) shot("camera-menu");
  ASSERT_GT(menu[3] - menu[1], 40) << "the camera menu did not open with the test camera";
  x.click(menu_row(0, 2));
  ASSERT_TRUE(menu_closed()) << "the camera menu stays";

  // A microphone chosen in its menu re-lays the bar out; then its menu.
  ASSERT_TRUE(bar_settles());
  ASSERT_TRUE(find_microphone()) << "no microphone level";
  x.click(*microphone);
  ASSERT_TRUE(menu_open(80)) << "the microphone menu did not open";
  const int width_before = bar[2] - bar[0];
  x.click(menu_row(2, 4));
  ASSERT_TRUE(menu_closed()) << "the microphone menu stays";
  ASSERT_TRUE(bar_settles());
  EXPECT_NE(bar[2] - bar[0], width_before) << "the bar kept its layout";
  ASSERT_TRUE(find_microphone());
  x.click(*microphone);
  if (!menu_open(80)) shot("microphone-menu");
  ASSERT_GT(menu[3] - menu[1], 80) << "the first click after the new layout did not open the microphone menu";
  x.click(menu_row(2, 4));
  ASSERT_TRUE(menu_closed());

  // The test camera chosen, then Display.
  ASSERT_TRUE(bar_settles());
  x.click(camera_button());
  ASSERT_TRUE(menu_open(40));
  x.click(menu_row(1, 2));
  ASSERT_TRUE(menu_closed());
  ASSERT_TRUE(bar_settles());
  x.click(at(bar[0] + 65 + 33, (bar[1] + bar[3]) / 2));
  const bool counting = wait_until([&] {
    geometry = x.geometry(window);
    return geometry[2] == 520 && geometry[3] == 110;
  });
  if (!counting) shot("display");
  EXPECT_TRUE(counting) << "the first click on Display after choosing the camera started no recording";
  EXPECT_EQ(close_program(child), 0);
}

}  // namespace
}  // namespace kr::studio
