// The catalogue entries of the layer tools. The descriptions are what the
// model reads; their wording, numbers and tool names are part of the contract
// with it. The three title and overlay entries share their option schemas,
// built once here from the same word lists the readers check against.

#include <initializer_list>
#include <string_view>

#include "agent/layers/layer_inputs.hpp"
#include "agent/layers/layer_tools.hpp"
#include "agent/tools/catalogue.hpp"
#include "agent/tools/inputs.hpp"

namespace kr::agent {
namespace {

using core::Json;

// The entries after the title and overlay tools, written out in full.
constexpr std::string_view kCardAndTransitionDefinitions = R"json(
[
  {"name": "remove_clip",
   "description": "Delete a title or overlay by id.",
   "input_schema": {"type": "object", "properties": {
     "id": {"type": "string"}
   }, "required": ["id"]}},
  {"name": "add_title_card",
   "description": "Insert a title card: a clip with only a background and a centred title (words blurring in), before clip `index` (0 = an intro before the video, the clip count = an outro at the end). The clip after it crossfades in; change that with set_transition. Edit the title with update_clip(title_id). Things at a fixed time move along; pinned titles, zooms and voice-overs stay with the recording.",
   "input_schema": {"type": "object", "properties": {
     "index": {"type": "integer", "description": "Default 0"},
     "content": {"type": "string", "description": "The title, with *accent* words as for add_title"},
     "subtitle": {"type": "string"},
     "duration_ms": {"type": "number", "description": "500\u201310000, default 3000"},
     "background": {"type": "string", "description": "#rrggbb fill; default a dark #0f1220. To show the project's wallpaper or gradient instead, set it afterwards with patch_project: /scenes/0/slices/<index>/krCard/background to null"}
   }, "required": ["content"]}},
  {"name": "remove_title_card",
   "description": "Delete the title card at clip `index` (from get_project clips with titleCard) and the titles on it.",
   "input_schema": {"type": "object", "properties": {
     "index": {"type": "integer"}
   }, "required": ["index"]}},
  {"name": "set_transition",
   "description": "How one clip hands over to the next at a cut: crossfade (dissolve), fade-black (dip to black), blur (the old shot blurs away) or none (a hard cut). Name the incoming clip by index (from get_project clips) or by at_ms, the time of the cut. Clip 0 with fade-black fades the video in from black. The timeline keeps its length.",
   "input_schema": {"type": "object", "properties": {
     "index": {"type": "integer"},
     "at_ms": {"type": "number"},
     "kind": {"type": "string", "enum": ["crossfade", "fade-black", "blur", "none"]},
     "duration_ms": {"type": "number", "description": "100\u20132000, default 500"}
   }, "required": ["kind"]}}
]
)json";

Json typed(const Json& type) {
  Json schema = Json::object();
  schema["type"] = type;
  return schema;
}

Json described(const Json& type, std::string_view description) {
  Json schema = typed(type);
  schema["description"] = description;
  return schema;
}

Json word_list(std::span<const std::string_view> words) {
  Json list = Json::array();
  for (std::string_view word : words) list.push_back(word);
  return list;
}

Json choice(std::span<const std::string_view> words) {
  Json schema = typed("string");
  schema["enum"] = word_list(words);
  return schema;
}

// An object of number members, all required.
Json number_object(std::string_view description, std::initializer_list<std::string_view> keys) {
  Json schema = described("object", description);
  Json properties = Json::object();
  Json required = Json::array();
  for (std::string_view key : keys) {
    properties[std::string(key)] = typed("number");
    required.push_back(key);
  }
  schema["properties"] = std::move(properties);
  schema["required"] = std::move(required);
  return schema;
}

Json text_options() {
  Json map = Json::object();
  map["content"] = described(
      "string",
      "The title; \\n starts a new line; wrap words in * to draw them in the accent colour "
      "(\"The *probability* of success\")");
  map["subtitle"] = described("string", "A smaller line under the title (empty to remove)");
  map["font"] = choice(title_font_names());
  map["size_ratio"] = described(
      "number", "Font size as a fraction of the video height, 0.02\u20130.2 (default 0.06)");
  map["color"] = described("string", "#rrggbb");
  map["accent_color"] = described("string", "#rrggbb for the *starred* words");
  map["align"] = choice(title_align_names());
  map["position"] = number_object(
      "0\u20131 of the video; x is the left edge, centre or right edge by align, y the vertical "
      "centre",
      {"x", "y"});
  return map;
}

Json overlay_look_options() {
  Json map = Json::object();
  map["placement"] = choice(overlay_placement_names());
  map["rect"] = number_object("custom placement, 0\u20131 of the video (top-left x, y)",
                              {"x", "y", "width", "height"});
  map["corner_ratio"] = described("number", "Rounded corners, 0\u20130.5 of the shorter side");
  map["backdrop_blur"] =
      described("number", "Blur the recording behind while it shows, 0\u20131 (shallow focus)");
  map["backdrop_dim"] = described("number", "Darken the recording behind, 0\u20131");
  return map;
}

Json definition(std::string_view name, std::string_view description, Json properties,
                std::initializer_list<std::string_view> required) {
  Json schema = typed("object");
  schema["properties"] = std::move(properties);
  Json required_list = Json::array();
  for (std::string_view key : required) required_list.push_back(key);
  schema["required"] = std::move(required_list);
  Json entry = Json::object();
  entry["name"] = name;
  entry["description"] = description;
  entry["input_schema"] = std::move(schema);
  return entry;
}

}  // namespace

Json layer_tool_definitions() {
  const Json anim_kind = choice(title_anim_kind_names());
  const Json text = text_options();
  const Json look = overlay_look_options();

  Json add_title = Json::object();
  add_title["start_ms"] = typed("number");
  add_title["duration_ms"] = described("number", "Default 3000");
  add_title["shadow"] = described("boolean", "A soft shadow under the letters");
  add_title["anim_in"] = anim_kind;
  add_title["anim_out"] = anim_kind;
  add_title["pinned"] = described(
      "boolean",
      "Default true: stays with its moment of the recording when earlier footage is cut. "
      "false: fixed time in the final video");
  json_object_extend(add_title, text);

  Json add_overlay = Json::object();
  add_overlay["path"] = described(
      "string", "An image (png, jpg, webp \u2026) or video (mp4, mov, webm) file the user named");
  add_overlay["start_ms"] = typed("number");
  add_overlay["duration_ms"] = described("number", "Default 4000, or the video's length");
  add_overlay["shadow"] = described("number", "Drop shadow, 0\u20131");
  add_overlay["anim_in"] = anim_kind;
  add_overlay["anim_out"] = anim_kind;
  add_overlay["pinned"] = described("boolean", "Default true, as for titles");
  json_object_extend(add_overlay, look);

  Json update_clip = Json::object();
  update_clip["id"] = typed("string");
  update_clip["start_ms"] = typed("number");
  update_clip["duration_ms"] = typed("number");
  update_clip["shadow"] =
      described(Json::array({"boolean", "number"}), "Titles: true/false; overlays: 0\u20131");
  update_clip["anim_in"] = anim_kind;
  update_clip["anim_out"] = anim_kind;
  update_clip["anim_ms"] = described("number", "Length of both animations, 100\u20132000 ms");
  update_clip["pinned"] = typed("boolean");
  update_clip["hidden"] = described("boolean", "Hide or show the whole lane the clip is on");
  json_object_extend(update_clip, text);
  json_object_extend(update_clip, look);

  Json definitions = Json::array();
  definitions.push_back(definition(
      "add_title",
      "Put a title over the video: large words, some in an accent colour, with an optional "
      "smaller subtitle, as in product films (\"Every move, simulated.\"). By default each word "
      "blurs in after the previous one and the title blurs out. Titles that overlap in time go "
      "on separate lanes.",
      std::move(add_title), {"content", "start_ms"}));
  definitions.push_back(definition(
      "add_overlay",
      "Show an image or video file over the recording for a while (a product card, a "
      "screenshot, b-roll): centred by default, full frame, picture-in-picture in a corner, or a "
      "custom rect. Videos play silently. backdrop_blur and backdrop_dim put the recording "
      "behind out of focus so the overlay stands out.",
      std::move(add_overlay), {"path", "start_ms"}));
  definitions.push_back(definition(
      "update_clip",
      "Change a title or overlay from get_project (titles, overlays): text and style, timing, "
      "placement, animations, backdrop, pinned.",
      std::move(update_clip), {"id"}));
  for (Json& entry : tool_definitions_from_text("layer", kCardAndTransitionDefinitions)) {
    definitions.push_back(std::move(entry));
  }
  return definitions;
}

}  // namespace kr::agent
