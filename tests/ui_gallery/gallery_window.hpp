#pragma once
// The gallery's window: one SDL window with a GL 3.3 core context and a Dear
// ImGui context on it (SDL2 and OpenGL 3 back ends, Noto Sans registered as
// the widget fonts, a GL texture store), which draws a body in a borderless
// full-window panel and reads the frame back as a picture. Other GUI tests
// that want to look at what they draw use it too.

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/result.hpp"
#include "platform/screenshots.hpp"
#include "ui/image_loader.hpp"
#include "ui/imgui_context.hpp"
#include "ui/shaped_text.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui_gallery/gallery.hpp"

namespace kr::ui::gallery {

inline constexpr int kWindowWidth = 1000;
inline constexpr int kWindowHeight = 1000;
inline constexpr float kFrameSeconds = 1.0f / 60.0f;
inline constexpr const char* kFontFile = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
inline constexpr const char* kBoldFontFile = "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf";
inline constexpr const char* kSymbolFontFile = "/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf";

// Textures of the shaped labels, on the window's GL context.
class GlTextures : public TextureStore {
 public:
  ImTextureID upload(const std::uint8_t* rgba, int width, int height) override {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture));
  }
  bool update(ImTextureID texture, const std::uint8_t* rgba, int width, int height) override {
    const auto name = static_cast<GLuint>(reinterpret_cast<std::intptr_t>(texture));
    if (name == 0 || rgba == nullptr || width <= 0 || height <= 0) return false;
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLint had_width = 0;
    GLint had_height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &had_width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &had_height);
    if (had_width == width && had_height == height) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }
    return true;
  }
  void release(ImTextureID texture) override {
    const auto name = static_cast<GLuint>(reinterpret_cast<std::intptr_t>(texture));
    glDeleteTextures(1, &name);
  }
};

// The pointer of one frame.
struct Pointer {
  ImVec2 at{-1000, -1000};
  bool down = false;
};

// One SDL window with a GL context and a Dear ImGui context on it.
class GalleryWindow {
  // The toolkit's button of SDL's left, middle and right buttons.
  static constexpr int kImGuiButtonOf[] = {0, 2, 1};

 public:
  static Result<std::unique_ptr<GalleryWindow>> open(const std::string& driver) {
    auto window = std::unique_ptr<GalleryWindow>(new GalleryWindow());
    KR_TRY(window->start(driver));
    return window;
  }

  ~GalleryWindow() {
    if (imgui_) {
      clear_shaped_text_cache();
      clear_image_cache();
      set_texture_store(nullptr);
      clear_widget_fonts();
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
      imgui_.reset();
    }
    if (gl_ != nullptr) SDL_GL_DeleteContext(gl_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (sdl_) SDL_Quit();
  }

  // Draws `body` in a borderless full-window panel for a few frames (layouts
  // and tooltips settle over two) and reads the last one back, cut to
  // `width` × `height`.
  Page capture(std::string name, int width, int height, const std::function<void()>& body,
               Pointer pointer = {}, int frames = 3) {
    for (int i = 0; i < frames; ++i) draw(body, pointer);
    return read_back(std::move(name), width, height);
  }

  // Shows `body` in the window and reads the window's rectangle off the
  // desktop once the picture is there.
  Result<Page> screenshot(std::string name, int width, int height, const std::function<void()>& body,
                          const platform::ScreenshotService& screen, Pointer pointer = {}) {
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    for (int attempt = 0; attempt < 50; ++attempt) {
      draw(body, pointer);
      SDL_GL_SwapWindow(window_);
      glFinish();
      SDL_Delay(20);
      auto shot = screen.capture_display_screenshot(x, y, width, height);
      if (!shot) return fail_with("The desktop could not be read for the gallery's screenshot.");
      // The window background's colour in the middle of the first cell's gap
      // means the frame is on the screen.
      const ImVec4 clear = to_imgui_vec4(current_palette()[kWindowBackground]);
      const std::uint8_t* corner = shot->rgba.data();
      if (std::abs(corner[0] - static_cast<int>(clear.x * 255 + 0.5f)) <= 2 && attempt >= 2) {
        return Page{std::move(name), shot->width, shot->height, std::move(shot->rgba)};
      }
    }
    return fail_with("The gallery window never showed on the desktop.");
  }

  // Draws a scene of its own windows on a screen of `size` points (in the
  // window's bottom-left corner, where the GL viewport starts) for its frames
  // and reads it back.
  Page capture_scene(const Scene& scene) {
    const ImVec2 size{static_cast<float>(scene.width), static_cast<float>(scene.height)};
    for (int i = 0; i < std::max(scene.frames, 1); ++i) draw(scene.draw, {scene.pointer, scene.pointer_down}, size);
    return read_back(scene.name, scene.width, scene.height, 0);
  }

  void draw(const std::function<void()>& body, Pointer pointer, std::optional<ImVec2> scene_size = std::nullopt) {
    draw_frame(body, pointer, scene_size);
  }

  // Draws `body` with the pointer and buttons the desktop reports, as a user
  // moves and clicks them, and shows the frame.
  void draw_with_desktop_input(const std::function<void()>& body) {
    draw_frame(body, std::nullopt, std::nullopt);
    SDL_GL_SwapWindow(window_);
  }

  // Sees each of the window's events before the frame that takes them.
  std::function<void(const SDL_Event&)> on_event;

  // Where the window's top-left corner is on the desktop.
  std::pair<int, int> position() const {
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    return {x, y};
  }

  void draw_frame(const std::function<void()>& body, std::optional<Pointer> pointer,
                  std::optional<ImVec2> scene_size) {
    SDL_Event event;
    std::array<bool, 3> pressed{};
    while (SDL_PollEvent(&event)) {
      ImGui_ImplSDL2_ProcessEvent(&event);
      if (on_event) on_event(event);
      if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button >= SDL_BUTTON_LEFT &&
          event.button.button <= SDL_BUTTON_RIGHT) {
        pressed[kImGuiButtonOf[event.button.button - SDL_BUTTON_LEFT]] = true;
      }
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = scene_size.value_or(ImVec2{static_cast<float>(kWindowWidth), static_cast<float>(kWindowHeight)});
    io.DisplayFramebufferScale = {1, 1};
    io.DeltaTime = kFrameSeconds;
    if (pointer) {
      io.MousePos = pointer->at;
      io.MouseDown[0] = pointer->down;
    } else {
      take_desktop_pointer(io, pressed);
    }
    ImGui::NewFrame();
    if (scene_size) {
      body();
      render();
      return;
    }
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("gallery", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground);
    body();
    ImGui::End();
    render();
  }

  // The desktop's pointer and buttons as this frame's, as the window's own
  // pointer events left them. SDL's back end takes the global pointer, which
  // SDL's X11 driver reads anew only after raw input events, so a pointer
  // that xdotool warps (no raw events, but motion events to the window under
  // it) would reach the frame only at the next button event. A button
  // `pressed` since the last frame counts as held in this one, so a click
  // shorter than a frame is not lost.
  void take_desktop_pointer(ImGuiIO& io, const std::array<bool, 3>& pressed) {
    int x = 0;
    int y = 0;
    const Uint32 buttons = SDL_GetMouseState(&x, &y);
    io.MousePos = {static_cast<float>(x), static_cast<float>(y)};
    io.MouseDown[0] = pressed[0] || (buttons & SDL_BUTTON_LMASK) != 0;
    io.MouseDown[1] = pressed[1] || (buttons & SDL_BUTTON_RMASK) != 0;
    io.MouseDown[2] = pressed[2] || (buttons & SDL_BUTTON_MMASK) != 0;
  }

  void render() {
    ImGui::Render();
    glViewport(0, 0, kWindowWidth, kWindowHeight);
    const ImVec4 clear = to_imgui_vec4(current_palette()[kWindowBackground]);
    glClearColor(clear.x, clear.y, clear.z, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  }

  // Reads the `width` × `height` rectangle whose bottom edge is `bottom`
  // rows above the window's (the window's top by default).
  Page read_back(std::string name, int width, int height, std::optional<int> bottom = std::nullopt) {
    Page page{std::move(name), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, bottom.value_or(kWindowHeight - height), width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    page.rgba.resize(rows.size());
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
      std::copy_n(rows.data() + static_cast<std::size_t>(height - 1 - y) * stride, stride,
                  page.rgba.data() + static_cast<std::size_t>(y) * stride);
    }
    for (std::size_t i = 3; i < page.rgba.size(); i += 4) page.rgba[i] = 255;
    SDL_GL_SwapWindow(window_);
    return page;
  }

 private:
  GalleryWindow() = default;

  Result<void> start(const std::string& driver) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      return fail_with("SDL could not start its " + driver + " video driver: " + SDL_GetError() + ".");
    }
    sdl_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("Kestrova widget gallery", 0, 0, kWindowWidth, kWindowHeight,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    if (window_ == nullptr) return fail_with(std::string("SDL could not open the gallery window: ") + SDL_GetError() + ".");
    gl_ = SDL_GL_CreateContext(window_);
    if (gl_ == nullptr) return fail_with(std::string("SDL could not make a GL context: ") + SDL_GetError() + ".");
    SDL_GL_MakeCurrent(window_, gl_);
    SDL_GL_SetSwapInterval(0);
    imgui_ = std::make_unique<ImGuiContextOwner>();
    ImGui::GetStyle() = theme_style(current_palette());
    load_fonts();
    ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
    ImGui_ImplOpenGL3_Init("#version 150");
    set_texture_store(&textures_);
    return {};
  }

  void load_fonts() {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    atlas->Clear();
    static const ImWchar ranges[] = {0x0020, 0x024F, 0x2000, 0x206F, 0x2190, 0x21FF,
                                     0x2122, 0x2122, 0x2212, 0x2212, 0x2318, 0x2318, 0x232B, 0x232B, 0};
    ImFont* body = nullptr;
    // The transport's skip signs, the stopwatch and the scissors, which
    // Noto Sans lacks, from its symbol face.
    static const ImWchar signs[] = {0x23E9, 0x23FA, 0x2702, 0x2702, 0};
    for (const float size : {14.0f, 12.0f, 13.0f, 15.0f, 16.0f}) {
      ImFont* font = atlas->AddFontFromFileTTF(kFontFile, size, nullptr, ranges);
      if (font == nullptr) continue;
      ImFontConfig merge;
      merge.MergeMode = true;
      atlas->AddFontFromFileTTF(kSymbolFontFile, size, &merge, signs);
      register_widget_font(font);
      if (body == nullptr) body = font;
    }
    // The section titles' bold face at the body and heading sizes.
    for (const float size : {kTextStyleBody, kTextStyleHeading}) {
      register_widget_font(atlas->AddFontFromFileTTF(kBoldFontFile, size, nullptr, ranges), TextFace::Bold);
    }
    if (body == nullptr) atlas->AddFontDefault();
    atlas->Build();
  }

  bool sdl_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  std::unique_ptr<ImGuiContextOwner> imgui_;
  GlTextures textures_;
};

// Moves the desktop's pointer to (x, y) through a point beside it and clicks
// there with xdotool, as a user would. False when xdotool failed.
inline bool click_on_screen(int x, int y) {
  const std::string command = "xdotool mousemove --sync " + std::to_string(x + 3) + " " + std::to_string(y + 3) +
                              " mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1";
  return std::system(command.c_str()) == 0;
}

}  // namespace kr::ui::gallery
