#pragma once
// What the timeline's audio lanes show, worked out without drawing: the
// lanes' labels, the entries of the voice-over takes and music clips with
// the lane each is drawn on, the items' label texts, the waveform bars and
// fade ramps, and the waveform peaks of takes and music files, kept in the
// panel's state between frames.
//
// The drawing lanes (studio/timeline/track_lanes.hpp, audio_lanes.hpp) call
// these every frame on the GUI thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_player.hpp"
#include "engine/audio_lanes.hpp"
#include "project/timeline/audio_clip.hpp"
#include "project/timeline/music_clip.hpp"
#include "app/editor/panel_states.hpp"

namespace kr::app {

struct EditorState;

// The lanes' pitch: a lane is 44 high with 4 between lanes.
inline constexpr float kAudioLanePitch = 48;
// A detached clip's label shows on a visible part wider than this.
inline constexpr float kTrackClipLabelMinPx = 70;
// A take's or music clip's label shows on a visible part wider than this.
inline constexpr float kLaneItemLabelMinPx = 90;
// Peaks kept per take and per music file.
inline constexpr std::size_t kVoiceOverPeakCount = 2000;
inline constexpr std::size_t kMusicPeakCount = 4000;

// The lane an item on `lane` is drawn on when `lane_count` lanes show: its
// own, the last one at most.
std::uint32_t shown_lane(std::uint32_t lane, std::uint32_t lane_count);

// The label of lane `lane` (from 0): "L1", "L2", ... when more than one
// lane shows; empty for a single lane.
std::string lane_label(std::uint32_t lane, std::uint32_t lane_count);

// A detached recorded-audio clip's label: "Muted", else "System audio" or
// "Audio" by its track, followed by " · " and the speed with "×" when the
// speed differs from 1 by more than 0.000001 ("System audio · 1.25×").
std::string track_clip_label(project::AudioTrackKind track, bool muted, double speed);

// The click selection of a detached clip: it becomes the selected audio
// clip, the zoom, mask, layer item and cut selections are let go (the music
// clip and take selections stay for the panel's tidy to judge).
void select_audio_clip_by_click(EditorState& editor, const std::string& id);

enum class AudioLaneKind { Voice, Music };

// A take or music clip as the lanes draw it this frame.
struct AudioLaneEntry {
  AudioLaneKind kind = AudioLaneKind::Voice;
  std::string id;
  std::string lane_key;           // "vo:" or "mu:" + id
  std::string decoded_audio_key;  // the player's cache key (`audio::voice_over_key`; music: the file)
  std::string title;              // music: the file's display title
  std::uint32_t lane = 0;         // its lane item's, else 0
  double start_ms = 0;            // output range
  double end_ms = 0;
  double file_offset_ms = 0;      // the file's position at `start_ms`
  // How much the file can fill from its start: a take's decoded length
  // (any decoded copy of its file), else end - start + offset; at least 1.
  // Music repeats: infinity.
  double source_length_ms = 1;
  double volume = 1;
  bool muted = false;
  double fade_in_ms = 0;  // music only: the fades that play
  double fade_out_ms = 0;
  project::MusicClip clip;  // music only, its file name resolved
};

// The takes of `voice_over_placements` (by start), then the clips of
// `project_music_clips`, with their lanes from `items` (the project's lane
// items). Takes the player's lock once for the takes' decoded lengths.
// Empty without a scene.
std::vector<AudioLaneEntry> audio_lane_entries(EditorState& editor, const std::vector<engine::LaneItem>& items);

// "Voice-over · 80%" / "Voice-over · muted"; "Music · <title> · 80%" /
// "Music · <title> · muted".
std::string audio_lane_label(const AudioLaneEntry& entry);

// When the player's audio revision differs from the one the peak maps were
// last checked under: drops each waveform whose key the player's caches no
// longer hold or hold with other samples, keeps the others (a decode of
// other files costs the frame no peaks made again), and notes the new
// revision. True when the revision had moved.
bool refresh_peak_maps(TimelineState& state, audio::SharedAudioPlayer& player, std::uint64_t audio_revision);

// The entry's waveform peaks and the length they span: from the state's
// maps, else made from the player's decoded audio under the entry's key
// (2000 peaks of a take, 4000 of a music file) and kept. The player's lock
// is held only to copy the shared sample buffer; the peaks are computed
// after it is released. A take's length is its `source_length_ms`, a music
// file's its decoded length. None while the audio is not decoded.
struct LanePeaks {
  const std::vector<float>* peaks = nullptr;
  double length_ms = 0;
};
std::optional<LanePeaks> lane_item_peaks(TimelineState& state, EditorState& editor, const AudioLaneEntry& entry);

// The half height of the waveform bar at output time `t` in a box
// `half_room` high above and below its centre (box height / 2 - 6): the
// file position t - start + offset (music: modulo the length, a negative
// remainder raised by one length), its peak, the music fades and the gain
// (0 when muted, else the volume) taken to a level, mapped from -50..0 dB
// to 4..100 % of `half_room`.
float lane_item_bar_half_height(const AudioLaneEntry& entry, const LanePeaks& peaks, double t, float half_room);

// Whether a music clip shows its fade-out ramp: it fades out and its stored
// end lies at most 1 ms past the video's end (`video_end_ms`; 1 without
// segments).
bool shows_fade_out_ramp(const AudioLaneEntry& entry, double video_end_ms);

}  // namespace kr::app
