#pragma once
// The conversation loop of one agent request: the user's request goes into
// the conversation, and turn after turn the conversation, the system prompt
// and the tool catalogue go to the hosted model; the model's words come back
// as events, each of its tool calls runs on the request's ToolContext, and
// the results go back to the model, until it stops asking for tools,
// something stops it, or 30 replies have been used.
//
//   auto conversation = agent::run_agent_conversation(
//       std::move(history), client, context, request_text, editor_text, stop.flag(),
//       [&](agent::AgentEvent event) { sender.send(std::move(event)); repaint(); });
//   sender.send(agent::AgentEvent{agent::AgentEvent::Finished{std::move(conversation)}});
//
// The loop runs on the request's own thread and never touches the editor:
// everything the agent panel must learn travels as AgentEvent values through
// the caller's sink. Within one turn the events come in this order: Usage;
// the Text events in block order; the ToolDone events in call order;
// ProjectEdited; Seek; the PanelAction events. A Notice, when the loop stops
// for a reason the user should read, is the last event of the loop.
//
// The stop flag is read before each request and before a reply's tool
// calls: a batch of tool calls that has begun always finishes. A caller that
// also gives the stop flag as the client's abandon flag ends a request in
// flight (or its wait before a retry) at once; the loop then ends with the
// Notice "Stopped." rather than the client's error.
//
// Conversations are lists of {"role": "user" | "assistant", "content":
// [blocks]} messages, oldest first. Assistant messages hold the reply's
// "content" exactly as it came; tool results answer every tool call, and
// images of tool results stay in the conversation as Base64 JPEG blocks.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "agent/client.hpp"
#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"
#include "project/document/project.hpp"

namespace kr::agent {

// The token counts of one reply.
struct Usage {
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;
  std::uint64_t cache_read_input_tokens = 0;
  std::uint64_t cache_creation_input_tokens = 0;
  friend bool operator==(const Usage&, const Usage&) = default;
};

// The "usage" of a reply: each count when it is a non-negative integer, else
// 0; four zeros without "usage".
Usage read_usage(const core::Json& reply);

// What the request thread tells the agent panel.
struct AgentEvent {
  // Words of the model: a text block of a reply, trimmed, when not empty.
  struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
  };
  // One tool call ran: its summary, or its name, ": " and the error.
  struct ToolDone {
    std::string line;
    bool failed = false;
    friend bool operator==(const ToolDone&, const ToolDone&) = default;
  };
  // A complete copy of the edited project, after the tool calls of a turn
  // of which at least one changed it.
  struct ProjectEdited {
    project::Project project;
  };
  // Where the playhead is to go (timeline ms).
  struct Seek {
    double ms = 0;
    friend bool operator==(const Seek&, const Seek&) = default;
  };
  // Why the loop stopped, for the user.
  struct Notice {
    std::string text;
    friend bool operator==(const Notice&, const Notice&) = default;
  };
  // The whole conversation, sent by the request thread after the loop.
  struct Finished {
    std::vector<core::Json> conversation;
  };

  using Value = std::variant<Text, ToolDone, ProjectEdited, Seek, PanelAction, Usage, Notice, Finished>;
  Value value;
};

using AgentEventSink = std::function<void(AgentEvent)>;

// What the requests of a conversation are sent with.
struct AgentClientSettings {
  AgentBackendConfig backend;
  // The model id, resolved from the user's choice (`resolve_model_id`).
  std::string model;
  AgentCallControl call;
};

// The most replies one request uses.
inline constexpr int kMaxAgentTurns = 30;

// The system prompt of every conversation request.
std::string_view agent_system_prompt();

// The envelope of one turn's request, ready to post: the body "max_tokens"
// 16000, "system", "tools" (`all_tool_definitions`, built anew), "messages"
// (the conversation), "output_config" {"effort": "medium"}, "cache_control"
// {"type": "ephemeral"} and "model", in this order, inside the envelope of
// `agent_request_envelope`. The conversation is lent to the body while it is
// written, never copied; it comes back unchanged.
std::string agent_turn_envelope(std::vector<core::Json>& conversation, const AgentClientSettings& client);

// Runs one request; see the header's comment. `conversation` is the chat so
// far (empty for a new chat), `request_text` the user's words as typed,
// `editor_text` the panel's description of the playhead and selection (sent
// between "<editor>" and "</editor>"). `stop` is the panel's stop flag.
// Returns the conversation as it stands when the loop ends, in every case:
// every failure is a Notice or a failed tool result.
std::vector<core::Json> run_agent_conversation(std::vector<core::Json> conversation,
                                               const AgentClientSettings& client, ToolContext& context,
                                               std::string_view request_text, std::string_view editor_text,
                                               const std::atomic<bool>& stop, const AgentEventSink& sink);

}  // namespace kr::agent
