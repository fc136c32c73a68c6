#include "agent/details.hpp"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "agent/client_settings.hpp"
#include "core/json/json_reader.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "engine/chapters.hpp"

namespace kr::agent {

namespace {

using core::Json;

constexpr std::string_view kDetailsSystemPrompt =
    "You write the details people paste when they publish a screen recording on YouTube or similar sites: a "
    "title, a description and tags. Write from what is said in the video and its chapter titles; do not claim "
    "anything the transcript does not support. Title: specific and plain, at most 70 characters, no clickbait, "
    "no emoji, no quotes around it. Description: two to four short paragraphs in the speaker's language that say "
    "what the viewer will see and learn, first paragraph usable on its own as a summary. No hashtags, no links, "
    "no timestamps or chapter list (one is added after it). Tags: 5 to 12 short search phrases, lowercase unless "
    "a name needs capitals, most important first.";

constexpr std::string_view kTranscriptCutMarker = "\n[the rest of the transcript is left out]";
constexpr std::string_view kNoTranscript = "(no transcript: nothing is said, or it was not transcribed)";
constexpr std::size_t kMaxTagChars = 60;
constexpr std::size_t kMaxTagsTotal = 500;

std::string_view trimmed(std::string_view text) {
  return core::is_valid_utf8(text) ? core::trim_unicode_white_space(text) : text;
}

std::string whole_seconds(double duration_ms) {
  const double seconds = std::round(duration_ms / 1000);
  if (!std::isfinite(seconds)) return "0";
  if (seconds >= 9.2e18 || seconds <= -9.2e18) return "0";
  return std::to_string(static_cast<std::int64_t>(seconds));
}

std::string transcript_text(std::string_view transcript) {
  const std::string_view cut = core::utf8_char_prefix(transcript, kDetailsTranscriptChars);
  std::string text(cut);
  if (cut.size() < transcript.size()) text += kTranscriptCutMarker;
  if (trimmed(text).empty()) return std::string(kNoTranscript);
  return text;
}

Json details_format() {
  Json properties = Json::object();
  properties["title"] = Json{{"type", "string"}};
  properties["description"] = Json{{"type", "string"}};
  Json tags = Json::object();
  tags["type"] = "array";
  tags["items"] = Json{{"type", "string"}};
  properties["tags"] = std::move(tags);

  Json schema = Json::object();
  schema["type"] = "object";
  schema["properties"] = std::move(properties);
  schema["required"] = Json::array({"title", "description", "tags"});
  schema["additionalProperties"] = false;

  Json format = Json::object();
  format["type"] = "json_schema";
  format["schema"] = std::move(schema);
  return format;
}

// The text of the answer: the "text" of every text block, joined as they come.
std::string answer_text(const Json& reply) {
  std::string text;
  if (!reply.is_object()) return text;
  const auto content = reply.find("content");
  if (content == reply.end() || !content->is_array()) return text;
  for (const Json& block : *content) {
    if (!block.is_object()) continue;
    const auto type = block.find("type");
    const auto part = block.find("text");
    if (type == block.end() || !type->is_string() || type->get_ref<const std::string&>() != "text") continue;
    if (part == block.end() || !part->is_string()) continue;
    text += part->get_ref<const std::string&>();
  }
  return text;
}

std::string string_member(const Json& value, std::string_view key) {
  if (!value.is_object()) return {};
  const auto found = value.find(key);
  if (found == value.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

std::string_view without_hashes(std::string_view text) {
  text = trimmed(text);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  return trimmed(text);
}

std::vector<std::string> accepted_tags(const Json& value) {
  std::vector<std::string> tags;
  if (!value.is_object()) return tags;
  const auto list = value.find("tags");
  if (list == value.end() || !list->is_array()) return tags;
  std::size_t total = 0;
  for (const Json& entry : *list) {
    if (!entry.is_string()) continue;
    const std::string_view tag = without_hashes(entry.get_ref<const std::string&>());
    if (tag.empty()) continue;
    const std::size_t chars = core::utf8_char_count(tag);
    if (chars > kMaxTagChars) continue;
    bool repeated = false;
    for (const std::string& earlier : tags) repeated = repeated || core::ascii_iequals(earlier, tag);
    if (repeated) continue;
    if (tags.size() >= engine::kMaxVideoTags) break;
    total += chars + 2;
    if (total > kMaxTagsTotal) break;
    tags.emplace_back(tag);
  }
  return tags;
}

}  // namespace

std::string details_user_message(const export_::ExportDetailsSource& source) {
  std::string chapters;
  for (const std::string& title : source.chapter_titles) {
    if (!chapters.empty()) chapters += '\n';
    chapters += title;
  }
  if (source.chapter_titles.empty()) chapters = "(none)";

  std::string message = "Project name: ";
  message += trimmed(source.project_name);
  message += "\nLength: " + whole_seconds(source.duration_ms) + " s\n\n";
  message += "Chapters:\n" + chapters + "\n\n";
  message += "Transcript:\n" + transcript_text(source.transcript_text);
  return message;
}

Json build_details_request(const export_::ExportDetailsSource& source) {
  Json output_config = Json::object();
  output_config["effort"] = "low";
  output_config["format"] = details_format();

  Json message = Json::object();
  message["role"] = "user";
  message["content"] = details_user_message(source);

  Json body = Json::object();
  body["max_tokens"] = 4000;
  body["system"] = std::string(kDetailsSystemPrompt);
  body["output_config"] = std::move(output_config);
  body["messages"] = Json::array({std::move(message)});
  return body;
}

Result<engine::VideoDetails, std::string> parse_details_reply(const Json& reply,
                                                              const export_::ExportDetailsSource& source) {
  const std::string stop_reason = string_member(reply, "stop_reason");
  if (stop_reason == "max_tokens") return fail(std::string("Claude's answer was cut off."));
  if (stop_reason == "refusal") return fail(std::string("Claude declined to write details for this video."));

  const std::string text = answer_text(reply);
  auto value = core::parse_json(trimmed(text));
  if (!value) return fail("Claude's answer could not be read: " + value.error().display());

  engine::VideoDetails details;
  details.title = engine::tidy_video_title(string_member(*value, "title"));
  if (details.title.empty()) return fail(std::string("Claude's answer has no title."));
  details.description =
      engine::append_chapters_block(trimmed(string_member(*value, "description")), source.chapter_list);
  details.tags = accepted_tags(*value);
  details.from_model = true;
  return details;
}

AgentDetailsModel::AgentDetailsModel(std::optional<AgentBackendConfig> config, AgentCallControl control)
    : config_(std::move(config)), control_(std::move(control)) {}

Result<engine::VideoDetails> AgentDetailsModel::write_details(const export_::ExportDetailsSource& source,
                                                              std::string_view model_setting) {
  auto config = config_ ? Result<AgentBackendConfig, std::string>(*config_) : agent_backend_config();
  if (!config) return fail(Error{std::move(config.error())});
  const std::string model = agent_model_setting(Settings{std::string(model_setting), std::nullopt});
  auto reply = post_agent_request(*config, resolve_model_id(model), build_details_request(source), control_);
  if (!reply) return fail(Error{std::move(reply.error())});
  auto details = parse_details_reply(*reply, source);
  if (!details) return fail(Error{std::move(details.error())});
  return std::move(*details);
}

}  // namespace kr::agent
