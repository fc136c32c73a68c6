#pragma once
// Agent runs from the editor: starting one on its own thread, applying what
// it sends back, stopping it, and the panel's small commands (clear chat,
// the model choice).
//
// A run works on a private copy of the project. Each edited project it
// sends replaces the editor's project at once, unless the user has edited
// the project by hand meanwhile (then the run stops and the user's edit
// stays). The first edit that lands takes the run's one undo step: undo
// returns to the project as it was when the run started. Everything here
// runs on the GUI thread.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "agent/client_settings.hpp"
#include "core/repaint.hpp"
#include "core/result.hpp"
#include "speech/cloud_voices.hpp"
#include "app/editor/agent_panel.hpp"

namespace kr::app {

struct EditorState;

// The thread name of every run's worker.
inline constexpr std::string_view kAgentRunThread = "agent-run";

// Chat and toast texts.
inline constexpr std::string_view kStoppedForHandEdit = "Stopped: the project was edited by hand. Your edit is kept.";
inline constexpr std::string_view kAgentStoppedUnexpectedly = "The agent stopped unexpectedly.";
inline constexpr std::string_view kModelSaveFailed = "Could not save the model choice: ";

// The notice after a run that changed the project: "Agent edits applied ·
// Ctrl+Z undoes them", with this keyboard's undo shortcut.
const std::string& agent_edits_applied_notice();

// The panel's agent settings: loaded from "agent.json" in the user's
// config folder on first use ("auto" without a file or folder), then the
// cached value, which the model choice changes.
agent::Settings& agent_settings_file(AgentPanel& panel);

// Starts a run for `request`: trimmed of white space; nothing happens for a
// blank request or while a run is in progress (the prompt keeps its text).
// When the backend settings fail, their sentence becomes an Error entry and
// nothing else changes. Otherwise the prompt is emptied, a User entry with
// the trimmed request added, and the run's worker ("agent-run") started on
// the editor's project, its derived data and a fresh host. `repaint` is
// asked for a frame after every event the run sends.
void start_agent_request(EditorState& editor, const core::RepaintRequest& repaint, std::string request);

// What the panel says while the run waits to try its model request again,
// at `now`: "The model is busy; trying again in N s" (the service asked for
// the wait) or "No answer from the Kestrova server; trying again in N s",
// N the whole seconds left rounded up; none while not waiting.
std::optional<std::string> agent_retry_text(const AgentRun& run, std::chrono::steady_clock::time_point now);

// Applies every event the run has sent so far, in order (call once a frame;
// nothing happens while idle). Texts, tool lines and notices become chat
// entries; an edited project replaces the editor's (a gesture in progress is
// committed first, and a project changed by hand since the run's last edit
// stops the run with a Note instead); a seek moves the playhead, clamped to
// the timeline; panel actions open the export dialog or ask for a
// transcription. When the channel closes the run ends: its conversation
// becomes the history (without one: an Error entry), and when its edits
// landed the toast says so.
void apply_agent_events(EditorState& editor);

// The agent shortcut: shows the sidebar on the agent tab and puts the
// keyboard focus into the prompt field in the panel's next frame.
void open_agent_tab(EditorState& editor);

// Asks the run to stop: a model request in flight or waiting to be tried
// again ends at once, a batch of tool calls after it finishes, and the run
// ends with "Stopped."; idle: nothing.
void stop_agent_run(AgentPanel& panel);

// Whether "Clear chat" may act: idle, with chat entries.
bool can_clear_agent_chat(const AgentPanel& panel);
// Empties the chat, the history and the answer projects when
// can_clear_agent_chat; the prompt and the settings stay.
void clear_agent_chat(AgentPanel& panel);

// The model choice a stored setting stands for: the setting without white
// space at either end when it is exactly one of the offered model ids, else
// "auto".
std::string_view model_choice(std::string_view setting);

// The name shown for a model choice: "Auto", or the model's name without a
// leading "Claude " ("Sonnet 5.5").
std::string model_choice_label(std::string_view choice);

// What the picker says of a choice: "Sonnet 5.5, the best value" for
// "auto"; "Quickest" for a haiku, "Most capable" for an opus, else
// "Everyday edits".
std::string model_choice_description(std::string_view choice);

// Takes `id` as the model setting (at once, for the button and the next run)
// and saves it to the user's "agent.json"; a failed save adds the Error entry
// "Could not save the model choice: " and the reason.
void pick_agent_model(AgentPanel& panel, std::string_view id);

// The editor's situation as the model reads it with each request: the
// playhead and the timeline's length, the selection, and the narrator when
// the project has one. Voices are named from `catalogue`.
std::string agent_editor_text(const EditorState& editor,
                              const speech::CloudVoiceCatalogue& catalogue = speech::process_cloud_voices());

// A time for the editor text: minutes (two digits at least) and seconds
// with two decimals, "01:05.25"; negative times and NaN are "00:00.00".
std::string editor_clock_text(double ms);

}  // namespace kr::app
