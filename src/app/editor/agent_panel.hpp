#pragma once
// The agent panel's state: the conversation as shown and as sent to the
// model, the composer's text, the cached model setting and the run in
// progress. One lives in every EditorState (`agent_panel`) and is made empty
// with it; everything here is touched on the GUI thread only.
//
// The panel is idle while `run` is empty and running while it holds a run;
// everything that depends on whether the agent works tests exactly that.
// Runs start with `start_agent_request` and their events are applied once a
// frame by `apply_agent_events` (app/agent/agent_run.hpp).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agent/client.hpp"
#include "agent/client_settings.hpp"
#include "agent/conversation.hpp"
#include "core/jobs.hpp"
#include "core/json/json.hpp"
#include "core/result.hpp"
#include "project/document/project.hpp"

namespace kr::app {

// One entry of the conversation as shown.
struct ChatEntry {
  enum class Kind {
    User,       // a request as sent
    Assistant,  // words of the model
    ToolLine,   // one tool call: its summary, or its name and error
    Error,      // a notice of the run, a failed start or save
    Note,       // the run was stopped for the user's own edit
  };
  Kind kind = Kind::User;
  std::string text;
  bool is_error = false;  // ToolLine only
  friend bool operator==(const ChatEntry&, const ChatEntry&) = default;
};

// What a run reaches outside the program; the program's own by default.
struct AgentRunServices {
  // The agent's backend settings for the agent settings; the error is the
  // sentence the chat shows.
  std::function<Result<agent::AgentBackendConfig, std::string>(const agent::Settings&)> backend_config =
      [](const agent::Settings& settings) { return agent::agent_backend_config(settings); };
  // The wait between two tries of a model request.
  agent::RetryWait retry_wait = agent::sleep_unless_abandoned;
};

// The run in progress. Made by start_agent_request with its worker thread
// running; dropping it (the run ended, or the editor closes) sets the stop
// and abandon flags and waits for the worker, which then ends at once: a
// model request in flight and the host's ffmpeg children are cut short.
class AgentRun {
 public:
  AgentRun(project::Project start, core::Receiver<agent::AgentEvent> events);
  AgentRun(const AgentRun&) = delete;
  AgentRun& operator=(const AgentRun&) = delete;
  ~AgentRun();

  // The project when the run started, and as the run last left it in the
  // editor.
  project::Project start_project;
  project::Project applied_project;
  core::Receiver<agent::AgentEvent> events;
  // Set to end the run (Stop, a hand edit): the model request in flight or
  // its wait before a retry ends at once; a batch of tool calls finishes.
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  // Set when nobody waits for the run any more: the request in flight ends.
  std::shared_ptr<std::atomic<bool>> abandon = std::make_shared<std::atomic<bool>>(false);
  // While the worker waits before it tries the model request again: when the
  // wait ends (steady clock, milliseconds since its epoch; 0 before any wait)
  // and whether the service asked for it (busy) rather than not answering.
  struct RetryWait {
    std::atomic<std::int64_t> until_ms{0};
    std::atomic<bool> busy{false};
  };
  std::shared_ptr<RetryWait> retry_wait = std::make_shared<RetryWait>();
  // The user edited the project by hand during the run: later edits of the
  // run are dropped.
  bool edited_by_hand = false;
  // The run's undo step was taken (at its first applied edit).
  bool undo_step_taken = false;
  // The conversation of the `Finished` event, once it came.
  std::optional<std::vector<core::Json>> finished;
  // The worker; joined by the destructor.
  std::thread worker;
};

struct AgentPanel {
  std::optional<AgentRun> run;
  // The conversation as sent to the model: the messages of every earlier
  // request of this chat. A run that ends with its final message replaces it.
  std::vector<core::Json> history;
  // The project before each earlier answer of this chat that changed it,
  // oldest first.
  std::vector<std::shared_ptr<const project::Project>> answer_projects;
  std::vector<ChatEntry> chat;
  // The composer's text.
  std::string prompt;
  // The cached agent settings; see agent_settings_file.
  std::optional<agent::Settings> settings;
  // The composer's height in the previous frame (points); 0 before the first.
  float composer_height = 0;
  // A one-shot request that the prompt field take the keyboard focus.
  bool focus_prompt = false;
  AgentRunServices services;
};

}  // namespace kr::app
