#pragma once
// The column of sidebar tabs: twelve tool buttons, the agent's first, each
// naming its section in its hover text. GUI thread only.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key_names.hpp"
#include "app/editor/editor_state.hpp"
#include "ui/icons.hpp"

namespace kr::studio {

struct SidebarTab {
  app::SidebarSection section;
  std::string_view label;
  ui::IconKind icon;
  // The shortcut that opens the tab, named after the label in its hover text.
  std::optional<platform::Shortcut> shortcut = std::nullopt;
};

// The tabs from top to bottom.
inline constexpr std::array<SidebarTab, 12> kSidebarTabs = {{
    {app::SidebarSection::Agent, "Agent", ui::IconKind::Agent, platform::Shortcut::Agent},
    {app::SidebarSection::General, "General", ui::IconKind::General},
    {app::SidebarSection::Cursor, "Cursor", ui::IconKind::Cursor},
    {app::SidebarSection::CameraLayout, "Camera Layout", ui::IconKind::CameraLayout},
    {app::SidebarSection::CameraStyle, "Camera Style", ui::IconKind::CameraStyle},
    {app::SidebarSection::Captions, "Captions", ui::IconKind::Captions},
    {app::SidebarSection::Audio, "Audio", ui::IconKind::Speaker},
    {app::SidebarSection::Narration, "Narration", ui::IconKind::Narration},
    {app::SidebarSection::Shortcuts, "Keyboard Shortcuts", ui::IconKind::Keyboard},
    {app::SidebarSection::Animations, "Animations", ui::IconKind::Animations},
    {app::SidebarSection::Device, "Device frame", ui::IconKind::DeviceFrame},
    {app::SidebarSection::Chapters, "Chapters", ui::IconKind::Chapters},
}};

// The tab's hover text: its label, and its shortcut in brackets when it has
// one ("Agent (Ctrl+L)").
std::string sidebar_tab_hover(const SidebarTab& tab);

// Draws the strip at the cursor (8 points of space, then the buttons 6
// points apart); a clicked tab becomes `section` at once, so the buttons
// after it in the same frame already compare against it. Each tab's hover
// text shows left of the strip, where it never covers the panel's first
// controls, and only while the pointer is on the tab.
void sidebar_tab_strip(app::SidebarSection& section);

}  // namespace kr::studio
