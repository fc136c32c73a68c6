#pragma once
// The column of sidebar tabs: twelve tool buttons, the agent's first, each
// naming its section in its hover text. GUI thread only.

#include <array>
#include <string_view>

#include "app/editor/editor_state.hpp"
#include "ui/icons.hpp"

namespace kr::studio {

struct SidebarTab {
  app::SidebarSection section;
  std::string_view label;
  ui::IconKind icon;
};

// The tabs from top to bottom.
inline constexpr std::array<SidebarTab, 12> kSidebarTabs = {{
    {app::SidebarSection::Agent, "Agent (\xE2\x8C\x98L)", ui::IconKind::Agent},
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

// Draws the strip at the cursor (8 points of space, then the buttons 6
// points apart); a clicked tab becomes `section` at once, so the buttons
// after it in the same frame already compare against it.
void sidebar_tab_strip(app::SidebarSection& section);

}  // namespace kr::studio
