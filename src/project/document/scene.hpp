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

// Reads one element of a project's `scenes` array: an object (anything else
// fails expecting "struct Scene"). `type`, `id` and `name` are required and
// looked for in this order; `index` (an integer 0..4294967295) reads as 0 and
// the five lists as empty when missing; a list must be an array ("a
// sequence", null included) whose elements are read by their record readers,
// the first failure ending the read. Other keys are kept in order.
ReadResult<Scene> deserialize_scene(Json value);
// type, id, name, index (an integer), zooms, slices, layouts, masks,
// voiceOvers (always, [] when empty), then the extras.
Json serialize_scene(const Scene& scene);

// True for the keys the scene record names ("type", "id", "zooms", ...), which
// never belong in its extra keys.
bool scene_declares_key(std::string_view key);
// Inserts the key `scenes` into `project` with one object per scene, in list
// order.
void serialize_scenes(const std::vector<Scene>& scenes, Json::object_t& project);

// A new scene of type "recording" with a fresh id, the given name and index,
// empty lists and no extra keys.
Scene new_recording_scene(std::string name, std::uint32_t index);

template <> struct JsonCodec<Scene> : CodecOf<deserialize_scene, serialize_scene> {};

}  // namespace kr::project
