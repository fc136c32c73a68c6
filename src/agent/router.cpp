#include "agent/router.hpp"

#include <utility>

#include "agent/chapters/chapter_tools.hpp"
#include "agent/items/item_tools.hpp"
#include "agent/layers/layer_tools.hpp"
#include "agent/tools/call_guard.hpp"
#include "agent/tools/catalogue.hpp"
#include "agent/tools/dispatch.hpp"
#include "agent/tools/settle_edit.hpp"

namespace kr::agent {
namespace {

using core::Json;

// The families in the order they are offered a call; the project tools
// answer every name that none of them takes.
ToolAnswer route_tool(ToolContext& context, std::string_view name, const Json& input) {
  if (FamilyAnswer answer = run_item_tool(context, name, input)) return std::move(*answer);
  if (FamilyAnswer answer = apply_layer_tool(context, name, input)) return std::move(*answer);
  if (FamilyAnswer answer = run_chapter_tool(context, name, input)) return std::move(*answer);
  return dispatch_tool(context, name, input);
}

void append_definitions(Json& catalogue, Json definitions) {
  if (!definitions.is_array()) return;
  for (Json& definition : definitions) catalogue.push_back(std::move(definition));
}

}  // namespace

ToolAnswer run_tool(ToolContext& context, std::string_view name, const Json& input) {
  if (context.project.scenes.empty()) return fail(std::string("the project has no scene"));
  return run_guarded(context, name, [&](ToolContext& guarded) -> ToolAnswer {
    ToolAnswer answer = route_tool(guarded, name, input);
    if (answer && answer->changed) KR_TRY(settle_edit(guarded.project));
    return answer;
  });
}

Json all_tool_definitions() {
  Json catalogue = tool_definitions();
  if (!catalogue.is_array()) return catalogue;
  append_definitions(catalogue, item_tool_definitions());
  append_definitions(catalogue, layer_tool_definitions());
  append_definitions(catalogue, chapter_tool_definitions());
  return catalogue;
}

void push_user_content(std::vector<Json>& conversation, std::vector<Json> blocks) {
  if (!conversation.empty() && conversation.back().is_object()) {
    Json& last = conversation.back();
    const auto role = last.find("role");
    const auto content = last.find("content");
    const bool from_user = role != last.end() && role->is_string() &&
                           role->get_ref<const std::string&>() == "user";
    if (from_user && content != last.end() && content->is_array()) {
      for (Json& block : blocks) content->push_back(std::move(block));
      return;
    }
  }
  Json message = Json::object();
  message["role"] = "user";
  Json content = Json::array();
  for (Json& block : blocks) content.push_back(std::move(block));
  message["content"] = std::move(content);
  conversation.push_back(std::move(message));
}

void fail_tool_calls(std::vector<Json>& conversation, std::span<const Json> tool_calls,
                     std::string_view reason) {
  if (tool_calls.empty()) return;
  std::vector<Json> blocks;
  blocks.reserve(tool_calls.size());
  for (const Json& call : tool_calls) {
    Json block = Json::object();
    block["type"] = "tool_result";
    const auto id = call.find("id");
    block["tool_use_id"] = id != call.end() ? *id : Json();
    block["content"] = reason;
    block["is_error"] = true;
    blocks.push_back(std::move(block));
  }
  push_user_content(conversation, std::move(blocks));
}

}  // namespace kr::agent
