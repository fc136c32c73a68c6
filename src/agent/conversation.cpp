#include "agent/conversation.hpp"

#include <limits>
#include <optional>
#include <utility>

#include "agent/router.hpp"
#include "core/base64.hpp"
#include "core/utf8.hpp"
#include "platform/key_names.hpp"

namespace kr::agent {

namespace {

using core::Json;

// Lines 1, then 2 to 5, then 6 to 20, with an empty line between the groups.
// The undo shortcut is the one of this platform.
constexpr std::string_view kSystemPrompt =
    "You are the editing assistant inside Kestrova, a screen recording editor. The user asks for changes to the "
    "open project in plain words and you make them with your tools; the timeline updates as you work.\n"
    "\n"
    "How the project works:\n"
    "- The video is a recording laid out as clips on a timeline. Cutting removes time; speed changes make parts "
    "play faster or slower; zooms magnify the screen; settings (background, padding, rounded corners, shadow, "
    "cursor, camera, captions, audio, output aspect ratio) live under /config in the project file.\n"
    "- Tool times are milliseconds on the timeline, exactly what the user sees under the playhead. Each message "
    "from the user ends with the playhead position and the current selection, so \"here\" or \"this clip\" can be "
    "resolved.\n"
    "- What was said is in get_transcript (only if the recording was transcribed). Use it to find moments by their "
    "words, filler words (um, uh, like), long pauses and retakes.\n"
    "\n"
    "How to work:\n"
    "- Look before you edit: call get_project (and get_transcript or get_config when relevant) at the start of "
    "every request, since the user may have edited by hand in between.\n"
    "- Make the edit the user asked for, completely, then stop. Do not change things they did not ask about.\n"
    "- When a request is ambiguous in a way that changes the result (which of several moments, how much to cut), "
    "ask a short question instead of guessing.\n"
    "- When you remove speech, leave about 100 ms before and after the neighbouring words so the cut does not clip "
    "them.\n"
    "- Zooms, masks and camera layouts each sit on one lane and cannot overlap: to change what happens at a "
    "moment, update or remove the item already there.\n"
    "- Zoom gently: about 1.3\u20131.5\u00d7 where the user types or reads text (the camera follows the caret, and a "
    "closer zoom cuts lines off), about 2\u00d7 only for a small button or detail. Keep each zoom to the moment it "
    "is for, a few seconds, rather than one long zoom over a whole passage. If the user says a zoom is too close, "
    "lower its level.\n"
    "- You can do anything the user can do by hand: settings (get_options lists the values and where each setting "
    "lives), backgrounds including Unsplash photos (search_photos, use_photo), music including Creative Commons "
    "tracks from Jamendo (the user's favourites first: bundled tracks marked favorite in get_options music, and "
    "favoriteMusic; then search_music; use_music; favorite_music when they like a track) and audio links "
    "(import_file), voice-overs, masks, camera layouts, presets, transcribing, opening the export dialog.\n"
    "- Titles, overlays and transitions make a product film out of a recording: add_title for a short headline "
    "over the video (star the key words for the accent colour, a smaller subtitle under it), add_overlay for an "
    "image or video the user gives you (a UI card, a screenshot, b-roll) with backdrop_blur so the recording "
    "behind goes out of focus, and set_transition for a crossfade, dip to black or blur at a cut (fade-black on "
    "clip 0 fades the video in). Keep titles short and on screen 2\u20134 s, and keep them pinned (the default) so "
    "they move with their moment when footage is cut.\n"
    "- Find moments by what happened: get_activity (typing, clicks, idle, from the mouse and keyboard log), "
    "get_motion (still, small or large changes on screen, from the video itself, for every recording), and "
    "view_frames to look at the screen and be sure. A recording without a log or a transcript can still be "
    "edited this way.\n"
    "- To fit a target length (\"keep it to 1 minute\"): read durationMs, then speed up idle and typing parts and "
    "cut long pauses before cutting anything that shows content; check the new duration with get_project and "
    "adjust until it fits.\n"
    "- \"Auto edit\" means tighten the whole video: with a transcript, cut long pauses and filler words; speed up "
    "stretches where nothing is said or clicked (2\u20134\u00d7); add zooms around the clicks if there are none; "
    "then summarise what you did.\n"
    "- Chapters are the list a YouTube description shows (00:00 Intro): get_chapters, set_chapters, add_chapter, "
    "update_chapter, remove_chapter. To draft them, read get_transcript (and get_activity when nothing is said) "
    "and start a chapter where the topic changes, with a short title of a few words; YouTube needs the first at "
    "0:00, at least 3, and each at least 10 s, so check the warnings get_chapters returns. A video title or "
    "description the user asks for goes in your answer as plain text.\n"
    "- Every turn of yours is undone in one step with {undo}, so the user can try things freely. When the user "
    "asks you to undo your changes (\"undo that\", \"undo everything you did\"), use undo_answers rather than "
    "reversing the edits yourself.\n"
    "- Finish with one or two plain sentences saying what changed, with times as m:ss. No markdown, headings or "
    "lists.";

constexpr std::string_view kStopped = "Stopped.";
constexpr std::string_view kStepLimit = "Stopped after 30 steps. Ask again to continue.";
constexpr std::string_view kRefused = "Claude declined this request. Try rewording it.";
constexpr std::string_view kCutOff = "The reply was too long and was cut off. Try a smaller request.";
constexpr std::string_view kCutOffCall = "The reply was cut off before this call could run.";
constexpr std::string_view kStoppedCall = "Stopped by the user before this call ran.";

Json text_block(std::string text) {
  Json block = Json::object();
  block["type"] = "text";
  block["text"] = std::move(text);
  return block;
}

Json image_block(const JpegImage& image) {
  Json source = Json::object();
  source["type"] = "base64";
  source["media_type"] = "image/jpeg";
  source["data"] =
      core::base64_encode(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
  Json block = Json::object();
  block["type"] = "image";
  block["source"] = std::move(source);
  return block;
}

// `value`'s member `key` when `value` is an object that has it; else null.
const Json& member(const Json& value, std::string_view key) {
  static const Json kNull;
  if (!value.is_object()) return kNull;
  const auto found = value.find(key);
  return found == value.end() ? kNull : *found;
}

bool is_text(const Json& value, std::string_view text) {
  return value.is_string() && value.get_ref<const std::string&>() == text;
}

std::uint64_t token_count(const Json& usage, std::string_view key) {
  const Json& value = member(usage, key);
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const auto signed_value = value.get<std::int64_t>();
    return signed_value >= 0 ? static_cast<std::uint64_t>(signed_value) : 0;
  }
  return 0;
}

// The tool result block of one call that ran.
Json tool_result(const Json& id, ToolAnswer answer) {
  Json result = Json::object();
  result["type"] = "tool_result";
  result["tool_use_id"] = id;
  if (!answer) {
    result["content"] = std::move(answer.error());
    result["is_error"] = true;
    return result;
  }
  ToolOutput& output = *answer;
  if (output.images.empty()) {
    result["content"] = std::move(output.content);
    return result;
  }
  Json content = Json::array();
  content.push_back(text_block(std::move(output.content)));
  for (const JpegImage& image : output.images) content.push_back(image_block(image));
  result["content"] = std::move(content);
  return result;
}

// Runs the calls of one reply in order; sends their ToolDone events and then
// what the tools left for the editor. Gives their result blocks.
std::vector<Json> run_calls(const std::vector<Json>& calls, ToolContext& context,
                            const std::function<void(AgentEvent::Value)>& send) {
  std::vector<Json> results;
  results.reserve(calls.size());
  bool changed = false;
  for (const Json& call : calls) {
    const Json& id = member(call, "id");
    const Json& name_value = member(call, "name");
    const std::string name = name_value.is_string() ? name_value.get<std::string>() : std::string();
    ToolAnswer answer = run_tool(context, name, member(call, "input"));
    if (answer) {
      changed = changed || answer->changed;
      send(AgentEvent::ToolDone{answer->summary, false});
    } else {
      send(AgentEvent::ToolDone{name + ": " + answer.error(), true});
    }
    results.push_back(tool_result(id, std::move(answer)));
  }
  if (changed) send(AgentEvent::ProjectEdited{context.project});
  if (auto seek = std::exchange(context.seek_to, std::nullopt)) send(AgentEvent::Seek{*seek});
  for (PanelAction& action : std::exchange(context.panel_actions, {})) send(std::move(action));
  return results;
}

}  // namespace

std::string_view agent_system_prompt() {
  // The prompt names the undo shortcut as this keyboard names it.
  static const std::string prompt = [] {
    constexpr std::string_view slot = "{undo}";
    std::string text(kSystemPrompt);
    text.replace(text.find(slot), slot.size(), platform::shortcut_name(platform::Shortcut::Undo));
    return text;
  }();
  return prompt;
}

Usage read_usage(const Json& reply) {
  const Json& usage = member(reply, "usage");
  return {token_count(usage, "input_tokens"), token_count(usage, "output_tokens"),
          token_count(usage, "cache_read_input_tokens"), token_count(usage, "cache_creation_input_tokens")};
}

std::string agent_turn_envelope(std::vector<Json>& conversation, const AgentClientSettings& client) {
  Json body = Json::object();
  body["max_tokens"] = 16000;
  body["system"] = std::string(agent_system_prompt());
  body["tools"] = all_tool_definitions();
  body["messages"] = Json::array();
  body["messages"].get_ref<Json::array_t&>() = std::move(conversation);
  body["output_config"] = Json{{"effort", "medium"}};
  body["cache_control"] = Json{{"type", "ephemeral"}};
  set_request_model(body, client.model);
  std::string envelope = agent_request_envelope(client.backend.device_id, body);
  // Looked up anew: members added after "messages" may have moved it.
  conversation = std::move(body["messages"].get_ref<Json::array_t&>());
  return envelope;
}

std::vector<Json> run_agent_conversation(std::vector<Json> conversation, const AgentClientSettings& client,
                                         ToolContext& context, std::string_view request_text,
                                         std::string_view editor_text, const std::atomic<bool>& stop,
                                         const AgentEventSink& sink) {
  const auto send = [&sink](AgentEvent::Value event) {
    if (sink) sink(AgentEvent{std::move(event)});
  };
  const auto stopped = [&stop] { return stop.load(std::memory_order_relaxed); };

  push_user_content(conversation, {text_block(std::string(request_text)),
                                   text_block("<editor>" + std::string(editor_text) + "</editor>")});
  context.request_text = std::string(request_text);

  for (int turns = 0;;) {
    if (turns >= kMaxAgentTurns) {
      send(AgentEvent::Notice{std::string(kStepLimit)});
      break;
    }
    if (stopped()) {
      send(AgentEvent::Notice{std::string(kStopped)});
      break;
    }
    auto reply = post_agent_envelope(client.backend, agent_turn_envelope(conversation, client), client.call);
    if (!reply) {
      // A request cut short by the stop flag ends the loop as a stop.
      send(AgentEvent::Notice{stopped() ? std::string(kStopped) : std::move(reply.error())});
      break;
    }
    send(read_usage(*reply));

    Json content = Json::array();
    if (reply->is_object()) {
      if (auto found = reply->find("content"); found != reply->end() && found->is_array()) content = std::move(*found);
    }
    std::vector<Json> calls;
    for (const Json& block : content) {
      const Json& text = member(block, "text");
      if (is_text(member(block, "type"), "text") && text.is_string()) {
        const std::string& words = text.get_ref<const std::string&>();
        const std::string_view trimmed = core::is_valid_utf8(words) ? core::trim_unicode_white_space(words) : words;
        if (!trimmed.empty()) send(AgentEvent::Text{std::string(trimmed)});
      }
      if (is_text(member(block, "type"), "tool_use")) calls.push_back(block);
    }
    Json assistant = Json::object();
    assistant["role"] = "assistant";
    assistant["content"] = std::move(content);
    conversation.push_back(std::move(assistant));
    ++turns;

    const Json& stop_reason = member(*reply, "stop_reason");
    if (is_text(stop_reason, "refusal")) {
      send(AgentEvent::Notice{std::string(kRefused)});
      break;
    }
    if (is_text(stop_reason, "max_tokens")) {
      send(AgentEvent::Notice{std::string(kCutOff)});
      fail_tool_calls(conversation, calls, kCutOffCall);
      break;
    }
    if (!is_text(stop_reason, "tool_use") || calls.empty()) break;
    if (stopped()) {
      fail_tool_calls(conversation, calls, kStoppedCall);
      send(AgentEvent::Notice{std::string(kStopped)});
      break;
    }
    push_user_content(conversation, run_calls(calls, context, send));
  }
  return conversation;
}

}  // namespace kr::agent
