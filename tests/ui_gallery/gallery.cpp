#include "ui_gallery/gallery.hpp"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/files.hpp"
#include "render/image.hpp"
#include "ui/colour_button.hpp"
#include "ui/icons.hpp"
#include "ui/imgui_context.hpp"
#include "ui/link_box.hpp"
#include "ui/shaped_text.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_check.hpp"
#include "ui/widgets_form.hpp"

namespace kr::ui::gallery {
namespace {

constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 1000;
constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr const char* kFontFile = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";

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
 public:
  static Result<std::unique_ptr<GalleryWindow>> open(const std::string& driver) {
    auto window = std::unique_ptr<GalleryWindow>(new GalleryWindow());
    KR_TRY(window->start(driver));
    return window;
  }

  ~GalleryWindow() {
    if (imgui_) {
      clear_shaped_text_cache();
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
                          const platform::ScreenshotService& screen) {
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    for (int attempt = 0; attempt < 50; ++attempt) {
      draw(body, {});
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
    SDL_Event event;
    while (SDL_PollEvent(&event)) ImGui_ImplSDL2_ProcessEvent(&event);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = scene_size.value_or(ImVec2{static_cast<float>(kWindowWidth), static_cast<float>(kWindowHeight)});
    io.DisplayFramebufferScale = {1, 1};
    io.DeltaTime = kFrameSeconds;
    io.MousePos = pointer.at;
    io.MouseDown[0] = pointer.down;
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
                                     0x2212, 0x2212, 0x2318, 0x2318, 0x232B, 0x232B, 0};
    ImFont* body = nullptr;
    for (const float size : {14.0f, 12.0f, 13.0f, 15.0f, 16.0f}) {
      ImFont* font = atlas->AddFontFromFileTTF(kFontFile, size, nullptr, ranges);
      if (font == nullptr) continue;
      register_widget_font(font);
      if (body == nullptr) body = font;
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

void text(std::string_view s, ImU32 colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(s.data(), s.data() + s.size());
  ImGui::PopStyleColor();
}

// Every icon at 32 and 14 points with its number and name.
void icons_page() {
  const WidgetColours c = widget_colours();
  ImDrawList* list = ImGui::GetWindowDrawList();
  const FontAtSize small = font_at_size(12);
  for (int i = 0; i < kIconKindCount; ++i) {
    const auto kind = static_cast<IconKind>(i);
    const float x = 12 + static_cast<float>(i % 8) * 122;
    const float y = 12 + static_cast<float>(i / 8) * 86;
    list->AddRectFilled({x, y}, {x + 114, y + 78}, c.surface2, 6);
    paint_icon(list, {x + 14, y + 10}, {x + 46, y + 42}, kind, c.text);
    paint_icon(list, {x + 62, y + 19}, {x + 76, y + 33}, kind, c.accent);
    paint_icon(list, {x + 86, y + 17}, {x + 104, y + 35}, kind, kWhite);
    const std::string label = std::to_string(i) + " " + std::string(icon_kind_name(kind));
    list->AddText(small.font, small.size, {x + 8, y + 54}, c.muted_text, label.c_str());
  }
}

struct WidgetValues {
  std::string empty;
  std::string title = "My first recording";
  std::string notes = "Intro, then the demo.\nEnd with the link.";
  bool clicks = true;
  bool cursor = false;
  double zoom = 1.5;
  double volume = 80;
  bool keep = true;
  bool ask = false;
  bool show_qr = true;
  HsvColour background{0.6f, 0.5f, 0.8f};
};

void widgets_page(WidgetValues& v) {
  const WidgetColours c = widget_colours();
  ImGui::BeginChild("left", {470, 0}, false, ImGuiWindowFlags_NoScrollbar);
  field_label("Buttons");
  primary_button("Export");
  ImGui::SameLine();
  secondary_button("Cancel");
  ImGui::SameLine();
  ImGui::BeginDisabled();
  primary_button("Disabled");
  ImGui::SameLine();
  secondary_button("Disabled");
  ImGui::EndDisabled();
  ImGui::SameLine();
  pill_button("Ask the agent");
  icon_button(IconKind::Folder, 18, "Projects", c.accent);
  ImGui::SameLine();
  icon_button(IconKind::Undo, 13, "Undo (\xE2\x8C\x98Z)", c.text);
  ImGui::SameLine();
  icon_button(IconKind::Redo, 13, "Redo (\xE2\x8C\x98\xE2\x87\xA7Z)", c.text);
  ImGui::SameLine();
  copy_button("https://kestrova.app/s/0A1b2C3d4E5f", "Copy link");
  ImGui::SameLine();
  icon_menu_entry(IconKind::Plus, "New");
  ImGui::SameLine();
  tool_button(IconKind::Scissors, true, "Split at playhead (S)");
  ImGui::SameLine();
  tool_button(IconKind::BlurMask, false, "Add blur mask at playhead (M)");
  icon_label_button(IconKind::TitleCard, "Title card", false);
  ImGui::SameLine();
  icon_label_button(IconKind::Text, "Text", true);
  field_label("Fields");
  text_field(v.empty, "Search photos");
  ImGui::Dummy({0, 4});
  text_field(v.title, "Project name");
  ImGui::Dummy({0, 4});
  multiline_text_field(v.notes, "What should the video say?", 3);
  toggle_row("Show clicks", "Draw a ring where the mouse clicks", v.clicks);
  toggle_row("Hide the cursor", "", v.cursor);
  labeled_slider("Zoom", v.zoom, 1, 4, 2.0, "\xC3\x97");
  labeled_slider("Volume", v.volume, 0, 100, std::nullopt, " %");
  ImGui::EndChild();

  ImGui::SameLine(0, 30);
  ImGui::BeginChild("right", {470, 0}, false, ImGuiWindowFlags_NoScrollbar);
  field_label("Choices");
  const std::string_view modes[] = {"Auto", "Manual", "Follow the cursor", "Later"};
  const std::size_t later[] = {3};
  segmented_choice(1, modes, later, "Not available yet \xC2\xB7 on the product roadmap");
  ImGui::Dummy({0, 6});
  const std::string_view moods[] = {"Calm", "Upbeat", "Cinematic and rather long name of a mood that goes on"};
  chip_choice(0, moods);
  ImGui::BeginChild("narrow chips", {220, 76}, false, ImGuiWindowFlags_NoScrollbar);
  chip_choice(std::nullopt, moods);
  ImGui::EndChild();
  hint_text("Chips cut long names with an ellipsis; the full name is their hover text.");
  field_label("Menus");
  check_menu_item(true, "3 seconds");
  check_menu_item_string(false, "5 seconds");
  ImGui::BeginDisabled();
  check_menu_item_ref(true, std::string("10 seconds (disabled)"));
  ImGui::EndDisabled();
  round_checkbox(v.keep, "Keep the original recording");
  round_checkbox(v.ask, "Ask every time before a project is moved to the Trash, even when it was opened from a folder that is not the projects folder");
  field_label("Links");
  qr_code_view("https://kestrova.app/s/0A1b2C3d4E5f", nullptr);
  ImGui::Dummy({0, 4});
  qr_code_view("https://kestrova.app/s/0A1b2C3d4E5f", &v.show_qr);
  field_label("Labels");
  shaped_text_texture("Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu \xE2\x80\x94 plain Latin text", c.text);
  shaped_text_texture("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85", c.text);
  shaped_text_texture("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", c.text);
  shaped_text_texture("\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 \xE0\xA4\xA6\xE0\xA5\x81\xE0\xA4\xA8\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE", c.text);
  hsv_colour_button("background", v.background);
  ImGui::SameLine();
  text("Background colour", c.text);
  ImGui::EndChild();
}

// The widgets that change when hovered, in one row.
struct StateRow {
  std::vector<std::pair<ImVec2, ImVec2>> rects;
  bool keep = false;
  bool toggle = true;
};

void states_row(StateRow& row) {
  const WidgetColours c = widget_colours();
  row.rects.clear();
  auto keep = [&](const Response& r) { row.rects.emplace_back(r.min, r.max); };
  ImGui::SetCursorScreenPos({12, 12});
  keep(icon_button(IconKind::Folder, 18, "Projects", c.accent));
  ImGui::SameLine();
  keep(tool_button(IconKind::Scissors, true, "Split at playhead (S)"));
  ImGui::SameLine();
  keep(tool_button(IconKind::Microphone, false, "Voice-over (R)"));
  ImGui::SameLine();
  keep(icon_menu_entry(IconKind::Plus, "New"));
  ImGui::SameLine();
  keep(icon_label_button(IconKind::Text, "Text", true));
  ImGui::SameLine();
  keep(pill_button("Ask the agent"));
  ImGui::SameLine();
  keep(copy_button("https://kestrova.app/s/state", "Copy link"));
  ImGui::SameLine();
  keep(secondary_button("Cancel"));
  ImGui::SameLine();
  ImGui::BeginGroup();
  keep(round_checkbox(row.keep, "Keep"));
  ImGui::EndGroup();
  ImGui::SameLine();
  ImGui::BeginChild("menu", {150, 30});
  keep(check_menu_item(true, "3 seconds"));
  ImGui::EndChild();
}

// Pastes `from`'s pixels inside `rect` into `to`, moved down by `dy`.
void paste(const Page& from, Page& to, std::pair<ImVec2, ImVec2> rect, int dy) {
  const int x0 = std::max(0, static_cast<int>(std::floor(rect.first.x)) - 1);
  const int y0 = std::max(0, static_cast<int>(std::floor(rect.first.y)) - 1);
  const int x1 = std::min(static_cast<int>(from.width), static_cast<int>(std::ceil(rect.second.x)) + 1);
  const int y1 = std::min(static_cast<int>(from.height), static_cast<int>(std::ceil(rect.second.y)) + 1);
  for (int y = y0; y < y1; ++y) {
    if (y + dy < 0 || y + dy >= static_cast<int>(to.height)) continue;
    for (int x = x0; x < x1; ++x) {
      const std::size_t s = (static_cast<std::size_t>(y) * from.width + static_cast<std::size_t>(x)) * 4;
      const std::size_t d = (static_cast<std::size_t>(y + dy) * to.width + static_cast<std::size_t>(x)) * 4;
      std::copy_n(from.rgba.data() + s, 4, to.rgba.data() + d);
    }
  }
}

// Three rows: every widget at rest, each hovered in turn, and after a press
// (the copy button confirming, the checkbox flipped, the buttons held).
Page states_page(GalleryWindow& window) {
  constexpr int kWidth = 1000;
  constexpr int kRowHeight = 64;
  StateRow row;
  Page rest = window.capture("states", kWidth, kRowHeight * 3, [&] { states_row(row); });
  const auto rects = row.rects;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const ImVec2 centre{(rects[i].first.x + rects[i].second.x) * 0.5f,
                        (rects[i].first.y + rects[i].second.y) * 0.5f};
    StateRow hovered_row;
    const Page hovered = window.capture("hover", kWidth, kRowHeight, [&] { states_row(hovered_row); },
                                        Pointer{centre, false});
    paste(hovered, rest, rects[i], kRowHeight);
    StateRow pressed_row;
    window.draw([&] { states_row(pressed_row); }, Pointer{centre, true});
    window.draw([&] { states_row(pressed_row); }, Pointer{centre, false});
    const Page pressed = window.capture("press", kWidth, kRowHeight, [&] { states_row(pressed_row); },
                                        Pointer{centre, false}, 1);
    paste(pressed, rest, rects[i], 2 * kRowHeight);
  }
  return rest;
}

}  // namespace

Result<std::vector<Page>> render_gallery(const std::string& video_driver,
                                         const platform::ScreenshotService* screen) {
  KR_TRY_ASSIGN(auto window, GalleryWindow::open(video_driver));
  std::vector<Page> pages;
  pages.push_back(window->capture("icons", 988, 616, icons_page));
  if (screen != nullptr) {
    KR_TRY_ASSIGN(Page shot, window->screenshot("icons-on-screen", 988, 616, icons_page, *screen));
    pages.push_back(std::move(shot));
  }
  WidgetValues values;
  pages.push_back(window->capture("widgets", 1000, 1000, [&] { widgets_page(values); }));
  pages.push_back(states_page(*window));
  return pages;
}

Result<std::vector<Page>> render_scenes(const std::string& video_driver, const std::vector<Scene>& scenes) {
  KR_TRY_ASSIGN(auto window, GalleryWindow::open(video_driver));
  std::vector<Page> pages;
  for (const Scene& scene : scenes) pages.push_back(window->capture_scene(scene));
  return pages;
}

Result<void> write_page_png(const Page& page, const std::filesystem::path& folder) {
  auto png = render::encode_png_rgba(page.rgba, page.width, page.height);
  if (!png) return fail_with("The page " + page.name + " could not be encoded.");
  const auto path = folder / (page.name + ".png");
  const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
  if (auto written = core::atomic_write(path, bytes); !written) return fail_with(path.string() + " could not be written.");
  return {};
}

double differing_share(const Page& a, const Page& b, int channel_tolerance) {
  if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return 1;
  std::size_t differing = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
    for (std::size_t k = 0; k < 4; ++k) {
      if (std::abs(int{a.rgba[i + k]} - int{b.rgba[i + k]}) > channel_tolerance) {
        ++differing;
        break;
      }
    }
  }
  return a.rgba.empty() ? 0 : static_cast<double>(differing) / static_cast<double>(a.rgba.size() / 4);
}

}  // namespace kr::ui::gallery
