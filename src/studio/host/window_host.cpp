#include "studio/host/window_host.hpp"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include "core/jobs.hpp"
#include "core/log.hpp"
#include "platform/displays.hpp"
#include "platform/windows.hpp"
#include "app/shell/app.hpp"
#include "studio/host/grab_cursor.hpp"
#include "studio/host/software_frame.hpp"
#include "studio/sdl_native.hpp"
#include "ui/image_loader.hpp"
#include "ui/imgui_context.hpp"
#include "ui/shaped_text.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

using Clock = std::chrono::steady_clock;

// The longest the loop sleeps without looking at the window system's queue.
constexpr std::chrono::milliseconds kLongestIdleWait{100};

std::shared_ptr<spdlog::logger> host_log() { return core::logger("kestrova::host"); }
std::shared_ptr<spdlog::logger> frames_log() {
  static const std::shared_ptr<spdlog::logger> logger = core::logger("kestrova::frames");
  return logger;
}

std::string sdl_error(std::string_view what) { return std::string(what) + ": " + SDL_GetError() + "."; }

SDL_HitTestResult hit_test(SDL_Window*, const SDL_Point* point, void* data) {
  const auto* place = static_cast<const WindowHost::DragPlace*>(data);
  const bool seen_there = point != nullptr && point->x == place->x.load() && point->y == place->y.load();
  return place->draggable.load() && seen_there ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

}  // namespace

// Lets other threads push the wake event while the host lives.
struct WindowHost::Wake {
  std::mutex mutex;
  bool alive = true;
  std::uint32_t event_type = 0;
  std::atomic<bool> pending{false};

  void push() {
    std::lock_guard lock(mutex);
    if (!alive || pending.exchange(true)) return;
    SDL_Event event{};
    event.type = event_type;
    SDL_PushEvent(&event);
  }
};

// Textures of the widgets (shaped labels, QR codes) in the window's OpenGL
// context.
class WindowHost::WidgetTextures final : public ui::TextureStore {
 public:
  // `changed` collects the textures uploaded or refilled until the frame
  // that draws them; it must outlive the store.
  explicit WidgetTextures(std::vector<RefilledTexture>& changed) : changed_(changed) {}

  ImTextureID upload(const std::uint8_t* rgba, int width, int height) override {
    if (!rgba || width <= 0 || height <= 0) return nullptr;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    const auto made = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id));
    changed_.push_back({made, std::nullopt});
    return made;
  }
  bool update(ImTextureID texture, const std::uint8_t* rgba, int width, int height) override {
    const auto id = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(texture));
    if (!id || !rgba || width <= 0 || height <= 0) return false;
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (bound_has_size(width, height)) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }
    changed_.push_back({texture, std::nullopt});
    return true;
  }
  bool update_area(ImTextureID texture, const std::uint8_t* rgba, int width, int height,
                   ui::TextureArea area) override {
    const auto id = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(texture));
    if (!id || !rgba || width <= 0 || height <= 0) return false;
    glBindTexture(GL_TEXTURE_2D, id);
    if (!bound_has_size(width, height)) return update(texture, rgba, width, height);
    const int x0 = std::clamp(area.x, 0, width), y0 = std::clamp(area.y, 0, height);
    const int x1 = std::clamp(area.x + area.width, x0, width), y1 = std::clamp(area.y + area.height, y0, height);
    if (x1 > x0 && y1 > y0) {
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
      glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                      rgba + (static_cast<std::size_t>(y0) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x0)) * 4);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    // The linear filter spreads a texel over the screen pixels around it:
    // one texel more on each side.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    changed_.push_back({texture, ImVec4(static_cast<float>(x0 - 1) / w, static_cast<float>(y0 - 1) / h,
                                        static_cast<float>(x1 + 1) / w, static_cast<float>(y1 + 1) / h)});
    return true;
  }
  void release(ImTextureID texture) override {
    const auto id = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(texture));
    if (id) glDeleteTextures(1, &id);
  }

 private:
  // True when the bound texture is `width` x `height`.
  static bool bound_has_size(int width, int height) {
    GLint had_width = 0;
    GLint had_height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &had_width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &had_height);
    return had_width == width && had_height == height;
  }

  std::vector<RefilledTexture>& changed_;
};

namespace {

// Exchanges what two atlases hold (their fonts, the glyphs' places, the
// texture's pixels), so that the one the contexts of the program's windows
// share takes the other's fonts and stays where it is. The atlas is plain
// data apart from its fonts' pointers back to it.
void swap_atlas_contents(ImFontAtlas& a, ImFontAtlas& b) {
  static_assert(std::is_standard_layout_v<ImFontAtlas>);
  alignas(ImFontAtlas) std::array<unsigned char, sizeof(ImFontAtlas)> held;
  std::memcpy(held.data(), static_cast<void*>(&a), sizeof(ImFontAtlas));
  std::memcpy(static_cast<void*>(&a), static_cast<const void*>(&b), sizeof(ImFontAtlas));
  std::memcpy(static_cast<void*>(&b), held.data(), sizeof(ImFontAtlas));
  for (ImFont* font : a.Fonts) font->ContainerAtlas = &a;
  for (ImFont* font : b.Fonts) font->ContainerAtlas = &b;
}

// Fills the font texture `texture` (the renderer's, which the other
// windows' frames also draw with) with the pixels of `atlas` and makes it
// the atlas's texture.
void fill_font_texture(ImFontAtlas& atlas, ImTextureID texture) {
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(texture)));
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  atlas.SetTexID(texture);
}

}  // namespace

// A set of fonts built on a thread of its own into an atlas that no context
// uses, the texture's pixels with it; `wake` is called once it is built.
// The thread's toolkit allocations touch no context (the GUI thread's
// contexts come and go meanwhile): they are counted with the set, and the
// context that takes the set in takes their count (`take_into_context`),
// so that its allocation count stays exact as it frees them.
class WindowHost::FontsBuild {
 public:
  struct Built {
    std::shared_ptr<ImFontAtlas> atlas;
    InstalledFonts fonts;
    // The toolkit's blocks the thread made and did not free.
    int allocations = 0;

    // Counts `allocations` in the current context, which holds them from
    // now on (its atlas took this one's contents, or it frees it).
    void take_into_context() { ui::count_allocations_in_current_context(std::exchange(allocations, 0)); }
  };

  FontsBuild(const FontOptions& options, std::function<void()> wake) {
    auto [reply, receiver] = core::make_reply<Built>(core::Wakes::Nobody);
    receiver_.emplace(std::move(receiver));
    thread_ = core::spawn_named("fonts", [options, wake = std::move(wake), reply = std::move(reply),
                                          done = done_]() mutable {
      Built built;
      {
        const ui::OffContextAllocations off_context;
        built.atlas.reset(IM_NEW(ImFontAtlas)(), [](ImFontAtlas* atlas) { IM_DELETE(atlas); });
        built.fonts = build_fonts(*built.atlas, options);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        built.atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
        built.allocations = off_context.net();
      }
      std::move(reply).send(std::move(built));
      done->store(true);
      if (wake) wake();
    });
  }
  // Waits for the thread; a set it built that was never taken is freed in
  // the current context, which takes its count first.
  ~FontsBuild() {
    if (thread_.joinable()) thread_.join();
    if (core::Received<Built> left = receiver_->try_take(); left.value) left.value->take_into_context();
  }
  FontsBuild(const FontsBuild&) = delete;
  FontsBuild& operator=(const FontsBuild&) = delete;

  // Whether the set is built (and its wake called or about to be).
  bool built() const { return done_->load(); }

  // The set once it is built (Value), Empty while it is being built, Closed
  // when its thread ended without it.
  core::Received<Built> take(bool wait) {
    if (!wait) return receiver_->try_take();
    std::optional<Built> built = receiver_->wait();
    core::Received<Built> got;
    got.status = built ? core::RecvStatus::Value : core::RecvStatus::Closed;
    got.value = std::move(built);
    return got;
  }

 private:
  std::optional<core::ReplyReceiver<Built>> receiver_;
  std::shared_ptr<std::atomic<bool>> done_ = std::make_shared<std::atomic<bool>>(false);
  std::thread thread_;
};

float pixels_per_point_for(double display_scale) {
  return std::isfinite(display_scale) && display_scale > 0 ? static_cast<float>(display_scale) : 1.0f;
}

Result<std::unique_ptr<WindowHost>> WindowHost::open(const MainWindowOptions& options) {
  // The window class comes from the environment in SDL 2.26.
  ::setenv("SDL_VIDEO_X11_WMCLASS", options.app_id.c_str(), 1);
  SDL_SetHint(SDL_HINT_APP_NAME, options.title.c_str());
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // SDL would turn SIGTERM and SIGINT into a quit event, which the window's
  // close button sends too; the host's own watch tells them apart.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail_with(sdl_error("Could not start SDL's video"));

  std::unique_ptr<WindowHost> host(new WindowHost());
  host->wake_event_ = SDL_RegisterEvents(1);
  host->wake_ = std::make_shared<Wake>();
  host->wake_->event_type = host->wake_event_;
  // The next frame takes a request and saves what is open, well within a
  // second (a few tenths on a machine with two busy processes per core). A
  // frame loop that has not answered within 750 ms is stuck (the longest
  // frames of such a machine, just after a project opens, take about half a
  // second; the watch stretches the limits on a machine loaded beyond it),
  // and the watch's watchdog ends the process then, so that a request always
  // ends it within a second; one that answered has a few seconds to save
  // and close before the watchdog ends it all the same.
#if defined(KR_SANITIZE)
  // The sanitizer build's code, its frames with it, runs a few times slower.
  constexpr int kSlower = 3;
#else
  constexpr int kSlower = 1;
#endif
  constexpr platform::TerminationWatch::EndLimits kEndLimits{std::chrono::milliseconds(750 * kSlower),
                                                             std::chrono::milliseconds(5000 * kSlower)};
  auto termination = platform::TerminationWatch::start([wake = host->wake_] { wake->push(); }, kEndLimits);
  if (termination) {
    host->termination_ = std::move(*termination);
  } else {
    host_log()->warn("{}", termination.error().text());
  }

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

  // Points become pixels at the scale of the monitor the window opens on.
  SDL_Rect display{0, 0, 0, 0};
  SDL_GetDisplayBounds(0, &display);
  const float scale = pixels_per_point_for(
      platform::system_displays().scale_at_point(display.x + display.w / 2.0, display.y + display.h / 2.0));
  host->pixels_per_point_ = scale;
  // The fonts build while the window opens: the first set, which the first
  // frame draws with, and the full set, taken in between later frames.
  FontOptions fonts = options.fonts;
  fonts.pixels_per_point = scale;
  FontOptions first_fonts = fonts;
  first_fonts.own_faces_only = true;
  FontsBuild first_build(first_fonts, nullptr);
  if (!fonts.own_faces_only)
    host->full_fonts_ = std::make_unique<FontsBuild>(fonts, [wake = host->wake_] { wake->push(); });

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!options.decorations) flags |= SDL_WINDOW_BORDERLESS;
  if (options.level == app::WindowLevel::AlwaysOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  const int width = static_cast<int>(std::lround(options.inner_size.width * scale));
  const int height = static_cast<int>(std::lround(options.inner_size.height * scale));
  host->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, flags);
  if (!host->window_) {
    // Some drivers (OpenGL ES only) refuse the core profile: try ES 3.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    host->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                     height, flags);
  }
  if (!host->window_) return fail_with(sdl_error("Could not open the main window"));
  host->decorated_ = options.decorations;
  host->all_fonts_first_ = options.all_fonts_before_first_frame;
  if (options.icon && options.icon->width > 0) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(options.icon->rgba.data()), static_cast<int>(options.icon->width),
        static_cast<int>(options.icon->height), 32, static_cast<int>(options.icon->width * 4),
        SDL_PIXELFORMAT_RGBA32);
    if (icon) {
      SDL_SetWindowIcon(host->window_, icon);
      SDL_FreeSurface(icon);
    }
  }

  if (const char* whole = std::getenv("KR_REDRAW_WHOLE_WINDOW"); whole != nullptr && *whole != '\0' &&
                                                                  std::string_view(whole) != "0")
    host->whole_window_always_ = true;
  host->gl_context_ = SDL_GL_CreateContext(host->window_);
  if (!host->gl_context_) return fail_with(sdl_error("Could not make the window's OpenGL context"));
  SDL_GL_MakeCurrent(host->window_, static_cast<SDL_GLContext>(host->gl_context_));
  SDL_GL_SetSwapInterval(1);
  // Mesa's software rasteriser under GLX shows a frame by copying its back
  // buffer to the window and keeps that buffer as it was: a frame there
  // redraws only what changed. (Elsewhere, a GPU's swap exchanges buffers
  // and the back buffer holds an older frame or nothing defined; and a GPU
  // draws the whole window in a fraction of the time anyway.)
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string_view renderer_name = renderer != nullptr ? renderer : "";
  const bool software = renderer_name.find("llvmpipe") != std::string_view::npos ||
                        renderer_name.find("softpipe") != std::string_view::npos;
  host->shows_parts_ = software && sdl_x11_glx_current(host->window_);
  host->software_frames_ = host->shows_parts_;

  host->imgui_ = std::make_unique<ui::ImGuiContextOwner>();
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  ImGui_ImplSDL2_InitForOpenGL(host->window_, host->gl_context_);
  const bool es = epoxy_is_desktop_gl() == 0;
  ImGui_ImplOpenGL3_Init(es ? "#version 300 es" : "#version 150");
  if (core::Received<FontsBuild::Built> first = first_build.take(true); first.value) {
    first.value->take_into_context();
    swap_atlas_contents(*ImGui::GetIO().Fonts, *first.value->atlas);
    host->fonts_ = std::move(first.value->fonts);
    use_fonts(host->fonts_, scale);
  } else {
    host->fonts_ = install_fonts(*ImGui::GetIO().Fonts, first_fonts);
  }
  ui::apply_theme();
  register_installed_fonts(host->fonts_);
  WindowHost* self = host.get();
  ui::set_repaint_hook([self](double seconds) {
    self->request_repaint_after(std::chrono::milliseconds(static_cast<long long>(std::max(0.0, seconds) * 1000)));
  });
  ui::set_wake_hook(host->repaint_handle());
  // Every job's channel wakes the window when it reports (core/jobs.hpp).
  core::set_gui_wake(host->repaint_handle());
  host->widget_textures_ = std::make_unique<WidgetTextures>(host->changed_textures_);
  ui::set_texture_store(host->widget_textures_.get());

  SDL_SetWindowHitTest(host->window_, hit_test, &host->drag_place_);
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  if (const auto x11 = sdl_x11_window(host->window_)) {
    host->x11_window_ = *x11;
    if (auto reader = platform::open_x11_drag_path_reader()) host->drag_paths_ = std::move(*reader);
    // The drops' client messages and the places of presses.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
  SDL_ShowWindow(host->window_);
  host->next_frame_ = Clock::now();
  return host;
}

WindowHost::~WindowHost() {
  full_fonts_.reset();
  grab_cursor_.reset();
  if (wake_) {
    core::set_gui_wake(nullptr);
    std::lock_guard lock(wake_->mutex);
    wake_->alive = false;
  }
  if (imgui_) {
    imgui_->make_current();
    ui::clear_shaped_text_cache();
    ui::clear_image_cache();
    ui::set_texture_store(nullptr);
    ui::set_repaint_hook(nullptr);
    ui::set_wake_hook(nullptr);
    ui::clear_widget_fonts();
    for (auto& [name, texture] : textures_) glDeleteTextures(1, &texture.id);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    imgui_.reset();
  }
  if (gl_context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(gl_context_));
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void WindowHost::run(app::App& app, std::optional<std::uint64_t> frame_limit) {
  // The software rasteriser's swaps wait for no display: frames asked for
  // without input follow one refresh after the last.
  paced_ = shows_parts_ && !frame_limit;
  counted_run_ = frame_limit.has_value();
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    refresh_ = std::chrono::microseconds(1000000 / mode.refresh_rate);
  while (!frame_limit || frames_drawn_ < *frame_limit) {
    // A counted run draws frame after frame, input or not.
    if (frame_limit) request_repaint();
    if (!run_one_frame(app)) return;
  }
}

bool WindowHost::run_one_frame(app::App& app) {
  if (closed_) return false;
  wait_for_frame();
  draw_frame(app);
  if (close_window_) {
    closed_ = true;
    app.on_exit();
    SDL_HideWindow(window_);
    return false;
  }
  return true;
}

void WindowHost::wait_for_frame() {
  // Input that arrived since the last frame is drawn at once; else sleep
  // until the earliest requested frame, or until an event wakes the loop.
  SDL_Event event;
  bool any = false;
  input_frame_ = {};
  frame_share_ended_ = false;
  // A wake from another thread asks for a frame as a repaint does.
  const auto take = [&](const SDL_Event& taken) {
    if (taken.type == wake_event_) request_repaint();
    else any = true;
  };
  while (next_event(event)) {
    handle_event(event);
    take(event);
  }
  while (!any && settle_frames_ == 0) {
    if (paced_ && next_frame_ && last_frame_start_ && *next_frame_ < *last_frame_start_ + refresh_)
      next_frame_ = *last_frame_start_ + refresh_;
    // The wait is bounded: SDL sleeps on the X connection's socket, and an
    // event that Xlib read into its own queue meanwhile (a round trip made
    // for the GL driver reads whatever input is on the socket) does not wake
    // that sleep. Waking now and then pumps such an event through, so no
    // press waits for the next one; an idle wake draws nothing.
    int timeout = static_cast<int>(kLongestIdleWait.count());
    if (next_frame_) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next_frame_ - Clock::now()).count();
      if (left <= 0) break;
      timeout = static_cast<int>(std::min<long long>(left, timeout));
    }
    if (!SDL_WaitEventTimeout(&event, timeout)) continue;
    catch_up_before_press(event);
    input_frame_.take(event);
    handle_event(event);
    take(event);
    while (next_event(event)) {
      handle_event(event);
      take(event);
    }
  }
  // Dear ImGui settles hover and click states over the frame after an
  // input; one more frame follows every input.
  if (any) settle_frames_ = 1;
  else if (settle_frames_ > 0) --settle_frames_;
}

bool WindowHost::next_event(SDL_Event& event) {
  if (frame_share_ended_) return false;
  if (held_event_) {
    // Held back last frame: the frame after the press has come.
    event = *held_event_;
    held_event_.reset();
    catch_up_before_press(event);
    input_frame_.take(event);
    return true;
  }
  if (!SDL_PollEvent(&event)) return false;
  if (input_frame_.for_next_frame(event)) {
    held_event_ = std::make_unique<SDL_Event>(event);
    return false;
  }
  catch_up_before_press(event);
  input_frame_.take(event);
  return true;
}

bool WindowHost::catch_up_before_press(SDL_Event& event) {
  if (const auto press = sdl_x11_button_press_place(event, x11_window_)) {
    press_place_ = press->place;
    // SDL hands out no press of a button it still counts as held: its
    // release went to another window that closed before it came (the
    // permissions window closing on a click). Then the toolkit gets that
    // release now, and the press after it, as the hand made it.
    const std::uint32_t mask = SDL_BUTTON(press->button);
    SDL_Event coming{};
    const bool press_coming = SDL_PeepEvents(&coming, 1, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONDOWN) > 0;
    if (held_event_ || press_coming || (SDL_GetMouseState(nullptr, nullptr) & mask) == 0) return false;
    SDL_Event pressed{};
    pressed.type = SDL_MOUSEBUTTONDOWN;
    pressed.button.timestamp = SDL_GetTicks();
    pressed.button.windowID = SDL_GetWindowID(window_);
    pressed.button.button = static_cast<std::uint8_t>(press->button);
    pressed.button.state = SDL_PRESSED;
    pressed.button.clicks = 1;
    pressed.button.x = press->place[0];
    pressed.button.y = press->place[1];
    held_event_ = std::make_unique<SDL_Event>(pressed);
    frame_share_ended_ = true;
    event = pressed;
    event.type = SDL_MOUSEBUTTONUP;
    event.button.state = SDL_RELEASED;
    return true;
  }
  if (event.type != SDL_MOUSEBUTTONDOWN || !press_place_ || held_event_) return false;
  const std::array<int, 2> at = *std::exchange(press_place_, std::nullopt);
  if (pointer_px_ == at) return false;
  held_event_ = std::make_unique<SDL_Event>(event);
  frame_share_ended_ = true;
  SDL_Event moved{};
  moved.type = SDL_MOUSEMOTION;
  moved.motion.timestamp = event.button.timestamp;
  moved.motion.windowID = event.button.windowID;
  moved.motion.which = event.button.which;
  moved.motion.x = at[0];
  moved.motion.y = at[1];
  event = moved;
  return true;
}

std::optional<app::KeyPress> key_press_for(std::int32_t keycode, std::uint16_t modifiers, bool repeat) {
  using app::Key;
  std::optional<Key> key;
  if (keycode >= SDLK_a && keycode <= SDLK_z) {
    key = static_cast<Key>(static_cast<int>(Key::A) + (keycode - SDLK_a));
  } else if (keycode >= SDLK_0 && keycode <= SDLK_9) {
    key = static_cast<Key>(static_cast<int>(Key::Digit0) + (keycode - SDLK_0));
  } else {
    switch (keycode) {
      case SDLK_SPACE: key = Key::Space; break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER: key = Key::Return; break;
      case SDLK_ESCAPE: key = Key::Escape; break;
      case SDLK_BACKSPACE: key = Key::Backspace; break;
      case SDLK_DELETE: key = Key::Delete; break;
      case SDLK_LEFT: key = Key::Left; break;
      case SDLK_RIGHT: key = Key::Right; break;
      case SDLK_UP: key = Key::Up; break;
      case SDLK_DOWN: key = Key::Down; break;
      case SDLK_HOME: key = Key::Home; break;
      case SDLK_END: key = Key::End; break;
      case SDLK_EQUALS:
      case SDLK_PLUS:
      case SDLK_KP_PLUS: key = Key::Equals; break;
      case SDLK_MINUS:
      case SDLK_KP_MINUS: key = Key::Minus; break;
      case SDLK_BACKSLASH: key = Key::Backslash; break;
      case SDLK_LEFTBRACKET: key = Key::LeftBracket; break;
      case SDLK_RIGHTBRACKET: key = Key::RightBracket; break;
      default: break;
    }
  }
  if (!key) return std::nullopt;
  app::KeyPress press;
  press.key = *key;
  press.ctrl = (modifiers & KMOD_CTRL) != 0;
  press.shift = (modifiers & KMOD_SHIFT) != 0;
  press.alt = (modifiers & KMOD_ALT) != 0;
  press.repeat = repeat;
  return press;
}

void WindowHost::handle_event(const SDL_Event& event) {
  if (event.type == wake_event_) {
    wake_->pending = false;
    return;
  }
  ImGui_ImplSDL2_ProcessEvent(&event);
  const float ppp = pixels_per_point_;
  switch (event.type) {
    case SDL_QUIT: close_requested_ = true; break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) close_requested_ = true;
      // The window system lost what it showed, or the window's buffers
      // may have been made anew: the next frame is drawn whole.
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESTORED)
        redraw_areas_.forget();
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
        raw_input_.events.emplace_back(app::pointer_event::Gone{});
        pointer_px_.reset();
      }
      break;
    case SDL_MOUSEMOTION:
      pointer_px_ = std::array<int, 2>{event.motion.x, event.motion.y};
      raw_input_.events.emplace_back(
          app::pointer_event::Moved{{static_cast<float>(event.motion.x) / ppp, static_cast<float>(event.motion.y) / ppp}});
      break;
    case SDL_MOUSEBUTTONDOWN: buttons_down_ |= SDL_BUTTON(event.button.button); break;
    case SDL_MOUSEBUTTONUP: buttons_down_ &= ~SDL_BUTTON(event.button.button); break;
    case SDL_KEYDOWN:
      key_mods_ = event.key.keysym.mod;
      if (auto press = key_press_for(event.key.keysym.sym, event.key.keysym.mod, event.key.repeat != 0)) {
        key_presses_.push_back(*press);
      }
      break;
    case SDL_KEYUP: key_mods_ = event.key.keysym.mod; break;
    case SDL_DROPFILE:
      if (event.drop.file) {
        dropped_files_.emplace_back(event.drop.file);
        SDL_free(event.drop.file);
      }
      break;
    case SDL_SYSWMEVENT:
      if (drag_paths_)
        if (auto type = sdl_x11_client_message_type(event)) drag_paths_->handle_client_message(*type);
      break;
    default: break;
  }
}

void WindowHost::hand_over_buttons_and_modifiers(ImGuiIO& io) {
  // The toolkit's back end reads the buttons and modifiers as SDL has them
  // now, which counts the events still waiting for a later frame: the frame
  // takes them as of the events it was handed. With nothing waiting, SDL's
  // own state is the truth again (a release that reached another window).
  if (!held_event_) {
    buttons_down_ = SDL_GetMouseState(nullptr, nullptr);
    key_mods_ = static_cast<std::uint16_t>(SDL_GetModState());
  }
  io.MouseDown[ImGuiMouseButton_Left] = (buttons_down_ & SDL_BUTTON_LMASK) != 0;
  io.MouseDown[ImGuiMouseButton_Right] = (buttons_down_ & SDL_BUTTON_RMASK) != 0;
  io.MouseDown[ImGuiMouseButton_Middle] = (buttons_down_ & SDL_BUTTON_MMASK) != 0;
  io.KeyShift = (key_mods_ & KMOD_SHIFT) != 0;
  io.KeyCtrl = (key_mods_ & KMOD_CTRL) != 0;
  io.KeyAlt = (key_mods_ & KMOD_ALT) != 0;
  io.KeySuper = (key_mods_ & KMOD_GUI) != 0;
}

app::PointSize WindowHost::inner_size_points() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {static_cast<float>(w) / pixels_per_point_, static_cast<float>(h) / pixels_per_point_};
}

std::optional<app::PointSize> WindowHost::monitor_size() const {
  const int index = SDL_GetWindowDisplayIndex(window_);
  SDL_Rect bounds;
  if (index < 0 || SDL_GetDisplayBounds(index, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
    return std::nullopt;
  return app::PointSize{static_cast<float>(bounds.w) / pixels_per_point_, static_cast<float>(bounds.h) / pixels_per_point_};
}

void WindowHost::take_full_fonts(bool wait) {
  if (!full_fonts_) return;
  core::Received<FontsBuild::Built> got = full_fonts_->take(wait);
  if (got.status == core::RecvStatus::Empty) return;
  full_fonts_.reset();
  if (!got.value) {
    host_log()->warn("The full set of fonts was not built; the text styles' own faces stay.");
    return;
  }
  got.value->take_into_context();
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const ImTextureID texture = atlas.TexID;
  swap_atlas_contents(atlas, *got.value->atlas);
  fonts_ = std::move(got.value->fonts);
  use_fonts(fonts_, pixels_per_point_);
  register_installed_fonts(fonts_);
  // Before the first frame the renderer has made no texture yet; it makes
  // it from the atlas as it is then.
  if (texture != nullptr) fill_font_texture(atlas, texture);
  // Every glyph has a new place in the texture.
  redraw_areas_.forget();
}

void WindowHost::draw_frame(app::App& app) {
  imgui_->make_current();
  // The first frame draws with the first set of fonts.
  if (frames_drawn_ > 0 || all_fonts_first_) take_full_fonts(counted_run_ || all_fonts_first_);
  const Clock::time_point frame_start = Clock::now();
  frame_time_ = std::chrono::duration<double>(frame_start - started_).count();
  next_frame_.reset();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();

  // The GUI measures in points; SDL reports pixels.
  ImGuiIO& io = ImGui::GetIO();
  hand_over_buttons_and_modifiers(io);
  int pixel_w = 0, pixel_h = 0;
  SDL_GL_GetDrawableSize(window_, &pixel_w, &pixel_h);
  const app::PointSize screen = inner_size_points();
  io.DisplaySize = ImVec2(screen.width, screen.height);
  if (screen.width > 0 && screen.height > 0)
    io.DisplayFramebufferScale = ImVec2(pixel_w / screen.width, pixel_h / screen.height);
  raw_input_.screen_size = screen;
  app::raw_input_hook(raw_memory_, app.full_window, raw_input_);
  io.MousePos = raw_memory_.pointer ? ImVec2(raw_memory_.pointer->x, raw_memory_.pointer->y)
                                    : ImVec2(-FLT_MAX, -FLT_MAX);
  raw_input_.events.clear();

  ImGui::NewFrame();
  app::FrameInput input;
  input.close_requested = std::exchange(close_requested_, false);
  input.end_requested = termination_ && termination_->take_request();
  input.dropped_files = std::exchange(dropped_files_, {});
  input.key_presses = std::exchange(key_presses_, {});
  if (drag_paths_) input.hovered_files = drag_paths_->hovered_paths();
  input.monitor_size = monitor_size();
  input.screen_size = screen;
  close_cancelled_ = false;
  if (before_update) before_update();
  app.update(input, *this);
  if (after_update) after_update();
  if (!grab_cursor_) grab_cursor_.emplace();
  grab_cursor_->show(ui::take_grab_cursor_request());
  // A press on the compact bar where no control is moves the window, at the
  // place this frame saw the pointer (see DragPlace). While a pop-up or a
  // modal dialog is open the controls under it do not count as hovered, and
  // every press is the pop-up's (its buttons, or a click beside it that
  // closes it), never the start of a move. Only this frame's hovered item
  // counts (the toolkit's IsAnyItemHovered also counts the last frame's): the
  // frame that first sees the pointer off a control must make the place
  // draggable, since a press can come before the next frame runs.
  drag_place_.x = pointer_px_ ? (*pointer_px_)[0] : -1;
  drag_place_.y = pointer_px_ ? (*pointer_px_)[1] : -1;
  drag_place_.draggable = pointer_px_ && !decorated_ && GImGui->HoveredId == 0 && !ImGui::IsAnyItemActive() &&
                          !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
  ImGui::Render();
  const Clock::time_point updated = Clock::now();

  const std::array<float, 4> clear = ui::clear_colour(ui::current_palette(), app.full_window);
  ImDrawData& drawing = *ImGui::GetDrawData();
  const std::vector<PixelArea> areas = changed_areas(drawing, clear, pixel_w, pixel_h);
  // A window that keeps moving (a window manager's placement) is drawn on
  // the GPU after a few frames all the same.
  constexpr std::uint64_t kMostFramesInSoftware = 4;
  const bool in_software = software_frames_ && frames_in_software_ < kMostFramesInSoftware &&
                           show_frame_in_software(drawing, clear, pixel_w, pixel_h);
  if (!in_software) software_frames_ = false;
  if (!in_software) draw_areas(drawing, areas, clear, pixel_w, pixel_h);
  const Clock::time_point drawn = Clock::now();
  if (!in_software) show_frame(areas, pixel_w, pixel_h);
  last_frame_start_ = frame_start;
  ++frames_drawn_;
  // A set built before the first frame had its wake taken by that frame:
  // the next frame takes it in.
  if (frames_drawn_ == 1 && full_fonts_ && full_fonts_->built()) request_repaint();
  long long redrawn = 0;
  for (const PixelArea& area : areas) redrawn += area.pixels();
  // The frame's work, from its start to the picture handed to the window
  // system: `KR_LOG=kestrova::frames=debug` lists it frame by frame, with
  // the toolkit's part, the drawing of what changed and the showing.
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  const Clock::time_point shown = Clock::now();
  frames_log()->debug("frame {} work {:.2f} ms (update {:.2f} ms, {} pixels drawn in {:.2f} ms, shown in {:.2f} ms)",
                      frames_drawn_, ms(shown - frame_start), ms(updated - frame_start), redrawn,
                      ms(drawn - updated), ms(shown - drawn));

  // A frame in software that the window keeps showing (it is neither
  // resized nor moved now) is the last: the next one compiles the
  // renderer's shaders as it draws.
  const auto moves_the_window = [](const app::WindowCommand& command) {
    return std::holds_alternative<app::window_command::InnerSize>(command) ||
           std::holds_alternative<app::window_command::OuterPosition>(command);
  };
  if (in_software && std::none_of(commands_.begin(), commands_.end(), moves_the_window)) software_frames_ = false;
  for (const app::WindowCommand& command : std::exchange(commands_, {})) apply_command(command);
}

bool WindowHost::show_frame_in_software(const ImDrawData& frame, const std::array<float, 4>& clear, int width,
                                              int height) {
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const auto pixels_of = [&](ImTextureID texture) -> std::optional<TexturePixels> {
    if (texture != atlas.TexID || atlas.TexPixelsRGBA32 == nullptr) return std::nullopt;
    return TexturePixels{reinterpret_cast<const std::uint8_t*>(atlas.TexPixelsRGBA32), atlas.TexWidth, atlas.TexHeight};
  };
  std::optional<platform::Screenshot> picture = draw_frame_in_software(frame, clear, width, height, pixels_of);
  if (!picture) return false;
  // The rasteriser reads the window's size again only after a swap: this
  // one shows its back buffer as it is, covered at once by the picture, and
  // the next frame drawn on the GPU has the window's size.
  SDL_GL_SwapWindow(window_);
  if (!sdl_x11_put_picture(window_, picture->rgba.data(), width, height)) return false;
  if (keep_frame_pixels_) last_frame_ = std::move(picture);
  ++frames_in_software_;
  // The window's back buffer holds nothing of this frame: the next frame
  // drawn on the GPU draws the window whole, and comes at once.
  redraw_areas_.forget();
  request_repaint();
  host_log()->debug("Frame {} was drawn in software.", frames_drawn_ + 1);
  return true;
}

std::vector<PixelArea> WindowHost::changed_areas(const ImDrawData& frame, const std::array<float, 4>& clear,
                                                int width, int height) {
  if (width <= 0 || height <= 0) return {};
  if (!shows_parts_) return {PixelArea{0, 0, width, height}};
  // A new clear colour (the theme) shows everywhere; a resized window, or
  // one whose context drew another window since its last frame, has a new
  // back buffer.
  const std::uint64_t switches = gl_window_switches();
  if (clear != last_clear_ || whole_window_always_ || width != last_pixels_[0] || height != last_pixels_[1] ||
      switches != last_window_switches_)
    redraw_areas_.forget();
  last_window_switches_ = switches;
  last_clear_ = clear;
  last_pixels_ = {width, height};
  std::vector<PixelArea> areas = redraw_areas_.compare(frame, changed_textures_);
  changed_textures_.clear();
  return areas;
}

void WindowHost::draw_areas(ImDrawData& frame, const std::vector<PixelArea>& areas, const std::array<float, 4>& clear,
                            int width, int height) {
  if (areas.empty()) return;
  // The back end's own rounding of the framebuffer, which its scissors use.
  const int fb_width = static_cast<int>(frame.DisplaySize.x * frame.FramebufferScale.x);
  const int fb_height = static_cast<int>(frame.DisplaySize.y * frame.FramebufferScale.y);
  glViewport(0, 0, width, height);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  for (const PixelArea& area : areas) {
    if (area == PixelArea{0, 0, width, height} || area == PixelArea{0, 0, fb_width, fb_height}) {
      glDisable(GL_SCISSOR_TEST);
      glClear(GL_COLOR_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(&frame);
      continue;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(area.x0, fb_height - area.y1, area.width(), area.height());
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    const std::vector<ImVec4> clips = clip_to_area(frame, area);
    // Lists wholly outside the area are not even handed to the GPU.
    std::vector<ImDrawList*> inside = lists_drawing(frame);
    ImDrawList** const all = frame.CmdLists;
    const int count = frame.CmdListsCount;
    frame.CmdLists = inside.data();
    frame.CmdListsCount = static_cast<int>(inside.size());
    if (!inside.empty()) {
      const TrianglesInsideClips culled(inside);
      ImGui_ImplOpenGL3_RenderDrawData(&frame);
    }
    frame.CmdLists = all;
    frame.CmdListsCount = count;
    restore_clip_rects(frame, clips);
  }
}

void WindowHost::show_frame(const std::vector<PixelArea>& areas, int width, int height) {
  if (keep_frame_pixels_ && width > 0 && height > 0) {
    platform::Screenshot shot;
    shot.width = static_cast<std::uint32_t>(width);
    shot.height = static_cast<std::uint32_t>(height);
    shot.rgba.resize(shot.width * shot.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, shot.rgba.data());
    const std::size_t row = shot.width * 4;
    for (std::size_t y = 0; y < shot.height / 2; ++y)
      std::swap_ranges(shot.rgba.begin() + y * row, shot.rgba.begin() + (y + 1) * row,
                       shot.rgba.begin() + (shot.height - 1 - y) * row);
    last_frame_ = std::move(shot);
  }
  // A frame that changed nothing leaves the window as it is.
  if (shows_parts_ && areas.empty() && !keep_frame_pixels_) return;
  SDL_GL_SwapWindow(window_);
}

void WindowHost::apply_command(const app::WindowCommand& command) {
  host_log()->debug("window command: {}", app::window_command_text(command));
  const float ppp = pixels_per_point_;
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, app::window_command::InnerSize>) {
          SDL_SetWindowSize(window_, static_cast<int>(std::lround(c.size.width * ppp)),
                            static_cast<int>(std::lround(c.size.height * ppp)));
        } else if constexpr (std::is_same_v<T, app::window_command::OuterPosition>) {
          const int index = std::max(0, SDL_GetWindowDisplayIndex(window_));
          SDL_Rect bounds{0, 0, 0, 0};
          SDL_GetDisplayBounds(index, &bounds);
          place_client_area(bounds.x + static_cast<int>(std::lround(c.position.x * ppp)),
                            bounds.y + static_cast<int>(std::lround(c.position.y * ppp)));
        } else if constexpr (std::is_same_v<T, app::window_command::Decorations>) {
          decorated_ = c.on;
          decorations_changed_ = true;
          SDL_SetWindowBordered(window_, c.on ? SDL_TRUE : SDL_FALSE);
        } else if constexpr (std::is_same_v<T, app::window_command::Resizable>) {
          SDL_SetWindowResizable(window_, c.on ? SDL_TRUE : SDL_FALSE);
        } else if constexpr (std::is_same_v<T, app::window_command::Level>) {
          SDL_SetWindowAlwaysOnTop(window_, c.level == app::WindowLevel::AlwaysOnTop ? SDL_TRUE : SDL_FALSE);
        } else if constexpr (std::is_same_v<T, app::window_command::Title>) {
          // The editor draws its own name line and asks for no title; the
          // window manager's frame and task list then show the program's name
          // rather than an unnamed window.
          SDL_SetWindowTitle(window_, c.text.empty() ? "Kestrova" : c.text.c_str());
        } else if constexpr (std::is_same_v<T, app::window_command::Focus>) {
          SDL_RaiseWindow(window_);
        } else if constexpr (std::is_same_v<T, app::window_command::StartDrag>) {
          // The hit test moves the compact bar from a press on its
          // background before the GUI sees the press.
        }
      },
      command);
  if (!std::holds_alternative<app::window_command::StartDrag>(command)) request_repaint();
}

void WindowHost::place_client_area(int x, int y) {
  // SDL places an X11 window by the frame extents it last read, which are
  // the old frame's right after the decorations changed: the window would
  // land off by the title bar. The window layer reads the frame the window
  // manager gives the window now.
  if (const std::optional<std::uint64_t> x11 = sdl_x11_window(window_)) {
    std::optional<bool> decorated;
    if (std::exchange(decorations_changed_, false)) decorated = decorated_;
    auto moved = platform::x11_move_window_client("", *x11, {double(x), double(y)}, decorated);
    if (moved) return;
    host_log()->debug("{}", moved.error().text());
  }
  SDL_SetWindowPosition(window_, x, y);
}

void WindowHost::send(app::WindowCommand command) { commands_.push_back(std::move(command)); }

void WindowHost::close_window() { close_window_ = true; }

void WindowHost::cancel_close() { close_cancelled_ = true; }

void WindowHost::request_repaint() { next_frame_ = Clock::now(); }

void WindowHost::request_repaint_after(std::chrono::milliseconds delay) {
  const auto at = Clock::now() + delay;
  if (!next_frame_ || at < *next_frame_) next_frame_ = at;
}

std::function<void()> WindowHost::repaint_handle() {
  return [wake = wake_] { wake->push(); };
}

double WindowHost::time_seconds() const { return frame_time_; }

std::string WindowHost::clipboard_text() {
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  SDL_free(text);
  return out;
}

void WindowHost::set_clipboard_text(std::string_view text) { SDL_SetClipboardText(std::string(text).c_str()); }

std::optional<app::NativeWindow> WindowHost::native_window() const {
  const std::optional<std::uint64_t> x11 = sdl_x11_window(window_);
  if (!x11) return std::nullopt;
  return app::NativeWindow{*x11};
}

ImTextureID WindowHost::load_texture(std::string_view name, const platform::Screenshot& image) {
  imgui_->make_current();
  Texture& texture = textures_[std::string(name)];
  if (texture.id == 0) glGenTextures(1, &texture.id);
  glBindTexture(GL_TEXTURE_2D, texture.id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), 0,
               GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  const auto loaded = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture.id));
  changed_textures_.push_back({loaded, std::nullopt});
  return loaded;
}

ImTextureID WindowHost::texture(std::string_view name) const {
  const auto it = textures_.find(std::string(name));
  return it == textures_.end() ? nullptr : reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(it->second.id));
}

}  // namespace kr::studio
