#pragma once
// The agent panel's small controls: the Send/Stop button, the working
// indicator, one tool line, the header's "Clear chat" and the composer's
// model button with its picker. Each draws at the cursor on the GUI thread
// and keeps nothing between frames; what the user asked for comes back
// through the return value or the given slot.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "app/editor/agent_panel.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {

// The colours the panel draws with, copied from the palette once a frame.
struct AgentColours {
  ImU32 hover_fill;
  ImU32 control_fill;
  ImU32 panel_fill;
  ImU32 text;
  ImU32 text_muted;
  ImU32 text_faint;
  ImU32 accent;
  ImU32 accent_light;
  ImU32 text_on_accent;
  ImU32 error;
};
AgentColours agent_colours();

// A label at `points` in `colour`, wrapped to the available width when
// `wrapped`.
void agent_label(std::string_view text, float points, ImU32 colour, bool wrapped = false);

// Hover texts of the Send/Stop button.
// "Send (Enter) · Shift+Enter for a new line".
const std::string& send_hover();
inline constexpr std::string_view kStopHover = "Stop (the step in progress finishes first)";
inline constexpr std::string_view kStoppingLabel = "Stopping after this step";

// A 30-point square accent button with an icon (18 points for Stop, else
// 14). Not enabled: a plain fill and a muted icon; it still reports clicks,
// and its caller decides. Shows the pointing hand and `hover_text` while
// hovered.
ui::Response send_stop_button(ui::IconKind kind, bool enabled, std::string_view hover_text);

// Send while idle (enabled when the trimmed prompt is not blank; a click
// sets `send_requested`), Stop while a run works (a click sets its stop flag).
void show_send_or_stop(const std::string& prompt, const std::optional<app::AgentRun>& run, bool& send_requested);

// Three pulsing dots, then "Stopping after this step" in `label_colour` once
// the run was asked to stop, or while the run waits to try its request
// again, why and for how long (`agent_retry_text`). Asks for the next frame,
// so the dots move and the seconds count down.
void working_indicator(const app::AgentRun& run, ImU32 label_colour);

// One tool line: a dot and the line at 12.5 points, both in the error colour
// when it failed.
void tool_line_row(std::string_view text, bool is_error);

// The header's right end: the "Clear chat" icon button, enabled while idle
// with chat entries; a click clears the chat.
void show_agent_header_actions(app::AgentPanel& panel);

// The four rows of the model picker with the tick on `choice`; a clicked
// row's id goes into `picked` and closes the popup.
void show_agent_model_picker(std::string_view choice, std::optional<std::string>& picked);

// The composer's toolbar row: the model button with its popup (a pick is
// applied and saved at once), then show_send_or_stop at the row's right end.
void show_agent_model_menu(app::AgentPanel& panel, bool& send_requested);

}  // namespace kr::studio
