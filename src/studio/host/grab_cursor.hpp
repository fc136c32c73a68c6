#pragma once
// The grab cursor on SDL: the theme's "grab" and "grabbing" pictures as
// colour cursors (the pointing hand where the theme has none), shown after a
// frame that asked for one (ui/widget_host.hpp).

#include "ui/widget_host.hpp"

struct SDL_Cursor;

namespace kr::studio {

class GrabCursor {
 public:
  GrabCursor() = default;
  // Frees the cursors it made; SDL's video must still be up.
  ~GrabCursor();
  GrabCursor(const GrabCursor&) = delete;
  GrabCursor& operator=(const GrabCursor&) = delete;

  // Shows `cursor` now and keeps the toolkit from changing it; with None,
  // hands the pointer back to the toolkit from its next frame. Makes each
  // cursor the first time it shows. Call after the frame, in the toolkit's
  // context.
  void show(ui::GrabCursor cursor);

 private:
  SDL_Cursor* cursors_[2] = {nullptr, nullptr};  // open, closed
  bool shown_ = false;
};

}  // namespace kr::studio
