#pragma once
// The agent's own settings, kept in "agent.json" in the config folder: the
// user's choice of the Claude model that answers and, for a user who runs
// the agent against a service of their own, the address of that service.
// Also the table of known models and the rule that turns the stored choice
// into the model id a request carries.
//
//   const auto settings = agent::load_user_agent_settings();      // "auto" without a file
//   const std::string_view model = agent::resolve_model_id(agent::agent_model_setting(settings));
//
// Each setting is taken from the environment first, then from the file,
// then from the default:
//
//   setting         environment         agent.json   default
//   model choice    KR_AGENT_MODEL      "model"      "auto"
//   service address KR_AGENT_ENDPOINT   "endpoint"   the backend's base address + "/functions/v1/agent"
//
// (an empty variable counts as unset). The environment never reaches the
// file: `Settings` hold the file's values, which the model menu writes back.
//
// The file's form and its reading and writing are in
// "net/agent_settings.hpp"; finding the user's file is here.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/agent_settings.hpp"
#include "platform/paths.hpp"

namespace kr::agent {

// The settings record of "agent.json", read and written by the network
// library, which both the agent and the export's details thread use.
using Settings = net::AgentSettings;
using net::load_agent_settings;
using net::save_agent_settings;

// "agent.json" in the config folder of `folders`; none without a config
// folder.
std::optional<std::filesystem::path> agent_settings_path(const platform::UserFolders& folders);

// The settings in the user's config folder; "auto" without one.
Settings load_user_agent_settings(const platform::UserFolders& folders = platform::user_folders());

// Saves into the user's config folder; fails with "no home folder" without
// one.
Result<void> save_user_agent_settings(const Settings& settings,
                                      const platform::UserFolders& folders = platform::user_folders());

// The model setting in force: KR_AGENT_MODEL when it is set and not empty,
// else `settings.model`. Hand it to `resolve_model_id`.
std::string agent_model_setting(const Settings& settings);

// One known Claude model: the id sent in requests and the name shown.
struct AgentModel {
  std::string_view id;
  std::string_view name;
};

// The models the user may choose, in menu order: Claude Sonnet 5.5, Claude
// Opus 5.5, Claude Haiku 5.5.
std::span<const AgentModel> agent_models();

// The model sent when the setting names none of `agent_models`.
inline constexpr std::string_view kDefaultAgentModel = "claude-sonnet-5-5";

// The display name of the model with exactly this id, among the offered ones
// and the retired "claude-fable-5-1" ("Claude Fable 5.1"); none otherwise.
std::optional<std::string_view> agent_model_name(std::string_view id);

// The model id a request carries for a model setting: the setting without
// Unicode white space at either end when that is one of the offered ids
// (same case), else the default model ("auto" and the empty text included).
// Always one of the table's constant texts.
std::string_view resolve_model_id(std::string_view setting);

}  // namespace kr::agent
