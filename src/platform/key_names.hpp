#pragma once
// The names under which the program shows its keyboard shortcuts: one table
// of every shortcut a label, hover text, help line, notice or agent text
// names, with the names the keys carry on each platform's keyboards. This
// build runs on Linux, whose keyboards say Ctrl, Alt, Shift and Backspace;
// the Windows and macOS columns stay for what the program says of those
// platforms. Every text that names a shortcut takes it from here.

#include <string>
#include <string_view>

namespace kr::platform {

enum class Keyboard { Linux, Windows, Mac };

// The keyboard of the system this build runs on.
inline constexpr Keyboard kThisKeyboard = Keyboard::Linux;

enum class Shortcut {
  Undo,            // Ctrl+Z
  Redo,            // Ctrl+Shift+Z
  Save,            // Ctrl+S
  Export,          // Ctrl+E
  ExportDialog,    // Ctrl+Shift+E
  Agent,           // Ctrl+L
  ToggleSidebar,   // Ctrl+\ (a backslash)
  SidebarSections, // Ctrl+1…Ctrl+0
  Delete,          // Backspace
  LayerUp,         // Alt+↑
  LayerDown,       // Alt+↓
  LayerUpDown,     // Alt+↑/↓
  NewLine,         // Shift+Enter
};

// The shortcut as `keyboard` names it: "Ctrl+Shift+Z" on Linux and Windows,
// "⇧⌘Z" on a Mac. Never empty.
std::string_view shortcut_name(Shortcut shortcut, Keyboard keyboard = kThisKeyboard);

// "<label> (<shortcut name>)", the form of a hover text that names its
// control's shortcut: "Undo (Ctrl+Z)".
std::string with_shortcut(std::string_view label, Shortcut shortcut, Keyboard keyboard = kThisKeyboard);

}  // namespace kr::platform
