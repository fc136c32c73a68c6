#pragma once
// What the widgets need of the window that hosts them: the palette colours
// they read on every call, fonts at the sizes they draw text in, a way to ask
// for a repaint after a delay, and textures made from RGBA pictures. The host
// fills these once at start-up; tests and the gallery fill them too. All of
// it is for the GUI thread.

#include <cstdint>
#include <functional>
#include <string_view>

#include <imgui.h>

namespace kr::ui {

// The palette entries the widgets draw with, copied from the current palette
// of the process theme.
struct WidgetColours {
  ImU32 window_background;  // entry 0
  ImU32 surface1;           // entry 1
  ImU32 surface2;           // entry 2
  ImU32 surface3;           // entry 3
  ImU32 surface4;           // entry 4
  ImU32 text;               // entry 5
  ImU32 muted_text;         // entry 6
  ImU32 faint_text;         // entry 7
  ImU32 accent;             // entry 8
  ImU32 accent_lighter;     // entry 9
};

// The colours in force, copied from `current_palette()` on every call (the
// palette's lock is held only for the copy).
WidgetColours widget_colours();

inline constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);
inline constexpr ImU32 kBlack = IM_COL32(0, 0, 0, 255);

// Fonts: the host registers the fonts it built, each with its face (their
// `FontSize` is in points); `ScopedFontSize` then draws text at a size with
// the registered font of the face nearest to it, scaled to the exact size, or
// with the proportional fonts (else the current font) when the face has none.
// Registering a font twice has no further effect; `clear_widget_fonts`
// forgets them all (a font atlas rebuilt).
enum class TextFace {
  Proportional,
  Bold,       // section titles and headings
  Monospace,  // figures that must not move as they change (a running time)
};
void register_widget_font(ImFont* font, TextFace face = TextFace::Proportional);
void clear_widget_fonts();
// How a menu row that holds the current choice is drawn inside a menu look
// (`apply_menu_style`): filled and outlined 1 point inside its edge. Set by
// the menu look for its scope, innermost last; none outside one.
struct MenuSelectionLook {
  ImU32 fill = 0;
  ImU32 outline = 0;
};
void push_menu_selection_look(MenuSelectionLook look);
void pop_menu_selection_look();
const MenuSelectionLook* menu_selection_look();

// Makes text drawn by the toolkit inside its scope `points` high, in `face`
// (the bold one when `bold`). Nests.
class ScopedFontSize {
 public:
  ScopedFontSize(float points, TextFace face);
  explicit ScopedFontSize(float points, bool bold = false)
      : ScopedFontSize(points, bold ? TextFace::Bold : TextFace::Proportional) {}
  ~ScopedFontSize();
  ScopedFontSize(const ScopedFontSize&) = delete;
  ScopedFontSize& operator=(const ScopedFontSize&) = delete;

 private:
  ImFont* font_;
  float scale_;
};

// The font and size to draw a text of `points` with directly on a draw list.
struct FontAtSize {
  ImFont* font;
  float size;
};
FontAtSize font_at_size(float points, TextFace face = TextFace::Proportional);

// The size `text` takes drawn at `points` as the toolkit lays it out (line
// breaks kept; wrapped at `wrap_width` when it is above 0), and its width.
ImVec2 text_size(std::string_view text, float points, float wrap_width = 0);
float text_width(std::string_view text, float points);

// Repaint requests: without a hook the request is dropped (a test steps its
// frames itself).
void set_repaint_hook(std::function<void(double seconds)> hook);
void request_repaint_after(double seconds);

// For a window that fits itself to what it holds: the toolkit takes the
// new size from this frame's contents in the next frame, so a program that
// draws only on input would show it cut off until the pointer moves. Called
// before the window ends, it asks for the frames that the fit still needs.
void repaint_until_fitted();

// Waking the GUI thread from another thread (a background loader finished):
// unlike the repaint hook, the wake hook must be safe to call from any thread
// and is called without waiting for the GUI. Setting and calling it may
// happen on different threads; without a hook a wake is dropped.
void set_wake_hook(std::function<void()> hook);
void wake_gui_thread();

// The grab cursor: a frame that shows an area the user can grab and drag
// asks for it (the open hand over it, the closed hand while it is dragged);
// the window host takes the request after the frame and shows the theme's
// "grab" or "grabbing" cursor, or the pointing hand where the theme has
// none. Without a request the toolkit's own cursor shows.
enum class GrabCursor { None, Grab, Grabbing };
// Asks for `cursor` in this frame; the later of two requests holds.
void request_grab_cursor(GrabCursor cursor);
// The request of the frame just drawn, cleared for the next.
GrabCursor take_grab_cursor_request();

// A rectangle of a texture's texels, rows from the top.
struct TextureArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const TextureArea&, const TextureArea&) = default;
};

// Textures made from RGBA pictures (8 bits a channel, not premultiplied).
class TextureStore {
 public:
  virtual ~TextureStore() = default;
  // Gives the texture's id, or null when it could not be made.
  virtual ImTextureID upload(const std::uint8_t* rgba, int width, int height) = 0;
  // Refills `texture` (made by `upload`) with a picture of `width` x
  // `height`, in place when the size is unchanged, so that a picture that
  // changes every frame (the editor's preview) keeps one texture. False when
  // `texture` is null or the picture is empty.
  virtual bool update(ImTextureID texture, const std::uint8_t* rgba, int width, int height) = 0;
  // Refills only `area` of `texture` from `rgba`, the whole picture of
  // `width` x `height`, whose other pixels the texture holds already: the
  // window then draws anew only where that part lands. A store that cannot
  // refills it all.
  virtual bool update_area(ImTextureID texture, const std::uint8_t* rgba, int width, int height, TextureArea area) {
    (void)area;
    return update(texture, rgba, width, height);
  }
  virtual void release(ImTextureID texture) = 0;
};
// Without a store the widgets that need textures draw nothing.
void set_texture_store(TextureStore* store);
TextureStore* texture_store();

}  // namespace kr::ui
