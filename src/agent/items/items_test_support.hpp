#pragma once
// Helpers for the tests of the item tools: a call through the family's
// runner that checks a failed call changed nothing, the lists of the
// project's JSON view as short texts, and a check that a call changed the
// view only where it should.

#include <cmath>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "agent/items/item_tools.hpp"
#include "agent/tools/clock_text.hpp"
#include "agent/testing/tool_test_support.hpp"
#include "core/id.hpp"
#include "core/json/json_pointer.hpp"
#include "core/number_text.hpp"

namespace kr::agent::testing {

// `call_family` of the item tools.
inline ToolAnswer call_item(ToolContext& context, std::string_view name, std::string_view input) {
  return call_family(run_item_tool, context, name, input);
}

// The content and summary of a successful answer, joined by " ", else the
// error; a reading (`changed` clear) ends in " (no change)".
inline std::string said(const ToolAnswer& answer) {
  if (!answer) return answer.error();
  return answer->content + " " + answer->summary + (answer->changed ? "" : " (no change)");
}

// A value of the view for a test text: a string as it is, a number in its
// shortest form (1000, 0.5), anything else as compact JSON.
inline std::string value_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) {
    const double number = value.get<double>();
    return std::isfinite(number) ? core::format_factor(number) : compact(value);
  }
  return compact(value);
}

// The list at `pointer` of the project's view (project_to_value): each item
// as the values of `keys` joined by " " (a missing key reads "-"), items
// joined by " | "; "absent" when the view has no list there, "empty" for an
// empty one.
inline std::string list_of(const ToolContext& context, std::string_view pointer,
                           std::initializer_list<const char*> keys) {
  const Json view = project_to_value(context.project);
  const Json* list = core::json_pointer_find(view, pointer);
  if (!list || !list->is_array()) return "absent";
  if (list->empty()) return "empty";
  std::string text;
  for (const Json& item : *list) {
    if (!text.empty()) text += " | ";
    bool first = true;
    for (const char* key : keys) {
      if (!first) text += " ";
      first = false;
      const auto it = item.find(key);
      text += it == item.end() ? std::string("-") : value_text(*it);
    }
  }
  return text;
}

// Expects the project's view to equal `before` once the members at
// `pointers` (paths to object members, such as "/scenes/0/masks") are left
// out of both.
inline void expect_same_outside(const Json& before, const ToolContext& context,
                                std::initializer_list<std::string_view> pointers) {
  Json old_view = before;
  Json new_view = project_to_value(context.project);
  for (std::string_view pointer : pointers) {
    const std::size_t slash = pointer.rfind('/');
    const std::string key = core::decode_json_pointer_token(pointer.substr(slash + 1));
    for (Json* view : {&old_view, &new_view}) {
      Json* parent = core::json_pointer_find(*view, pointer.substr(0, slash));
      if (parent && parent->is_object()) parent->erase(key);
    }
  }
  EXPECT_TRUE(core::json_identical(old_view, new_view))
      << "the call changed more than its lists:\n"
      << compact(old_view) << "\n"
      << compact(new_view);
}

// `text` with its line that starts with the first word of `line` (lines
// end at "\n") replaced by `line`.
inline std::string with_line(std::string text, std::string_view line) {
  const std::string head = std::string(line.substr(0, line.find(' ') + 1));
  std::size_t at = text.starts_with(head) ? 0 : text.find("\n" + head);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no line " << head << "in " << text;
    return text;
  }
  if (at != 0) ++at;
  const std::size_t end = text.find('\n', at);
  text.replace(at, end == std::string::npos ? std::string::npos : end - at, line);
  return text;
}

// How a table runs one call: the tool's name and the input text.
using ItemCall = ToolAnswer (*)(ToolContext& context, std::string_view name, std::string_view input);

// One call of a table: the context it runs on, its input, what `list_text`
// of the context is afterwards (empty: as before) and the answer (`said`).
struct ItemRow {
  ToolContext (*make)();
  std::string input;
  std::string after;
  std::string answer;
};

// Runs every row of `rows` with `tool` (through `call`) on a fresh context
// and sequential ids, and expects its answer, its `list_text` and a view that changed only
// at `pointers`.
inline void run_item_rows(std::string_view tool, std::span<const ItemRow> rows,
                          std::string (*list_text)(const ToolContext&),
                          std::initializer_list<std::string_view> pointers,
                          ItemCall call = call_item) {
  for (const ItemRow& row : rows) {
    ToolContext context = row.make();
    core::ScopedIdSource ids(core::sequential_id_source());
    const Json before = project_to_value(context.project);
    const std::string before_text = list_text(context);
    const ToolAnswer answer = call(context, tool, row.input);
    EXPECT_EQ(said(answer), row.answer) << tool << " " << row.input;
    EXPECT_EQ(list_text(context), row.after.empty() ? before_text : row.after)
        << tool << " " << row.input;
    expect_same_outside(before, context, pointers);
  }
}

}  // namespace kr::agent::testing
