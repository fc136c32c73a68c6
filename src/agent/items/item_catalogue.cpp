// The catalogue entries of the item tools. The descriptions are what the
// model reads; their wording, numbers and tool names are part of the contract
// with it. The entries are one constant text; the three fragments that
// several entries share (the area schema of the mask tools, the layout kinds,
// the narration voice description) stand as null there and are filled in
// from one definition each.

#include <string_view>

#include "agent/bridge/value_lists.hpp"
#include "agent/items/item_tools.hpp"
#include "agent/tools/catalogue.hpp"
#include "core/json/json_reader.hpp"

namespace kr::agent {
namespace {

using core::Json;

constexpr std::string_view kItemDefinitions = R"json(
[
  {"name": "add_mask",
   "description": "Blur part of the screen (passwords, emails, private details) or highlight it (everything else is dimmed) over a range.",
   "input_schema": {"type": "object", "properties": {
     "start_ms": {"type": "number"},
     "end_ms": {"type": "number"},
     "kind": {"type": "string", "enum": ["blur", "highlight"]},
     "areas": {"type": "array", "items": null, "minItems": 1}
   }, "required": ["start_ms", "end_ms", "kind", "areas"]}},
  {"name": "update_mask",
   "description": "Change a mask from get_project: range, kind, areas (replaces them), blur 4\u2013100, dim 0\u20131 (highlight), disabled.",
   "input_schema": {"type": "object", "properties": {
     "id": {"type": "string"},
     "start_ms": {"type": "number"},
     "end_ms": {"type": "number"},
     "kind": {"type": "string", "enum": ["blur", "highlight"]},
     "areas": {"type": "array", "items": null},
     "blur": {"type": "number"},
     "dim": {"type": "number"},
     "disabled": {"type": "boolean"}
   }, "required": ["id"]}},
  {"name": "add_layout",
   "description": "Use a different camera layout over a range (the rest of the video keeps /config/defaultLayout). Only matters when a camera was recorded.",
   "input_schema": {"type": "object", "properties": {
     "start_ms": {"type": "number"},
     "end_ms": {"type": "number"},
     "type": {"type": "string", "enum": null}
   }, "required": ["start_ms", "end_ms", "type"]}},
  {"name": "update_layout",
   "description": "Change a camera layout from get_project: range, type, disabled.",
   "input_schema": {"type": "object", "properties": {
     "id": {"type": "string"},
     "start_ms": {"type": "number"},
     "end_ms": {"type": "number"},
     "type": {"type": "string", "enum": null},
     "disabled": {"type": "boolean"}
   }, "required": ["id"]}},
  {"name": "remove",
   "description": "Delete items by id (zooms, masks, camera layouts, voice-overs, music parts, audio clips, titles, overlays), or every item of one kind.",
   "input_schema": {"type": "object", "properties": {
     "ids": {"type": "array", "items": {"type": "string"}},
     "all": {"type": "string", "enum": ["zooms", "masks", "layouts", "voice_overs", "music", "audio_clips", "titles", "overlays"]}
   }}},
  {"name": "set_audio_detached",
   "description": "Detach the recorded audio (microphone, system audio) from the video so it becomes clips you can split, move, speed up, mute or delete on their own (update_audio, split with an id), or relink it (detached false: it follows the video clips again and its own edits are dropped).",
   "input_schema": {"type": "object", "properties": {
     "detached": {"type": "boolean"}
   }, "required": ["detached"]}},
  {"name": "update_audio",
   "description": "Change an audio item from get_project (a detached audio clip, a music part or a voice-over): start_ms moves it on the timeline; volume (0\u20132, 1 = as recorded); muted; speed (audio clips, 0.25\u201316); boost_db (audio clips and voice-overs: 0, 6, 12 or 18 dB of gain with a limiter, for a quiet clip; that clip only); disabled (voice-overs); duration_ms, fade_in_ms, fade_out_ms and track (music parts; track from get_options music).",
   "input_schema": {"type": "object", "properties": {
     "id": {"type": "string"},
     "start_ms": {"type": "number"},
     "volume": {"type": "number"},
     "muted": {"type": "boolean"},
     "speed": {"type": "number"},
     "disabled": {"type": "boolean"},
     "boost_db": {"type": "number"},
     "duration_ms": {"type": "number"},
     "fade_in_ms": {"type": "number"},
     "fade_out_ms": {"type": "number"},
     "track": {"type": "string"}
   }, "required": ["id"]}},
  {"name": "add_narration",
   "description": "Read text aloud with an AI voice (made on this computer) and add it as a voice-over take starting at start_ms; its words become captions. Write it as spoken sentences in the narration language (the editor context names it; a native narrator reads only its own language, so translate the user's words into it when they wrote in another), and use one call per passage you place (one per section of the video); the result gives the take's end, so the next starts after it. Keep each passage within the part of the video it describes. On this computer, free: am_fenrir male, am_michael male, am_puck male, af_heart female, af_bella female, af_nicole female. The narrator is the one the user selected in the Narration panel (get_options narrationVoice): leave voice out so it reads, and never choose a voice yourself; give voice only when the user asks for a different voice in their message (by name, or \"studio quality\", \"a female voice\" \u2026). ElevenLabs (studio quality, read online): el_eric male (when the user asks for studio quality or a more realistic voice without naming one), el_brian male, el_george male British, el_daniel male British, el_sarah female, el_matilda female, el_alice female British, el_jessica female; these read every language. More ElevenLabs voices, native speakers of other languages, are in get_options cloudVoices (voice, name, female, style, language): for narration in another language the user selects a native narrator in the panel; suggest one only if they ask. The cloudVoices entry with studio true is the user's own voice cloned by ElevenLabs (studio quality, read online): use it when they ask for their own voice in studio quality, more realistic or with ElevenLabs. language: the language the text is in, as a code (\"es\", \"fr\", \"de\", \"ja\"); leave it out for the language chosen in the Narration panel (narrationLanguage in get_options, English when absent), and give it when the user asks for narration in another language, writing the text in that language. Only ElevenLabs voices read languages other than English. The user's own voices are in get_options myVoices by name, read free on this computer. When they ask for a voice by name (\"narrate with Tolva\"), use that entry's voice; my_voice alone is the one chosen in the Narration panel (use it when they ask for their own voice without a name; it fails if they have not made it under Narration \u2192 My voice, so tell them to; the first reading downloads its model, about 0.7 GB, and it reads slower than the other voices). Leave speed out too (the panel's), and keep the panel's narrator for the whole video unless asked. speed 0.7\u20131.3 (1 = normal; ElevenLabs reads 0.7\u20131.2). The first on-device narration downloads the voice model (about 330 MB) and can take a minute. Lower the music (set_music volume 0.2\u20130.3) so the voice is heard.",
   "input_schema": {"type": "object", "properties": {
     "text": {"type": "string"},
     "start_ms": {"type": "number"},
     "voice": {"type": "string", "description": null},
     "speed": {"type": "number"},
     "language": {"type": "string"}
   }, "required": ["text", "start_ms"]}},
  {"name": "update_narration",
   "description": "Read a narration take again, in the same place: new text, another voice, another speed or another language (give any of them; what is left out stays, except language, which is the Narration panel's unless given). id is a voice-over from get_project that has aiVoice (one recorded with a microphone cannot be read again). Use it when the user asks to change what a narration says, or to narrate it in another voice (\"make the intro Tolva's voice\"); to change every take's voice, call it once per take.",
   "input_schema": {"type": "object", "properties": {
     "id": {"type": "string"},
     "text": {"type": "string"},
     "voice": {"type": "string", "description": null},
     "speed": {"type": "number"},
     "language": {"type": "string"}
   }, "required": ["id"]}},
  {"name": "set_music",
   "description": "Background music for the whole video: track (a name from get_options music, a file brought in with import_file or use_music, or null for no music), volume 0\u20131 (0.2\u20130.3 sits under a voice), muted. Choosing a track replaces the music parts' own tracks.",
   "input_schema": {"type": "object", "properties": {
     "track": {"type": ["string", "null"]},
     "volume": {"type": "number"},
     "muted": {"type": "boolean"}
   }}},
  {"name": "add_music",
   "description": "Music over a range only (another part when there is music already). Without track it plays the project's music; with one, that track.",
   "input_schema": {"type": "object", "properties": {
     "start_ms": {"type": "number"},
     "end_ms": {"type": "number"},
     "track": {"type": "string"}
   }, "required": ["start_ms", "end_ms"]}}
]
)json";

constexpr std::string_view kAreaSchema = R"json(
{"type": "object",
 "description": "Part of the screen, 0\u20131 across the recording (x, y of the top-left corner)",
 "properties": {
   "x": {"type": "number"},
   "y": {"type": "number"},
   "width": {"type": "number"},
   "height": {"type": "number"}
 },
 "required": ["x", "y", "width", "height"]}
)json";

constexpr std::string_view kVoiceDescription = R"json(
"A voice id from the list above, a voice from get_options myVoices (its voice, or simply its name, e.g. \"Tolva\"), my_voice for the user's own voice chosen in the Narration panel, or a voice's name (\"Heart\", \"Eric\"). Leave it out unless the user names a different voice in their message: left out, the narrator chosen in the Narration panel reads (get_options narrationVoice)."
)json";

// The value of a constant JSON text of this file, which tests cover.
Json constant_value(std::string_view text) { return core::parse_json(text).value_or(Json()); }

// The schema of property `key` of the entry at `index`.
Json& property(Json& definitions, std::size_t index, const char* key) {
  return definitions[index]["input_schema"]["properties"][key];
}

}  // namespace

Json item_tool_definitions() {
  Json definitions = tool_definitions_from_text("item", kItemDefinitions);
  if (definitions.size() != 11) return definitions;
  const Json area = constant_value(kAreaSchema);
  const Json voice = constant_value(kVoiceDescription);
  const Json kinds = layout_kind_values();
  property(definitions, 0, "areas")["items"] = area;
  property(definitions, 1, "areas")["items"] = area;
  property(definitions, 2, "type")["enum"] = kinds;
  property(definitions, 3, "type")["enum"] = kinds;
  property(definitions, 7, "voice")["description"] = voice;
  property(definitions, 8, "voice")["description"] = voice;
  return definitions;
}

}  // namespace kr::agent
