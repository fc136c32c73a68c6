#include "studio/editor/canvas_tool_bar.hpp"

#include <string>

#include <imgui.h>

#include "app/editor/canvas_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {
namespace {

constexpr float kButton = 40;
constexpr float kGap = 8;
constexpr float kInsetX = 8;
constexpr float kInsetY = 10;
constexpr const char* kTextMenu = "##text-tool-menu";
constexpr const char* kMoreMenu = "##more-tools-menu";

ui::IconKind icon_of(std::uint8_t number) { return static_cast<ui::IconKind>(number); }

bool clicked(const ui::Response& response) { return response.clicked; }

// One menu row: the entry's icon and label with its description line under
// the label.
bool entry_row(const app::EditorState& editor, app::InsertEntry entry) {
  const app::InsertEntryLook look = app::insert_entry_look(entry, editor.voice_over_take.has_value());
  ImGui::PushID(static_cast<int>(entry));
  const ui::Response row = ui::icon_label_button(icon_of(look.icon), look.label, look.hover, false);
  ImGui::PopID();
  return clicked(row);
}

// Opens `popup` under `button` and runs `body` while it is open.
template <class Body>
void menu_under(const char* popup, const ui::Response& button, bool open, Body&& body) {
  if (open) ImGui::OpenPopup(popup);
  ImGui::SetNextWindowPos({button.max.x + 4, button.min.y});
  if (ImGui::BeginPopup(popup)) {
    body();
    ImGui::EndPopup();
  }
}

// The button of one tool slot; sets `chosen` when it chooses an entry.
ui::Response slot_button(app::EditorState& editor, const app::ToolSlot& slot, std::size_t more_from,
                         std::optional<app::InsertEntry>& chosen) {
  if (!slot.group) {
    const ui::Response more = ui::tool_button(ui::IconKind::ChevronDown, false, "More tools");
    menu_under(kMoreMenu, more, clicked(more), [&] {
      if (auto entry = insert_menu_entries(editor, more_from)) {
        chosen = entry;
        ImGui::CloseCurrentPopup();
      }
    });
    return more;
  }
  const app::InsertGroup& group = app::INSERT_GROUPS[*slot.group];
  if (group.count > 1) {
    const ui::Response text = ui::tool_button(ui::IconKind::Text, false, "Text (T)");
    menu_under(kTextMenu, text, clicked(text), [&] {
      if (auto entry = text_insert_menu_entries(editor)) {
        chosen = entry;
        ImGui::CloseCurrentPopup();
      }
    });
    return text;
  }
  const app::InsertEntry entry = group.entries[0];
  const bool voice_over = entry == app::InsertEntry::VoiceOver;
  const app::InsertEntryLook look = app::insert_entry_look(entry, editor.voice_over_take.has_value());
  const ui::Response button =
      ui::tool_button(icon_of(look.icon), voice_over && app::voice_over_tool_active(editor), look.hover);
  if (clicked(button)) chosen = entry;
  return button;
}

}  // namespace

std::optional<app::InsertEntry> insert_menu_entries(const app::EditorState& editor, std::size_t group_position) {
  std::optional<app::InsertEntry> chosen;
  for (const app::InsertEntry entry : app::insert_menu_list(group_position)) {
    if (entry_row(editor, entry)) chosen = entry;
  }
  return chosen;
}

std::optional<app::InsertEntry> text_insert_menu_entries(const app::EditorState& editor) {
  std::optional<app::InsertEntry> chosen;
  for (const app::InsertEntry entry : app::kTextInsertEntries) {
    if (entry_row(editor, entry)) chosen = entry;
  }
  return chosen;
}

void canvas_tool_bar(app::EditorState& editor, const app::PointRect& area, platform::Dialogs& dialogs) {
  const app::ToolBarLayout layout = app::canvas_tool_bar_layout(area);
  if (layout.slots.empty()) return;
  const ui::WidgetColours colours = ui::widget_colours();
  const app::PointRect& strip = layout.strip;
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const ImVec2 min{strip.x, strip.y};
  const ImVec2 max{strip.x + strip.width, strip.y + strip.height};
  painter->AddRectFilled(min, max, colours.surface1, 14);
  painter->AddRect({min.x + 0.5f, min.y + 0.5f}, {max.x - 0.5f, max.y - 0.5f}, colours.surface4, 14, 0, 1);

  std::optional<app::InsertEntry> chosen;
  ImGui::PushID("canvas-tool-bar");
  float y = strip.y + kInsetY;
  for (const app::ToolSlot& slot : layout.slots) {
    ImGui::SetCursorScreenPos({strip.x + kInsetX, y});
    const ui::Response button = slot_button(editor, slot, layout.more_from, chosen);
    if (slot.separator_after) {
      const float line = button.max.y + kGap / 2;
      painter->AddLine({button.min.x + 8, line}, {button.max.x - 8, line}, colours.surface4, 1);
    }
    y += kButton + kGap;
  }
  ImGui::PopID();
  if (chosen) app::run_insert_command(editor, *chosen, dialogs);
}

}  // namespace kr::studio
