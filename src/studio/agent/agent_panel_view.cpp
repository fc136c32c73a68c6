#include "studio/agent/agent_panel_view.hpp"

#include <algorithm>

#include <imgui_internal.h>

#include "platform/key_names.hpp"
#include "app/agent/agent_run.hpp"
#include "app/sidebar/chapter_rules.hpp"
#include "app/layers/item_inspector_rules.hpp"
#include "ui/floating_scroll.hpp"
#include "ui/shaped_text.hpp"
#include "ui/text_edit.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets_form.hpp"
#include "studio/sidebar/sidebar_host.hpp"

namespace kr::studio {
namespace {

constexpr const char* kPromptField = "##agent_prompt";
constexpr float kPromptMaxHeight = 180;
// Points at the inspector's right end kept free of its contents: the
// floating scroll bar's room, and as much again as the rows had beside the
// toolkit's bar, so that they keep their width and places.
constexpr float kInspectorBarGap = 14;
static_assert(kInspectorBarGap >= ui::kFloatingBarRoom);

// `points` of vertical space on top of the item spacing.
void add_space(float points) { ImGui::Dummy({0, std::max(points - ImGui::GetStyle().ItemSpacing.y, 0.0f)}); }

// Moves the current window's right edge for wrapping and for the width
// available to `right` (screen x) for a scope.
class NarrowerRow {
 public:
  explicit NarrowerRow(float right) : window_(ImGui::GetCurrentWindow()) {
    content_ = window_->ContentRegionRect.Max.x;
    work_ = window_->WorkRect.Max.x;
    window_->ContentRegionRect.Max.x = right;
    window_->WorkRect.Max.x = right;
  }
  ~NarrowerRow() {
    window_->ContentRegionRect.Max.x = content_;
    window_->WorkRect.Max.x = work_;
  }
  NarrowerRow(const NarrowerRow&) = delete;
  NarrowerRow& operator=(const NarrowerRow&) = delete;

 private:
  ImGuiWindow* window_;
  float content_ = 0;
  float work_ = 0;
};

// A request as a bubble across the conversation's width.
void user_bubble(std::string_view text, const AgentColours& colours) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float right = top.x + ImGui::GetContentRegionAvail().x;
  list->ChannelsSplit(2);
  list->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos({top.x + 10, top.y + 7});
  {
    const NarrowerRow inside(right - 10);
    ImGui::BeginGroup();
    ui::shaped_text_texture(text, colours.text);
    ImGui::EndGroup();
  }
  const float bottom = ImGui::GetItemRectMax().y + 7;
  list->ChannelsSetCurrent(0);
  list->AddRectFilled(top, {right, bottom}, colours.control_fill, 4);
  list->ChannelsMerge();
  ImGui::SetCursorScreenPos(top);
  ImGui::Dummy({right - top.x, bottom - top.y});
}

// An example request as a wrapped 13-point button; true when clicked.
bool example_button(std::string_view text, const AgentColours& colours) {
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  const float width = ImGui::GetContentRegionAvail().x;
  const float wrap = std::max(width - 2 * padding.x, 20.0f);
  const ImVec2 size = ui::text_size(text, 13, wrap);
  const ui::Response r = ui::detail::sense_rect(ui::detail::id_of(text), {width, size.y + 2 * padding.y});
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(r.min, r.max, r.hovered ? colours.control_fill : colours.hover_fill, 4);
  const ui::FontAtSize font = ui::font_at_size(13);
  list->AddText(font.font, font.size, {r.min.x + padding.x, r.min.y + padding.y}, r.hovered ? colours.text : colours.text_muted,
                text.data(), text.data() + text.size(), wrap);
  if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return r.clicked;
}

void chat_entry(const app::ChatEntry& entry, const AgentColours& colours) {
  using Kind = app::ChatEntry::Kind;
  switch (entry.kind) {
    case Kind::User:
      user_bubble(entry.text, colours);
      break;
    case Kind::Assistant:
      ui::shaped_text_texture(entry.text, colours.text);
      break;
    case Kind::ToolLine:
      tool_line_row(entry.text, entry.is_error);
      break;
    case Kind::Error:
      agent_label(entry.text, 13, colours.error, true);
      break;
    case Kind::Note:
      agent_label(entry.text, 13, colours.text_muted, true);
      break;
  }
}

// Takes every press of Enter without modifiers out of this frame's input;
// true when there was one.
bool take_plain_enter() {
  ImGuiIO& io = ImGui::GetIO();
  if (io.KeyShift || io.KeyCtrl || io.KeyAlt || io.KeySuper) return false;
  bool taken = false;
  for (const ImGuiKey key : {ImGuiKey_Enter, ImGuiKey_KeyPadEnter}) {
    const int index = io.KeyMap[key];
    if (index < 0 || !ImGui::IsKeyPressed(index, false)) continue;
    io.KeysDown[index] = false;
    io.KeysDownDuration[index] = -1.0f;
    taken = true;
  }
  return taken;
}

}  // namespace

const std::string& agent_introduction() {
  static const std::string text =
      std::string("Ask for an edit in your own words. The agent reads the timeline and the transcript, makes the "
                  "change, and you see it on the timeline as it works. ")
          .append(platform::shortcut_name(platform::Shortcut::Undo))
          .append(" undoes a whole answer.");
  return text;
}

void show_agent_header(app::AgentPanel& panel, const AgentColours& colours) {
  const float row_height = 28;
  const ImVec2 start = ImGui::GetCursorPos();
  ImGui::SetCursorPosY(start.y + (row_height - 20) * 0.5f);
  ImGui::Dummy({20, 20});
  ui::paint_icon(ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ui::IconKind::Agent,
                 colours.text);
  ImGui::SameLine();
  {
    const ui::ScopedFontSize size(16);
    ImGui::SetCursorPosY(start.y + (row_height - ImGui::GetFontSize()) * 0.5f);
    agent_label("Agent", 16, colours.text);
  }
  // "Clear chat" at the right end of the row.
  ImGui::SameLine();
  const float button = 16 + 12;
  ImGui::SetCursorPos({start.x + ImGui::GetContentRegionAvail().x + ImGui::GetCursorPosX() - start.x - button,
                       start.y + (row_height - 24) * 0.5f});
  show_agent_header_actions(panel);
  ImGui::SetCursorPos({start.x, start.y + row_height});
  ImGui::Dummy({0, 0});
}

void show_agent_conversation(const app::AgentPanel& panel, const AgentColours& colours, std::string& chosen) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 8});
  if (panel.chat.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, colours.text_muted);
    ui::hint_text(agent_introduction());
    ImGui::PopStyleColor();
    add_space(4);
    for (const std::string_view example : kAgentExamples) {
      if (example_button(example, colours)) chosen = std::string(example);
    }
  } else {
    for (std::size_t i = 0; i < panel.chat.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      chat_entry(panel.chat[i], colours);
      ImGui::PopID();
    }
  }
  if (panel.run) working_indicator(*panel.run, colours.text_faint);
  ImGui::PopStyleVar();
}

void show_prompt_field(std::string& prompt, bool& focus_prompt, ImU32 text_colour, ImU32 hint_colour,
                       std::string_view hint, bool& send_requested) {
  const ImGuiID id = ImGui::GetID(kPromptField);
  if (ImGui::GetActiveID() == id && take_plain_enter()) send_requested = true;

  const ui::ScopedFontSize size(14);
  const float line = ImGui::GetTextLineHeight();
  const auto lines = static_cast<float>(std::count(prompt.begin(), prompt.end(), '\n') + 1);
  const float height = std::max(lines, 2.0f) * line + 2;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::PushStyleColor(ImGuiCol_Text, text_colour);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
  ui::input_text_multiline(kPromptField, prompt, {ImGui::GetContentRegionAvail().x, height},
                           ImGuiInputTextFlags_NoHorizontalScroll);
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(2);
  if (prompt.empty()) {
    ImGui::GetWindowDrawList()->AddText(at, hint_colour, hint.data(), hint.data() + hint.size());
  }
  if (focus_prompt) {
    ImGui::SetKeyboardFocusHere(-1);
    focus_prompt = false;
  }
}

void show_agent_composer(app::AgentPanel& panel, std::string_view hint, const AgentColours& colours,
                         bool& send_requested) {
  const float width = ImGui::GetContentRegionAvail().x;
  const ui::ScopedFontSize size(14);
  const auto lines = static_cast<float>(std::count(panel.prompt.begin(), panel.prompt.end(), '\n') + 1);
  const float field = std::max(lines, 2.0f) * ImGui::GetTextLineHeight() + 2;
  ImGui::BeginChild("##agent_prompt_area", {width, std::min(field, kPromptMaxHeight)}, false,
                    ImGuiWindowFlags_NoBackground);
  show_prompt_field(panel.prompt, panel.focus_prompt, colours.text, colours.text_faint, hint, send_requested);
  ImGui::EndChild();
  add_space(8);
  show_agent_model_menu(panel, send_requested);
}

namespace {

// The inspector's contents end `gap` points left of its right edge, where
// the floating scroll bar is drawn over them: a full-width row (a slider
// without a reset) would run under it.
void keep_clear_of_scroll_bar(float gap) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window->WorkRect.Max.x -= gap;
  window->ContentRegionRect.Max.x -= gap;
}

}  // namespace

void show_agent_panel(app::EditorState& editor, app::SidebarSection tab) {
  // The agent's tab draws no sidebar: a chapter or layer title edit ends with
  // its tab.
  if (tab == app::SidebarSection::Agent) {
    app::commit_chapter_title_edit(editor);
    app::commit_layer_text_edit(editor);
  }
  if (tab != app::SidebarSection::Agent) {
    ui::begin_floating_scroll(ImGui::GetID("##sidebar_inspector"), ImGui::GetContentRegionAvail());
    keep_clear_of_scroll_bar(kInspectorBarGap);
    sidebar_host(editor, tab);
    ui::end_floating_scroll();
    return;
  }
  app::AgentPanel& panel = editor.agent_panel;
  const AgentColours colours = agent_colours();
  const auto repaint = [] { ui::wake_gui_thread(); };

  add_space(8);
  show_agent_header(panel, colours);

  const float available = ImGui::GetContentRegionAvail().y;
  const float reserve = panel.composer_height > 0 ? panel.composer_height + 8 : kFirstComposerReserve;
  const float height = std::max(available - reserve, kMinimumConversationHeight);
  std::string chosen;
  ui::begin_floating_scroll("##agent_conversation", {ImGui::GetContentRegionAvail().x, height},
                            ImGuiWindowFlags_NoBackground);
  const bool at_end = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
  show_agent_conversation(panel, colours, chosen);
  if (at_end) ImGui::SetScrollHereY(1.0f);
  ui::end_floating_scroll();
  if (!chosen.empty()) app::start_agent_request(editor, repaint, chosen);

  add_space(8);
  const float composer_top = ImGui::GetCursorScreenPos().y;

  bool send_requested = false;
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->ChannelsSplit(2);
  list->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos({top_left.x + 12, top_left.y + 10});
  ImGui::BeginGroup();
  {
    const NarrowerRow inside(top_left.x + width - 8);
    show_agent_composer(panel, panel.run ? kPromptHintRunning : kPromptHintIdle, colours, send_requested);
  }
  ImGui::EndGroup();
  const float bottom = ImGui::GetItemRectMax().y + 8;
  list->ChannelsSetCurrent(0);
  list->AddRectFilled(top_left, {top_left.x + width, bottom}, colours.hover_fill, 7);
  list->AddRect(top_left, {top_left.x + width, bottom}, colours.text_faint, 7, 0, 1);
  list->ChannelsMerge();
  ImGui::SetCursorScreenPos(top_left);
  ImGui::Dummy({width, bottom - top_left.y});

  panel.composer_height = ImGui::GetCursorScreenPos().y - composer_top;
  if (send_requested) {
    app::start_agent_request(editor, repaint, panel.prompt);
    // The emptied prompt keeps the keyboard, or takes it back after a send
    // from elsewhere; the field follows the emptied text in the next frame.
    if (panel.prompt.empty()) panel.focus_prompt = true;
  }
}

}  // namespace kr::studio
