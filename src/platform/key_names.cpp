#include "platform/key_names.hpp"

#include <array>

namespace kr::platform {
namespace {

struct ShortcutNames {
  Shortcut shortcut;
  std::string_view linux_name;
  std::string_view windows_name;
  std::string_view mac_name;
};

// In the order of `Shortcut`.
constexpr std::array<ShortcutNames, 13> kShortcutNames{{
    {Shortcut::Undo, "Ctrl+Z", "Ctrl+Z", "\u2318Z"},
    {Shortcut::Redo, "Ctrl+Shift+Z", "Ctrl+Shift+Z", "\u21E7\u2318Z"},
    {Shortcut::Save, "Ctrl+S", "Ctrl+S", "\u2318S"},
    {Shortcut::Export, "Ctrl+E", "Ctrl+E", "\u2318E"},
    {Shortcut::ExportDialog, "Ctrl+Shift+E", "Ctrl+Shift+E", "\u21E7\u2318E"},
    {Shortcut::Agent, "Ctrl+L", "Ctrl+L", "\u2318L"},
    {Shortcut::ToggleSidebar, "Ctrl+\\", "Ctrl+\\", "\u2318\\"},
    {Shortcut::SidebarSections, "Ctrl+1\u2026Ctrl+0", "Ctrl+1\u2026Ctrl+0", "\u23181\u2026\u23180"},
    {Shortcut::Delete, "Backspace", "Backspace", "\u232B"},
    {Shortcut::LayerUp, "Alt+\u2191", "Alt+\u2191", "\u2325\u2191"},
    {Shortcut::LayerDown, "Alt+\u2193", "Alt+\u2193", "\u2325\u2193"},
    {Shortcut::LayerUpDown, "Alt+\u2191/\u2193", "Alt+\u2191/\u2193", "\u2325\u2191\u2193"},
    {Shortcut::NewLine, "Shift+Enter", "Shift+Enter", "\u21E7\u21A9"},
}};

constexpr bool table_in_order() {
  for (std::size_t i = 0; i < kShortcutNames.size(); ++i) {
    if (static_cast<std::size_t>(kShortcutNames[i].shortcut) != i) return false;
  }
  return true;
}
static_assert(table_in_order());

}  // namespace

std::string_view shortcut_name(Shortcut shortcut, Keyboard keyboard) {
  const auto index = static_cast<std::size_t>(shortcut);
  const ShortcutNames& row = kShortcutNames[index < kShortcutNames.size() ? index : 0];
  switch (keyboard) {
    case Keyboard::Windows: return row.windows_name;
    case Keyboard::Mac: return row.mac_name;
    case Keyboard::Linux: break;
  }
  return row.linux_name;
}

std::string with_shortcut(std::string_view label, Shortcut shortcut, Keyboard keyboard) {
  std::string text(label);
  text.append(" (").append(shortcut_name(shortcut, keyboard)).append(")");
  return text;
}

}  // namespace kr::platform
