#include "agent/items/remove_tool.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/items/stored_lists.hpp"
#include "agent/tools/inputs.hpp"
#include "engine/audio_lanes.hpp"
#include "engine/timeline.hpp"
#include "project/editing/audio_clips.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

enum class Kind { Zooms, Masks, Layouts, VoiceOvers, Music, AudioClips, Titles, Overlays };

struct KindName {
  std::string_view name;
  Kind kind;
};

constexpr std::array<KindName, 8> kKinds = {{
    {"zooms", Kind::Zooms},
    {"masks", Kind::Masks},
    {"layouts", Kind::Layouts},
    {"voice_overs", Kind::VoiceOvers},
    {"music", Kind::Music},
    {"audio_clips", Kind::AudioClips},
    {"titles", Kind::Titles},
    {"overlays", Kind::Overlays},
}};

// The kind `all` names: nothing when it is absent or not a text.
TextResult<std::optional<Kind>> kind_from_input(const core::Json& input) {
  const auto all = input_text(input, "all");
  if (!all) return std::optional<Kind>();
  for (const KindName& entry : kKinds) {
    if (entry.name == *all) return std::optional<Kind>(entry.kind);
  }
  return fail("unknown kind " + std::string(*all));
}

// The texts of `ids` when it is a list, sorted and without repeats, so that
// a repeated id counts once and a look-up is a binary search. They point
// into `input`.
std::vector<std::string_view> ids_from_input(const core::Json& input) {
  std::vector<std::string_view> ids;
  const core::Json* given = core::json_member(input, "ids");
  const auto* items = given ? given->get_ptr<const core::Json::array_t*>() : nullptr;
  if (!items) return ids;
  for (const core::Json& item : *items) {
    if (const auto* text = item.get_ptr<const std::string*>()) ids.push_back(*text);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

bool is_title_track(const project::Track& track) {
  return track.kind == project::TimelineTrackKind::Text;
}

bool is_overlay_track(const project::Track& track) {
  return track.kind == project::TimelineTrackKind::Video && track.role == "overlay";
}

// Drops the tracks that `matches`; the number of clips they held.
template <class Matches>
std::size_t drop_tracks(std::vector<project::Track>& tracks, Matches matches) {
  std::size_t clips = 0;
  for (const project::Track& track : tracks) {
    if (matches(track)) clips += track.clips.size();
  }
  std::erase_if(tracks, matches);
  return clips;
}

// Empties `items`; how many there were.
template <class Item>
std::size_t clear_all(std::vector<Item>& items) {
  const std::size_t n = items.size();
  items.clear();
  return n;
}

// Deletes the items whose id is one of `ids` (sorted); how many went.
template <class Item>
std::size_t erase_ids(std::vector<Item>& items, const std::vector<std::string_view>& ids) {
  return std::erase_if(items, [&](const Item& item) {
    return std::binary_search(ids.begin(), ids.end(), std::string_view(item.id));
  });
}

// What the tool works on: the scene's own lists in place; the music, the
// detached audio clips and the tracks as copies that are stored only once
// something was deleted. The audio clips and the tracks are long lists read
// only when the call may delete from them.
struct RemoveLists {
  project::Scene& scene;
  std::vector<project::MusicClip> music;
  std::optional<std::vector<project::AudioClip>> audio;
  std::optional<std::vector<project::Track>> tracks;
};

std::size_t remove_kind(RemoveLists& lists, Kind kind) {
  project::Scene& scene = lists.scene;
  switch (kind) {
    case Kind::Zooms: return clear_all(scene.zooms);
    case Kind::Masks: return clear_all(scene.masks);
    case Kind::Layouts: return clear_all(scene.layouts);
    case Kind::VoiceOvers: return clear_all(scene.voiceOvers);
    case Kind::Music: return clear_all(lists.music);
    case Kind::AudioClips: return lists.audio ? clear_all(*lists.audio) : 0;
    case Kind::Titles: return drop_tracks(*lists.tracks, is_title_track);
    case Kind::Overlays: return drop_tracks(*lists.tracks, is_overlay_track);
  }
  return 0;
}

std::size_t remove_ids(RemoveLists& lists, const std::vector<std::string_view>& ids) {
  project::Scene& scene = lists.scene;
  std::size_t count = erase_ids(scene.zooms, ids) + erase_ids(scene.masks, ids) +
                      erase_ids(scene.layouts, ids) + erase_ids(scene.voiceOvers, ids) +
                      erase_ids(lists.music, ids);
  if (lists.audio) {
    count += erase_ids(*lists.audio, ids);
    project::compact_audio_clip_layers(*lists.audio);
  }
  if (lists.tracks) {
    for (std::string_view id : ids) {
      if (project::tracks_remove_clip(*lists.tracks, id)) ++count;
    }
  }
  return count;
}

}  // namespace

ToolAnswer remove_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const auto kind, kind_from_input(input));
  const std::vector<std::string_view> ids = ids_from_input(input);
  project::Project& project = context.project;
  project::Scene& scene = project.scenes.front();
  const engine::SegmentList segments = engine::timeline_segments(scene.slices);
  RemoveLists lists{scene, engine::project_music_clips(project, segments), std::nullopt,
                    std::nullopt};
  if (kind == Kind::AudioClips || stored_audio_clips_have_id(scene, ids)) {
    lists.audio = project::read_scene_audio_clips(scene);
  }
  if (kind == Kind::Titles || kind == Kind::Overlays || stored_tracks_have_clip(scene, ids)) {
    lists.tracks = project::read_scene_tracks(scene);
  }
  // A project without music leaves its music settings and any stored parts
  // (which play only once it has music again) as they are.
  const bool had_music = !lists.music.empty();

  // The scene's own lists change in place only by deleting, so when nothing
  // was deleted they are as they were.
  std::size_t count = kind ? remove_kind(lists, *kind) : 0;
  if (!ids.empty()) count += remove_ids(lists, ids);
  if (count == 0) return fail(std::string("nothing matched: check the ids with get_project"));

  if (lists.tracks) project::write_scene_tracks(scene, std::move(*lists.tracks));
  if (had_music) {
    if (lists.music.empty()) {
      project.config.audio.backgroundAudioFileName.reset();
      project::write_scene_music_clips(scene, std::nullopt);
    } else {
      project::write_scene_music_clips(scene, std::move(lists.music));
    }
  }
  if (lists.audio) project::write_scene_audio_clips(scene, std::move(lists.audio));
  const std::string summary =
      count == 1 ? std::string("Removed 1 item") : "Removed " + std::to_string(count) + " items";
  return tool_edit(core::Json{{"removed", count}}, summary);
}

}  // namespace kr::agent
