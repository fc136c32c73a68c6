#pragma once
// The agent panel in the editor's sidebar: a header ("Agent" and "Clear
// chat"), the conversation (or, while it is empty, an introduction and five
// example requests) that keeps to its end as it grows, and at the bottom the
// composer: the prompt field over a row with the model button and
// Send/Stop. Enter sends the prompt, Shift+Enter starts a new line.
//
// A function of the editor's state, drawn once a frame on the GUI thread:
// requests start through app::start_agent_request, a stop sets the run's
// flag; the run's events are applied by the editor's frame step
// (app::apply_agent_events), not here.

#include <string>
#include <string_view>

#include "app/editor/agent_panel.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/agent/agent_controls.hpp"

namespace kr::studio {

// The panel's first lines, ending with this keyboard's undo shortcut: "...
// Ctrl+Z undoes a whole answer."
const std::string& agent_introduction();
inline constexpr std::string_view kAgentExamples[] = {
    "Auto edit: tighten the whole video",
    "Remove the long pauses and filler words",
    "Speed up the parts where nothing happens to 2\xC3\x97",
    "Find a calm Unsplash photo of mountains for the background",
    "Use a dark gradient background with more padding",
};
inline constexpr std::string_view kPromptHintIdle = "Type your prompt here, e.g. cut the first 5 seconds";
inline constexpr std::string_view kPromptHintRunning = "The agent is working\xE2\x80\xA6 (you can type the next request)";

// The composer's height reserved on the first frame, before it was measured.
inline constexpr float kFirstComposerReserve = 118;
// The conversation never gets less height than this.
inline constexpr float kMinimumConversationHeight = 80;

// The panel when `tab` is the agent tab, else the sidebar's inspectors and
// that tab's body (`sidebar_host`). Fills the space available.
void show_agent_panel(app::EditorState& editor, app::SidebarSection tab);

// The header row: the agent icon, "Agent", and show_agent_header_actions.
void show_agent_header(app::AgentPanel& panel, const AgentColours& colours);

// The conversation's contents; a clicked example goes into `chosen`.
void show_agent_conversation(const app::AgentPanel& panel, const AgentColours& colours, std::string& chosen);

// The composer's contents: the prompt field (at most 180 points, then it
// scrolls) and the toolbar row.
void show_agent_composer(app::AgentPanel& panel, std::string_view hint, const AgentColours& colours,
                         bool& send_requested);

// The multi-line prompt field, at least two rows high, with `hint` while it
// is empty. While it has the keyboard focus, Enter without modifiers is
// taken out of the frame's input and sets `send_requested` instead of
// breaking the line. Takes the focus once when `focus_prompt` is set (and
// clears it).
void show_prompt_field(std::string& prompt, bool& focus_prompt, ImU32 text_colour, ImU32 hint_colour,
                       std::string_view hint, bool& send_requested);


}  // namespace kr::studio
