#pragma once
// The agent settings file "agent.json" in the config folder: the user's
// choice of the Claude model and, for a user who runs the agent against a
// service of their own, the address of that service. The agent client
// (agent/client_settings.hpp, which also finds the user's file) and the
// export's details thread both read it through here, beside the backend's
// own settings file (net/backend_settings.hpp).
//
// "agent.json" as written is exactly three lines, no line feed after the
// last, or four with an endpoint:
//   {
//     "model": "<the model text as a JSON string>",
//     "endpoint": "<the address as a JSON string>"
//   }

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace kr::net {

// The settings file's name in the config folder.
inline constexpr std::string_view kAgentSettingsFileName = "agent.json";

// The agent settings record of "agent.json". `model` is "auto" (the program
// chooses) or a model id; nothing checks it on reading or writing.
// `endpoint`, when present, is the whole address the agent's requests go to
// instead of the backend's agent function; the agent client checks it.
struct AgentSettings {
  std::string model = "auto";
  std::optional<std::string> endpoint;
  friend bool operator==(const AgentSettings&, const AgentSettings&) = default;
};

// Reads the settings file at `path`. Never fails: a missing, unreadable or
// non-UTF-8 file, text that is not one JSON value with only white space
// around it, a value that is neither an object nor an array of at most one
// string, a "model" or "endpoint" that is not a string or that appears
// twice: all give the defaults ("auto", no endpoint). Other members are
// skipped whatever they hold; an object without "model" and an empty array
// give "auto".
AgentSettings load_agent_settings(const std::filesystem::path& path);

// Writes `settings` to `path` in the form above, creating the missing
// folders above it first. The file is written to a temporary name and
// renamed over the old one, so a failure or a crash leaves the old file
// whole. The error is the system's, naming the folder or the file.
Result<void> save_agent_settings(const AgentSettings& settings, const std::filesystem::path& path);

}  // namespace kr::net
