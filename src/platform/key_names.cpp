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
    {Shortcut::Undo, "Ctrl+Z", "Ctrl+Z", "⌘Z"},
    {Shortcut::Redo, "Ctrl+Shift+Z", "Ctrl+Shift+Z", "⇧⌘Z"},
    {Shortcut::Save, "Ctrl+S", "Ctrl+S", "⌘S"},
    {Shortcut::Export, "Ctrl+E", "Ctrl+E", "⌘E"},
    {Shortcut::ExportDialog, "Ctrl+Shift+E", "Ctrl+Shift+E", "⇧⌘E"},
    {Shortcut::Agent, "Ctrl+L", "Ctrl+L", "⌘L"},
    {Shortcut::ToggleSidebar, "Ctrl+\\", "Ctrl+\\", "⌘\\"},
    {Shortcut::SidebarSections, "Ctrl+1…Ctrl+0", "Ctrl+1…Ctrl+0", "⌘1…⌘0"},
    {Shortcut::Delete, "Backspace", "Backspace", "⌫"},
    {Shortcut::LayerUp, "Alt+↑", "Alt+↑", "⌥↑"},
    {Shortcut::LayerDown, "Alt+↓", "Alt+↓", "⌥↓"},
    {Shortcut::LayerUpDown, "Alt+↑/↓", "Alt+↑/↓", "⌥↑↓"},
    {Shortcut::NewLine, "Shift+Enter", "Shift+Enter", "⇧Return"},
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
