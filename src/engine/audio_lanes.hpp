#pragma once
// The audio items of the timeline and the numbered lanes they sit on.
//
// Three kinds of audio play under the video: recorded audio (microphone and
// system sound, the scene's `krAudioClips`, or derived from its slices while
// it has no such list), voice-over takes (the scene's `voiceOvers`, anchored
// to a source time) and music (`krMusicClips`, or one clip derived from the
// configured background audio). This file places each kind on the output
// timeline, splits a take, gathers all items into one lane list, packs
// overlapping items onto separate lanes and writes lanes and moved starts back
// into the project.
//
// The export's mix and the audio player take the placements; the editor
// normalises the lanes after every edit and when a project opens.
//
// The stored records call a lane a "layer": `layer` of a recorded-audio or
// music clip and `krLayer` of a voice-over take hold its lane number, and
// `AudioClipPlacement::layer` keeps that stored name. Everything else here
// says "lane".
//
// The project-level operations work on the project's first scene; a project
// without a scene has no lane items and nothing is written to it. Times are
// output milliseconds unless called source times. Nothing here fails.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/timeline.hpp"
#include "project/config/audio.hpp"
#include "project/document/project.hpp"
#include "project/document/scene.hpp"
#include "project/timeline/audio_clip.hpp"
#include "project/timeline/music_clip.hpp"

namespace kr::engine {

// The highest loudness boost a clip or take gets, in dB.
inline constexpr double kMaxBoostDb = 24;
// The least either part of a split voice-over keeps, in ms.
inline constexpr double kMinVoiceOverSplitMs = 200;
// Id prefixes of the voice-over and music items in a lane list.
inline constexpr std::string_view kVoiceOverItemPrefix = "vo:";
inline constexpr std::string_view kMusicItemPrefix = "mu:";

// A recorded-audio clip on the output timeline.
struct AudioClipPlacement {
  std::string id;  // the stored clip's id; for a derived clip, its slice's id
  double output_start_ms = 0;
  double output_end_ms = 0;
  double source_start_ms = 0;  // the recording range it plays
  double source_end_ms = 0;
  double speed = 1;    // source ms per output ms
  double volume = 1;   // linear gain, the configured microphone gain included
  double boost_db = 0; // 0 to 24
  std::uint32_t layer = 0;  // the lane
  project::AudioTrackKind track = project::AudioTrackKind::Microphone;
  bool muted = false;  // the clip or its whole track is muted
};

// A voice-over take on the output timeline.
struct VoiceOverPlacement {
  std::string id;
  std::string file_name;
  double output_start_ms = 0;
  double output_end_ms = 0;   // never past the end of the video
  double file_offset_ms = 0;  // where playback starts in the file
  double volume = 1;
  double boost_db = 0;        // 0 to 24
  std::uint32_t lane = 0;  // the take's `krLayer`
  bool disabled = false;
};

// An entry of the lane list: recorded-audio clips as stored, voice-overs as
// "vo:" + the take's id and music as "mu:" + the clip's id. A voice-over or
// music item has `outputStartMs` = its start, `sourceStartMs` 0,
// `sourceEndMs` = its length, speed 1, volume 1 and `layer` = its lane. An
// item covers `outputStartMs` to project::audio_clip_output_end.
using LaneItem = project::AudioClip;

enum class LaneItemKind { RecordedAudio, VoiceOver, Music };

// The kind an item's id names: "vo:..." a voice-over, "mu:..." music (at
// least three characters either way), anything else recorded audio.
LaneItemKind lane_item_kind(std::string_view id);

// The recorded-audio clips of `tracks` (in the order asked for when derived).
// The microphone boost of the configuration (`krMicrophoneBoostDb` when
// finite, else 0) and every clip's own boost are clamped to 0..24.
// - With a `krAudioClips` list: its clips of the wanted tracks in list order,
//   each ending at project::audio_clip_output_end. A microphone clip's volume
//   is multiplied by the configured `volume`, it is muted when it or the
//   microphone is, and it takes its own finite boost, else the microphone
//   boost. A system-audio clip keeps its volume, is muted when it or system
//   audio is, and takes its own finite boost, else 0.
// - Without: one clip per video slice and wanted track over the slice's
//   segment, id the slice's, speed 1 / timeScale (1 when that is not above 0),
//   lane 0; microphone at the slice's `volume` x the configured `volume` with
//   the microphone boost, system audio at `systemAudioVolume` with boost 0.
//   Cards give nothing.
std::vector<AudioClipPlacement> scene_audio_clips(const project::Scene& scene,
                                                  const std::vector<project::AudioTrackKind>& tracks,
                                                  const project::AudioConfig& audio);
// The same over the scene's `krAudioClips` as the caller already read them
// (`stored`: none when the scene has no list), read once per frame.
std::vector<AudioClipPlacement> scene_audio_clips(const project::Scene& scene,
                                                  const std::vector<project::AudioTrackKind>& tracks,
                                                  const project::AudioConfig& audio,
                                                  const std::optional<std::vector<project::AudioClip>>& stored);

// The scene's playable takes, sorted by output start (stable, equal starts in
// take order). A take is left out when its file name is empty, its duration is
// not above 0, its anchor is not shown (cut) or nothing of it lies before the
// end of the video. It plays from its anchor's output time for
// voiceoverDurationMs x timeScale (timeScale taken as 1 when not above 0),
// cut at the end of the video; the file offset is `krFileOffsetMs` when above
// 0, else 0, and the boost `krBoostDb` clamped to 0..24 when finite, else 0.
// `segments` must be built from the scene's slices.
std::vector<VoiceOverPlacement> voice_over_placements(const project::Scene& scene,
                                                      const SegmentList& segments);

// Splits the take `id` at output time `t`: the take keeps its id and plays up
// to `t`; a copy of it (every field and extra key) with a new id, anchored at
// the source time shown at `t` and reading the file from where the first part
// stopped, is inserted right after it. Refused (nothing changes, none
// returned) when the take has no placement, either part would be shorter than
// 200 output ms, or `t` has no source time. Output time into the take becomes
// file time through the take's timeScale. Returns the new take's id.
std::optional<std::string> split_voice_over(project::Scene& scene, const SegmentList& segments,
                                            std::string_view id, double t);

// The music of the project: nothing without a configured
// `backgroundAudioFileName`; else the first scene's `krMusicClips` when it has
// that list; else one clip "music" over the whole video (no file of its own,
// no volume, file offset 0, fades of 1000 ms, lane 0, not muted).
std::vector<project::MusicClip> project_music_clips(const project::Project& project,
                                                    const SegmentList& segments);

// The lane list of the first scene: its stored `krAudioClips`, then one item
// per voice-over placement (in placement order), then one per music clip.
// Stored music keeps its lane; the derived clip takes the lowest lane on
// which it overlaps nothing listed before it.
std::vector<LaneItem> lane_items(const project::Project& project, const SegmentList& segments);
// The same over the first scene's `krAudioClips` as the caller already read
// them (`stored`: none when the scene has no list), read once per frame.
std::vector<LaneItem> lane_items(const project::Project& project, const SegmentList& segments,
                                 const std::optional<std::vector<project::AudioClip>>& stored);

// Packs the lane list: in the order recorded audio, voice-overs, music, each
// kind by output start, an item keeps its lane unless it overlaps an item
// already placed there, else it takes the lowest lane where it overlaps none;
// then the lanes are numbered densely from 0. Writes the result (see
// `write_lanes`) when an item's lane changed, or when the scene has no
// `krMusicClips` (so that a derived music clip is stored).
void normalize_lanes(project::Project& project, const SegmentList& segments);

// Writes lanes and starts back from `items` (matched by id, first match):
// stored recorded-audio clips take the item's lane and start (nothing is
// written without a `krAudioClips` list); a take takes the item's lane and is
// re-anchored at the source time of the item's start when it has no
// placement or its placement starts more than 0.5 ms away; the clips of
// `project_music_clips` take lane and start, and the whole music list is
// stored under `krMusicClips` when it is not empty. A stored list in which
// nothing changes is left as it is (a derived music clip is always stored).
void write_lanes(project::Project& project, const SegmentList& segments,
                 std::span<const LaneItem> items);

// Moves the item `id` by `step` lanes (project::shift_audio_clip_layer over
// the lane list) and writes the result. Returns the item's new lane, or none
// when nothing changed (nothing is written then).
std::optional<std::uint32_t> move_lane_item(project::Project& project, const SegmentList& segments,
                                            std::string_view id, std::int32_t step);

// One above the highest lane in `items`: 1 for an empty list.
std::uint32_t next_free_lane(std::span<const LaneItem> items);

}  // namespace kr::engine
