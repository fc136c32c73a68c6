#include "studio/editor/editor_top_bar.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/key_names.hpp"
#include "update/update_install.hpp"
#include "update/update_presentation.hpp"
#include "app/editor/chrome_rules.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/services/shell_open.hpp"
#include "studio/presets_menu.hpp"
#include "studio/shell_paint.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {
namespace {

constexpr float kGap = 6;
// The palette's text on accent fills.
constexpr std::size_t kTextOnAccent = 12;
constexpr const char* kPresetsPopup = "##presets-menu";

// Places the row's items from its right end leftwards, each centred on the
// row's middle: `next(width, height)` puts the cursor where an item of that
// size goes.
class RightToLeft {
 public:
  RightToLeft(float right, float middle) : x_(right), middle_(middle) {}
  void next(float width, float height) {
    x_ -= width;
    ImGui::SetCursorScreenPos({x_, middle_ - height / 2});
  }
  void gap(float points) { x_ -= points; }
  float x() const { return x_; }

 private:
  float x_;
  float middle_;
};

// The hand-drawn Export button, 36 × 32.
bool export_button() {
  const ImVec2 size{36, 32};
  const bool enabled = ui::detail::layout_enabled();
  const ui::Response r = ui::detail::sense_rect(ui::detail::id_of("##export"), size);
  if (r.hovered && enabled) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  std::size_t fill = ui::kSurface2;
  std::size_t icon = ui::kText;
  if (!enabled) {
    fill = ui::kSurface3;
    icon = ui::kMutedText;
  } else if (r.hovered && ImGui::IsItemActive()) {
    fill = ui::kAccentLight;
    icon = kTextOnAccent;
  } else if (r.hovered) {
    fill = ui::kAccent;
    icon = kTextOnAccent;
  }
  ImDrawList* painter = ImGui::GetWindowDrawList();
  painter->AddRectFilled(r.min, r.max, palette_u32(fill), 4);
  const ImVec2 centre{(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2};
  ui::paint_icon(painter, {centre.x - 8, centre.y - 8}, {centre.x + 8, centre.y + 8}, ui::IconKind::Export,
                 palette_u32(icon));
  if (enabled)
    ui::detail::attach_hover_text(r,
                                  platform::with_shortcut("Export", platform::Shortcut::Export));
  return enabled && r.clicked;
}

void update_badge(app::EditorState& editor, RightToLeft& row, const TopBarServices& services) {
  const update::UpdateState state = services.update_state ? services.update_state() : update::update_state_snapshot();
  const std::optional<update::UpdateBadge> badge = app::editor_update_badge(editor, state);
  if (!badge) return;
  row.next(ui::text_width(badge->label, 12) + 32, 22);
  const ui::Response r = ui::pill_button(badge->label);
  ui::detail::attach_hover_text(r, badge->hover);
  if (!r.clicked) return;
  if (badge->click == update::UpdateClick::OpenPage) {
    if (services.open_page) {
      services.open_page(badge->page);
    } else {
      app::open_with_shell(badge->page);
    }
  } else if (badge->click == update::UpdateClick::Install) {
    app::restart_for_update(editor, [&] {
      if (services.install_update) {
        services.install_update();
      } else {
        update::install_update_and_restart();
      }
    });
  }
}

// The notice at the row's left end, within the room from `left` to the
// row's next place: a notice longer than that is cut with an ellipsis and
// shows whole as its hover text; where no word fits it is left out.
void notice_line(const std::string& text, RightToLeft& row, float left) {
  const float room = row.x() - left;
  const float points = ImGui::GetFontSize();
  if (room < ui::text_width("\xE2\x80\xA6", points) * 4) return;
  const std::string shown = ui::cut_to_width(text, points, room);
  row.next(ui::text_width(shown, points), ImGui::GetTextLineHeight());
  ImGui::PushStyleColor(ImGuiCol_Text, palette_u32(ui::kMutedText));
  ImGui::TextUnformatted(shown.c_str());
  ImGui::PopStyleColor();
  if (shown != text && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text.c_str());
}

}  // namespace

const std::string& shortcuts_help() {
  using platform::Shortcut;
  using platform::shortcut_name;
  static const std::string text = [] {
    std::string help = "Shortcuts: Space play \u00B7 S split \u00B7 R record voice-over \u00B7 T title \u00B7 I image or "
                       "video \u00B7 M mask";
    const auto item = [&help](std::string_view keys, std::string_view what) {
      help.append(" \u00B7 ").append(keys).append(" ").append(what);
    };
    item(shortcut_name(Shortcut::LayerUpDown), "audio layer");
    item(shortcut_name(Shortcut::Delete), "delete");
    item(shortcut_name(Shortcut::Undo), "undo");
    item(shortcut_name(Shortcut::Save), "save");
    item(shortcut_name(Shortcut::ExportDialog), "export");
    item("[ ]", "jump cuts");
    item(shortcut_name(Shortcut::SidebarSections), "sidebar");
    item(shortcut_name(Shortcut::Agent), "agent");
    item(shortcut_name(Shortcut::ToggleSidebar), "toggle sidebar");
    return help;
  }();
  return text;
}

void editor_top_bar(app::EditorState& editor, float row_height, const TopBarServices& services, float left_limit) {
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float right = ImGui::GetWindowContentRegionMax().x + ImGui::GetWindowPos().x;
  RightToLeft row(right, start.y + row_height / 2);
  const ImU32 text = palette_u32(ui::kText);

  row.next(18 + 12, 18 + 8);
  const std::string sidebar_hover =
      platform::with_shortcut(editor.sidebar_open ? "Hide sidebar" : "Show sidebar", platform::Shortcut::ToggleSidebar);
  if (ui::icon_button(ui::IconKind::Sidebar, 18, sidebar_hover, text).clicked)
    editor.sidebar_open = !editor.sidebar_open;
  row.gap(kGap);

  row.next(36, 32);
  if (export_button()) editor.export_panel.open = true;
  row.gap(kGap);

  row.next(ui::text_width("Presets", 14) + 46 + 18, 32);
  const ui::Response presets = ui::icon_label_button(ui::IconKind::Sparkle, "Presets", true);
  if (presets.clicked) ImGui::OpenPopup(kPresetsPopup);
  ImGui::SetNextWindowPos({presets.min.x, presets.max.y + 4});
  if (ImGui::BeginPopup(kPresetsPopup)) {
    presets_menu(editor);
    ImGui::EndPopup();
  }
  row.gap(kGap);

  row.next(18 + 12, 18 + 8);
  if (ui::icon_button(ui::IconKind::Redo, 18, platform::with_shortcut("Redo", platform::Shortcut::Redo), text).clicked)
    app::editor_redo(editor);
  row.next(18 + 12, 18 + 8);
  if (ui::icon_button(ui::IconKind::Undo, 18, platform::with_shortcut("Undo", platform::Shortcut::Undo), text).clicked) app::editor_undo(editor);

  update_badge(editor, row, services);
  row.gap(kGap);

  row.next(16 + 12, 16 + 8);
  ui::icon_button(ui::IconKind::Shortcuts, 16, shortcuts_help(), text);

  // Why the project is not saved, in the error colour and wrapped onto more
  // lines when one is too wide for the room; else a notice showing, cut to
  // the room with its whole text on hover. Both stay left of the icons and
  // never over the project's name.
  row.gap(kGap);
  const float room = row.x() - left_limit;
  if (editor.save_problem && room > 40) {
    const std::string& line = *editor.save_problem;
    const ImVec2 size = ImGui::CalcTextSize(line.c_str(), nullptr, false, room);
    row.next(std::min(size.x, room), size.y);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + room);
    ImGui::PushStyleColor(ImGuiCol_Text, palette_u32(ui::kError));
    ImGui::TextUnformatted(line.c_str());
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
  } else if (!editor.save_problem && editor.notice && app::notice_showing(*editor.notice, app::EditorClock::now())) {
    notice_line(editor.notice->text, row, left_limit);
  }
  ImGui::SetCursorScreenPos({start.x, start.y + row_height});
}

}  // namespace kr::studio
