#pragma once
// The handle of the GUI that background jobs hold: asks the GUI to draw
// another frame soon, so that a result sent on a channel is seen. May be
// empty (no GUI, as in tests); callable from any thread.

#include <functional>

namespace kr::core {

using RepaintRequest = std::function<void()>;

inline void request_repaint(const RepaintRequest& repaint) {
  if (repaint) repaint();
}

}  // namespace kr::core
