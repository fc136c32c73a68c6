#pragma once
// What the timeline's clip row shows and does, without drawing: where each
// segment's box lies and which of its parts show, the labels' texts, the
// waveform's bars, what the row shows of the recording's own audio, and the
// selection a click on a box makes. The drawing row
// (studio/timeline/clip_row.hpp) paints what these give.
//
// Rows are measured from the panel's top T: boxes from T + 58 to T + 120.

#include <cstddef>
#include <string>
#include <vector>

#include "app/editor/axis.hpp"
#include "app/timeline/waveform.hpp"
#include "project/config/audio.hpp"

namespace kr::app {

struct EditorState;

// Visible widths above which a recording clip shows its label and a title
// card its icon, name and duration.
inline constexpr float kClipLabelMinPx = 60;
inline constexpr float kCardTextMinPx = 50;
// The first divider line's offset from a clip's left edge, their pitch, and
// how far before the right edge they stop.
inline constexpr float kClipDividerOffsetPx = 121.5f;
inline constexpr float kClipDividerPitchPx = 120;
inline constexpr float kClipDividerEndPx = 10;
// Waveform bars: one per this many pixels, kept this far inside the box,
// at most this high above and below their centre line.
inline constexpr float kWaveformStepPx = 2;
inline constexpr float kWaveformInsetPx = 5.5f;
inline constexpr float kWaveformHalfHeightPx = 11;

// One segment's box in a frame. x0 and x1 are the segment's edges on the
// axis (unclipped); vx0 and vx1 its part within the panel.
struct ClipBox {
  std::size_t segment = 0;
  std::size_t slice = 0;
  float x0 = 0;
  float x1 = 0;
  float vx0 = 0;
  float vx1 = 0;
  bool card = false;        // a title card (a held segment)
  bool selected = false;    // its slice is the selected clip
  bool label = false;       // a recording clip wide enough for its label
  bool card_texts = false;  // a card wide enough for its icon, name and duration
  bool transition = false;  // its slice has a transition and x0 lies in [left - 12, right]
  bool cut_badge = false;   // not the first slice, and x0 lies in [left, right]
  bool handles = false;     // a recording clip wider than the handles' least box
};

// The boxes of the editor's segments, in order, that have a visible part
// (vx1 - vx0 > 0) between `left` and `right`.
std::vector<ClipBox> clip_row_boxes(const EditorState& editor, const TimelineAxis& axis, const TimelineScale& scale,
                                    float left, float right);

// The x of each divider line of a recording clip's box: from x0 + 121.5
// every 120 px while below x1 - 10, those strictly inside (left, right).
std::vector<float> clip_divider_xs(const ClipBox& box, float left, float right);

// A clip's duration text: whole seconds and "s" from 10 s on ("12s"), else
// one decimal ("4.5s", and 9.96 s reads "10.0s").
std::string clip_duration_text(double duration_ms);
// A recording clip's label: the duration text, two spaces, the stopwatch,
// a space and its speed (1 / time scale, `format_number_trimmed`) with the
// times sign, as "12s  ⏱ 2×".
std::string clip_label_text(const engine::Segment& segment);
// A title card's duration: seconds with one decimal and "s" ("3.0s").
std::string card_duration_text(double duration_ms);

// What the clip row shows of the recording's own audio.
struct ClipRowSound {
  // The recording has a microphone or system audio track and the scene no
  // detached clip list (a present but empty list counts as present).
  bool waveform_allowed = false;
  // The track the waveform shows: the microphone when there is one.
  project::AudioTrackKind track = project::AudioTrackKind::Microphone;
  // The gain the peaks are drawn at: the microphone's volume (0 when it is
  // muted); with system audio alone 1 (0 when muted).
  double gain = 0;
};
ClipRowSound clip_row_sound(const std::vector<project::AudioTrackKind>& recorded, bool audio_clips_listed,
                            const project::AudioConfig& audio);

// `clip_row_sound` of the editor's project. The recording's tracks and
// whether the scene lists detached clips are read again only when the
// session's revision moved (kept in `state`); the audio settings every call.
ClipRowSound clip_row_sound_of_frame(TimelineState& state, const EditorState& editor);

// One waveform bar: its x and its half height.
struct WaveformBar {
  float x = 0;
  float half_height = 0;
};
// The bars of a recording clip's box: for x from max(vx0, x0 + 5.5) while
// below min(vx1, x1 - 5.5), every 2 px, the highest peak of the source time
// shown from the output time under x up to that under the next bar (only
// the source time at x where the next lies before it or shows none), times
// `gain`, at most 1, times 11; no bar where x shows no source time. None
// when the gain is not above 0 or the cache is not ready.
std::vector<WaveformBar> clip_waveform_bars(const ClipBox& box, const engine::SegmentList& segments,
                                            const TimelineAxis& axis, const TimelineScale& scale,
                                            const WaveformCache& cache, double gain);

// A click on the box of slice `slice`: it becomes the selected clip, the
// zoom, mask, layer item and audio clip selections cleared. A primary click
// on a title card also shows the sidebar, on the general section when it
// showed the agent's.
void select_clip_from_row(EditorState& editor, std::size_t slice, bool card, bool primary);

}  // namespace kr::app
