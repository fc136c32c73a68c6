#pragma once
// The request with which an export asks the hosted model for a video's
// published details (a title, a description and tags), and the reading of
// the model's answer.
//
//   core::Json body = agent::build_details_request(source);
//   auto reply = agent::post_agent_request(config, agent::resolve_model_id(setting), std::move(body));
//   auto details = reply ? agent::parse_details_reply(*reply, source) : ...;
//
// `AgentDetailsModel` does those three steps for the export's details thread,
// which takes local details instead on any failure.

#include <optional>
#include <string>
#include <string_view>

#include "agent/client.hpp"
#include "core/json/json.hpp"
#include "core/result.hpp"
#include "engine/video_details.hpp"
#include "export/export_details.hpp"
#include "export/side_files.hpp"

namespace kr::agent {

// The longest transcript sent, in characters (Unicode scalar values); a
// longer one is cut there and marked as cut.
inline constexpr std::size_t kDetailsTranscriptChars = 24'000;

// The text the model reads: the trimmed project name, the length in whole
// seconds (halves away from zero), the chapter titles one per line ("(none)"
// without any) and the transcript (at most 24,000 characters, then the line
// "[the rest of the transcript is left out]"; a placeholder when it holds
// only white space).
std::string details_user_message(const export_::ExportDetailsSource& source);

// The Messages API body without the model id: "max_tokens" 4000, "system"
// (the writing brief), "output_config" {"effort": "low", "format": a JSON
// schema of {title, description, tags}} and "messages" with one user message
// whose content is `details_user_message` as a plain string. Cannot fail.
core::Json build_details_request(const export_::ExportDetailsSource& source);

// The details in `reply` (the Messages API reply): the concatenated text
// blocks read as one JSON object; its title tidied (`tidy_video_title`), its
// trimmed description followed by the source's chapter block, and at most
// 12 usable tags ("#" stripped, no empty, over-long or repeated ones, 500
// characters in all). `from_model` is set. Errors, the first that applies:
//   stop reason "max_tokens"      "Claude's answer was cut off."
//   stop reason "refusal"         "Claude declined to write details for this video."
//   no single JSON value          "Claude's answer could not be read: <reader's message>"
//   no title after tidying        "Claude's answer has no title."
Result<engine::VideoDetails, std::string> parse_details_reply(const core::Json& reply,
                                                              const export_::ExportDetailsSource& source);

// The details model of the export that asks the hosted model through the
// agent function: the backend settings, the request, the reply, each failure
// as its sentence.
class AgentDetailsModel final : public export_::DetailsModel {
 public:
  // With no `config` the program's own (`agent_backend_config`) is taken at
  // each call. The model is the setting the export read from agent.json,
  // unless KR_AGENT_MODEL names another (`agent_model_setting`).
  explicit AgentDetailsModel(std::optional<AgentBackendConfig> config = std::nullopt, AgentCallControl control = {});

  Result<engine::VideoDetails> write_details(const export_::ExportDetailsSource& source,
                                             std::string_view model_setting) override;

 private:
  std::optional<AgentBackendConfig> config_;
  AgentCallControl control_;
};

}  // namespace kr::agent
