#include "agent/tools/catalogue.hpp"

#include "core/json/json_reader.hpp"
#include "core/log.hpp"

namespace kr::agent {
namespace {

// The project tools' definitions. The descriptions are what the model reads;
// their wording, numbers and tool names are part of the contract with it.
constexpr std::string_view kProjectToolDefinitions = R"json(
[
  {"name": "get_project",
   "description": "The project as it is now: duration, clips (with speed), zooms, masks, camera layouts, voice-overs, and whether there is a transcript. Times are ms on the timeline; items entirely inside a cut have null times. Call this before editing: the user may have changed the project by hand since your last turn.",
   "input_schema": {"type": "object", "properties": {}}},
  {"name": "get_transcript",
   "description": "What was said, word by word, as [start_ms, end_ms, text] on the timeline, plus pauses (gaps of 0.7 s or more between words). Words that were cut are left out. Use it to find a moment by what is said, filler words, silences or retakes. Empty when the recording has no transcript (the user can create one in the Captions panel).",
   "input_schema": {"type": "object", "properties": {
     "start_ms": {"type": "number", "description": "Only words from here (optional)"},
     "end_ms": {"type": "number", "description": "Only words up to here (optional)"}
   }}},
  {"name": "get_activity",
   "description": "What happened in the recording, from its mouse and keyboard log: typing sections [start_ms, end_ms, keys], clicks, and idle stretches (no typing, clicking or mouse movement for 2.5 s or more), on the timeline. Use it for \"the typing part\", \"where nothing happens\" or \"the clicks\". Imported videos and iPhone recordings have no log: then use get_motion and view_frames.",
   "input_schema": {"type": "object", "properties": {
     "start_ms": {"type": "number"},
     "end_ms": {"type": "number"}
   }}},
  {"name": "get_motion",
   "description": "What the picture does over time, measured from the video itself (works for every recording): sections that are still (nothing changes), small (a few pixels change in one place, like typing), or large (scrolling, switching windows, video). A cheap measure: confirm what a section shows with view_frames before acting on it.",
   "input_schema": {"type": "object", "properties": {
     "start_ms": {"type": "number"},
     "end_ms": {"type": "number"}
   }}},
  {"name": "view_frames",
   "description": "Look at the video: stills of the screen at timeline times (at most 8 per call), returned as images. Use them to see what is on screen, find where something happens, or check a section from get_motion. Pick times that tell the sections apart; a few frames are usually enough.",
   "input_schema": {"type": "object", "properties": {
     "at_ms": {"type": "array", "items": {"type": "number"}, "minItems": 1, "maxItems": 8}
   }, "required": ["at_ms"]}},
  {"name": "get_config",
   "description": "Project settings as JSON (background, padding, corners, shadow, cursor, camera, captions, audio, animations, output aspect ratio …). `path` is a JSON pointer inside the project, default \"/config\". Read the current value before changing a setting with patch_project.",
   "input_schema": {"type": "object", "properties": {
     "path": {"type": "string", "description": "JSON pointer, e.g. /config/background"}
   }}},
  {"name": "cut",
   "description": "Remove time ranges from the video (and its recorded audio). All ranges refer to the timeline before this call, so pass every range of one edit together instead of calling cut repeatedly. Later material moves earlier.",
   "input_schema": {"type": "object", "properties": {
     "ranges": {"type": "array", "items": {"type": "object", "properties": {"start_ms": {"type": "number", "description": "Start on the timeline, ms"}, "end_ms": {"type": "number", "description": "End on the timeline, ms"}}, "required": ["start_ms", "end_ms"]}, "minItems": 1}
   }, "required": ["ranges"]}},
  {"name": "set_speed",
   "description": "Play a range at a different speed (2 = twice as fast, 0.5 = slow motion; 0.25 to 16). The clips are split at the range's edges. Use start_ms 0 and the duration for the whole video.",
   "input_schema": {"type": "object", "properties": {
     "start_ms": {"type": "number"},
     "end_ms": {"type": "number"},
     "speed": {"type": "number"}
   }, "required": ["start_ms", "end_ms", "speed"]}},
  {"name": "split",
   "description": "Split in two at a time: the video clip there (a cut point without removing anything), or with id an audio clip, music part or voice-over.",
   "input_schema": {"type": "object", "properties": {
     "at_ms": {"type": "number"},
     "id": {"type": "string"}
   }, "required": ["at_ms"]}},
  {"name": "add_zoom",
   "description": "Zoom into the screen over a range (at least 0.5 s; zooms cannot overlap, so change or remove one that is in the way). Without a target the zoom follows the cursor and clicks (best for most moments); with target {x, y} (0–1 across the recording, 0,0 top left) it stays on that point.",
   "input_schema": {"type": "object", "properties": {
     "start_ms": {"type": "number"},
     "end_ms": {"type": "number"},
     "level": {"type": "number", "description": "Magnification 1–4, default 1.5. About 1.3–1.5 for typing and text (the camera follows the caret), 1.8–2 only for a small button or detail"},
     "target": {"type": "object", "properties": {"x": {"type": "number"}, "y": {"type": "number"}}, "required": ["x", "y"]}
   }, "required": ["start_ms", "end_ms"]}},
  {"name": "update_zoom",
   "description": "Change a zoom from get_project: its range, level, target (null to follow the cursor again), disabled, or instant (no ease in and out).",
   "input_schema": {"type": "object", "properties": {
     "id": {"type": "string"},
     "start_ms": {"type": "number"},
     "end_ms": {"type": "number"},
     "level": {"type": "number"},
     "target": {"type": ["object", "null"], "properties": {"x": {"type": "number"}, "y": {"type": "number"}}},
     "disabled": {"type": "boolean"},
     "instant": {"type": "boolean"}
   }, "required": ["id"]}},
  {"name": "add_auto_zooms",
   "description": "Zoom in automatically around the recording's mouse clicks and typing, like the editor's automatic zoom button. Replaces the existing zooms unless keep_existing is true (then only the automatic zooms that fit between them are added).",
   "input_schema": {"type": "object", "properties": {
     "keep_existing": {"type": "boolean"},
     "level": {"type": "number", "description": "Magnification for all of them, default 1.5"}
   }}},
  {"name": "patch_project",
   "description": "Change any value of the project file (project.json) with JSON Patch operations: {op: \"replace\" | \"add\" | \"remove\", path: JSON pointer, value}. Use it for settings (paths under /config) and for anything the other tools do not cover. Times stored in the file are source times (ms into the recording), not timeline times. The whole patch is rejected if the result is not a valid project.",
   "input_schema": {"type": "object", "properties": {
     "ops": {"type": "array", "minItems": 1, "items": {"type": "object", "properties": {"op": {"type": "string", "enum": ["replace", "add", "remove"]}, "path": {"type": "string"}, "value": {}}, "required": ["op", "path"]}}
   }, "required": ["ops"]}},
  {"name": "get_options",
   "description": "What the pickers offer and where every setting lives: wallpapers, gradients, music tracks (those the user hearted have favorite: true), the user's favourite Jamendo tracks (favoriteMusic), cursor sets, camera looks (LUTs), saved presets, recorded audio tracks, and a map of the sidebar's settings to project paths with their ranges. Read it before changing a setting you have not changed before.",
   "input_schema": {"type": "object", "properties": {}}},
  {"name": "apply_preset",
   "description": "Apply one of the user's saved presets (names from get_options presets) to the project's look.",
   "input_schema": {"type": "object", "properties": {
     "name": {"type": "string"}
   }, "required": ["name"]}},
  {"name": "search_photos",
   "description": "Search Unsplash for a background photo. Returns photos with an id, a description when Unsplash has one, the photographer and the main colour; then call use_photo with the best match. An empty query lists popular wallpapers.",
   "input_schema": {"type": "object", "properties": {
     "query": {"type": "string"}
   }, "required": ["query"]}},
  {"name": "use_photo",
   "description": "Download an Unsplash photo from search_photos into the project and make it the background. The result has the credit line for the photographer: always give it to the user and tell them to put it in the video's description wherever they publish it.",
   "input_schema": {"type": "object", "properties": {
     "id": {"type": "string"}
   }, "required": ["id"]}},
  {"name": "search_music",
   "description": "Search Jamendo for free Creative Commons background music. First look at the user's favourites: get_options favoriteMusic (Jamendo tracks: call use_music with its id) and the bundled tracks with favorite: true in get_options music (set_music). When one fits what they ask for, use it and do not search. Search only when no favourite fits and the bundled tracks (get_options music) do not either. Only CC BY tracks come back (usable under any video, commercial ones too, as long as the artist is credited). Returns tracks with an id, name, artist, length in seconds and licence; then call use_music with the best match. Search with a few mood or genre words (\"calm piano\", \"upbeat corporate\"). An empty query lists this month's popular tracks. instrumental (default true) leaves out songs with vocals, which compete with a voice.",
   "input_schema": {"type": "object", "properties": {
     "query": {"type": "string"},
     "instrumental": {"type": "boolean"}
   }, "required": ["query"]}},
  {"name": "use_music",
   "description": "Download a Jamendo track (a get_options favoriteMusic id or a search_music result) into the project and make it the background music for the whole video (like set_music; never a voice-over). The result has the credit line the licence requires: always give it to the user and tell them to put it in the video's description wherever they publish it.",
   "input_schema": {"type": "object", "properties": {
     "id": {"type": "string"},
     "volume": {"type": "number"}
   }, "required": ["id"]}},
  {"name": "favorite_music",
   "description": "Add a music track to the user's favourites (Audio → Favorites, kept for every project), or take it out with favorite: false. Use it when the user says they like the music, or asks to keep, save or favourite it. Leave out track for the background music playing now; otherwise track is a name from get_options music, a Jamendo id (favoriteMusic or a search_music result), or a music file in the project (as set_music shows it). It does not change the video.",
   "input_schema": {"type": "object", "properties": {
     "track": {"type": "string"},
     "favorite": {"type": "boolean"}
   }}},
  {"name": "import_file",
   "description": "Bring a file the user named (a path on this computer) into the project and use it: as the background image, as music, or as a camera look (.cube LUT). For background music the path can also be an https:// link to an audio file (MP3, M4A, AAC, WAV, OGG, FLAC or AIFF), which is downloaded.",
   "input_schema": {"type": "object", "properties": {
     "path": {"type": "string"},
     "use_as": {"type": "string", "enum": ["background", "music", "camera_look"]}
   }, "required": ["path", "use_as"]}},
  {"name": "transcribe",
   "description": "Start transcribing the recording on this computer (as Captions → Generate transcript). It runs in the background for a minute or more and replaces an existing transcript; tell the user to ask again when it is done for edits that need the words.",
   "input_schema": {"type": "object", "properties": {
     "language": {"type": "string", "description": "Code such as en or de; omit to detect"}
   }}},
  {"name": "open_export",
   "description": "Open the export dialog so the user can export the video.",
   "input_schema": {"type": "object", "properties": {}}},
  {"name": "undo_answers",
   "description": "Undo your own earlier answers in this chat: the project goes back to how it was before the last `count` answers that changed it (default 1), or before your first one with all: true. Use it for \"undo that\", \"undo all your changes\" or \"go back to how it was\" instead of reversing edits one by one. Edits the user made by hand after those answers are undone too, so say so when there were any. get_project's answersToUndo says how many there are.",
   "input_schema": {"type": "object", "properties": {
     "count": {"type": "integer", "minimum": 1},
     "all": {"type": "boolean"}
   }}},
  {"name": "seek",
   "description": "Move the editor's playhead, e.g. to show the user a moment you changed.",
   "input_schema": {"type": "object", "properties": {
     "at_ms": {"type": "number"}
   }, "required": ["at_ms"]}}
])json";

}  // namespace

core::Json tool_definitions_from_text(std::string_view family, std::string_view text) {
  auto definitions = core::parse_json(text);
  if (!definitions || !definitions->is_array()) {
    core::logger("kr_agent::tools")
        ->error("the {} tool definitions do not read: {}", family,
                definitions ? std::string("not an array") : definitions.error().display());
    return core::Json::array();
  }
  return std::move(*definitions);
}

core::Json tool_definitions() {
  // Read once; every caller gets its own copy.
  static const core::Json definitions =
      tool_definitions_from_text("project", kProjectToolDefinitions);
  return definitions;
}

}  // namespace kr::agent
