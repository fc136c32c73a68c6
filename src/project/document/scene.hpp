#pragma once
// A scene: the edit of one recording session inside a project. The editor,
// the timeline engine and the agent's tools work on the first scene of a
// project's list.
//
// The program's own timeline extensions live in the scene's extra keys, where
// the scene record treats them like any other unknown key: `krTracks` (tracks
// and their clips), `krMedia` (media items), `krAudioClips` (recorded audio
// detached from the slices), `krMusicClips` and `krChapters`. Their readers
// and writers look up, replace (`extra[key] = value`, in place) and remove
// (`extra.swap_remove(key)`) one key at a time.
//
// Nothing is enforced across items: identifiers need not be unique, lists
// need not be sorted and ranges may overlap.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "project/document/items.hpp"
#include "project/document/slice.hpp"
#include "project/document/zoom.hpp"
#include "project/record.hpp"

namespace kr::project {

struct Scene {
  std::string type;  // "recording" for every scene this program makes
  std::string id;
  std::string name;  // "Default" for the scene of a new package
  std::uint32_t index = 0;  // recording session number, 0 for the first
  std::vector<Zoom> zooms;
  std::vector<Slice> slices;  // in timeline order
  std::vector<Layout> layouts;
  std::vector<Mask> masks;
  std::vector<VoiceOver> voiceOvers;
  JsonMap extra;  // never holds one of the nine keys above when read
};

// A scene of the older flat document form, as read; the flat-project
// migration turns it into a Scene. The loose lists hold their entries exactly
// as read (numbers keep their integer or float kind).
struct FlatScene {
  std::string id;
  std::string name;
  std::string type;
  std::uint32_t sessionIndex = 0;
  std::vector<Json> zoomRanges;
  std::vector<Slice> slices;
  // Absent differs from empty: the migration takes the layouts from `layouts`
  // whenever it is present.
  std::optional<std::vector<Json>> layouts;
  std::optional<std::vector<Json>> cameraModes;
  std::vector<Json> masks;
  std::vector<Json> resolvedTypingSpeedIncreaseSuggestions;
  std::vector<Json> voiceOvers;
  JsonMap extra;
};

// Reads one element of a project's `scenes` array: an object (anything else
// fails expecting "struct Scene"). `type`, `id` and `name` are required and
// looked for in this order; `index` (an integer 0..4294967295) reads as 0 and
// the five lists as empty when missing; a list must be an array ("a
// sequence", null included) whose elements are read by their record readers,
// the first failure ending the read. Other keys are kept in order.
ReadResult<Scene> deserialize_scene(Json value);
// type, id, name, index (an integer), zooms, slices, layouts, masks,
// voiceOvers (always, [] when empty), then the extras.
Json scene_to_json(const Scene& scene);

// True for the keys the scene record names ("type", "id", "zooms", ...), which
// never belong in its extra keys.
bool scene_declares_key(std::string_view key);
// Inserts the key `scenes` into `project` with one object per scene, in list
// order.
void serialize_scenes(const std::vector<Scene>& scenes, Json::object_t& project);

// Reads the value of a flat document's `scenes` key: an array ("a sequence")
// of objects ("struct Scene"). In each, `id`, `name` and `type` are required
// in this order; `sessionIndex` reads as 0 when missing; the lists read as
// empty when missing and refuse null ("a sequence"), except `layouts` and
// `cameraModes`, which are absent when missing or null.
ReadResult<std::vector<FlatScene>> deserialize_flat_scenes(Json value);

// A new scene of type "recording" with a fresh id, the given name and index,
// empty lists and no extra keys.
Scene new_recording_scene(std::string name, std::uint32_t index);

template <> struct JsonCodec<Scene> : CodecOf<deserialize_scene, scene_to_json> {};

}  // namespace kr::project
