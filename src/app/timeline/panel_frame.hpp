#pragma once
// The timeline panel's headless steps: where its rows lie, how big it is,
// how it fits, zooms and scrolls, and what it does at the end of a frame
// (applying the frame's seek, tidying the selection, following the
// playhead). The drawing panel (studio/timeline/panel.hpp) calls them in
// this order each frame; each is a plain function of the state it is given.

#include <cstdint>
#include <optional>

#include "app/editor/panel_states.hpp"
#include "app/editor/axis.hpp"

namespace kr::app {

struct EditorState;

// Zoom bounds in pixels per axis second, and the keyboard zoom's factor.
inline constexpr float kMinPxPerSecond = 5;
inline constexpr float kMaxPxPerSecond = 400;
inline constexpr float kZoomKeyFactor = 1.25f;

// The rows' tops as offsets from the panel's top, and their heights.
struct TimelineLayout {
  float ruler = 0;          // 26 high
  float chapter_band = 28;  // 22 high
  float clip_row = 58;      // 62 high
  float audio_block = 128;
  float audio_height = 0;   // 0 when the block is absent
  float layer_block = 128;
  float layer_height = 0;
  float mask_row = 128;     // 48 high plus 8 below, when present
  float zoom_row = 128;     // 48 high plus 8 below, when present
  // The least panel height that shows every row.
  float content_height = 126;
};
inline constexpr float kRulerHeight = 26;
inline constexpr float kAudioLaneHeight = 44;
inline constexpr float kLayerLaneHeight = 40;
inline constexpr float kLanePitchGap = 4;
inline constexpr float kRangeRowHeight = 48;

TimelineLayout timeline_layout(const TimelineRows& rows);

// The rows of the editor's project this frame: the audio block when the
// recording has an audio track and the scene detached audio clips, or it has
// voice-overs, or a background audio file resolves in the package; one audio
// lane past the highest used one (in a move drag, past the highest in the
// drag's snapshot plus one more); the layer lanes (text tracks and overlay
// video tracks); masks and zooms.
TimelineRows timeline_rows(const EditorState& editor, const TimelineState& state);

// `timeline_rows`, worked out again only when the session has been refreshed
// (its revision moved) or a move drag began or ended since the last call;
// kept in `state`. Reading the scene's lists costs about a millisecond on an
// hour's project, too much for every frame.
const TimelineRows& timeline_rows_of_frame(TimelineState& state, const EditorState& editor);

// The recording's audio tracks, the first scene's detached audio clips as
// stored (none when the scene lists none) and their placements on the output
// timeline (none without recorded audio), read from the project again only when the session's
// revision moved; kept in `state`. The lanes draw from them every frame.
const TimelineState::SceneAudioClips& scene_audio_clips_of_frame(TimelineState& state, const EditorState& editor);

// The first scene's masks (`is_mask`) or zooms as their row draws them, with
// the boxes of each on `axis` (the session's segments' axis), worked out
// again only when the session's revision moved; kept in `state`. Empty
// without a scene.
const TimelineState::ZoomMaskRow& zoom_mask_items_of_frame(TimelineState& state, const EditorState& editor,
                                                           const TimelineAxis& axis, bool is_mask);

// The panel's height for the available height: at least every row.
float timeline_panel_height(const TimelineLayout& layout, float available_height);

// The zoom that fits `content_ms` into `panel_width` (minus both margins),
// within the zoom bounds; none when that is no positive finite number.
std::optional<float> timeline_fit_zoom(float panel_width, double content_ms);

// The first frame's fit: once per state, when the zoom is still 40 with no
// scroll, the zoom becomes the fit. Marks the state fitted either way.
void fit_timeline_once(TimelineState& state, float panel_width, const TimelineAxis& axis);

// One frame's wheel over the panel: the toolkit's scroll (dx, dy), its zoom
// factor (1: none), Shift, the pointer's x when known, and Alt.
struct TimelineWheel {
  float dx = 0;
  float dy = 0;
  float zoom_factor = 1;
  bool shift = false;
  std::optional<float> pointer_x;
  bool alt = false;
};
// Shift turns the vertical wheel into a scroll; otherwise a mostly vertical
// wheel zooms by clamp(1 + 0.004 dy, 0.5, 2). A zoom keeps the time under the
// pointer in place; a zoom or scroll stops following the playhead. With Alt
// held the vertical wheel moves the lanes instead, and neither zooms nor
// scrolls the time: returns how far the lanes' vertical scroll moves (points,
// down positive; 0 without Alt).
float apply_timeline_wheel(TimelineState& state, const TimelineWheel& wheel, float origin_x);

// The keyboard zoom (Ctrl with = or -): times or divided by 1.25 within the
// bounds; no anchor, following untouched.
void zoom_timeline_in(TimelineState& state);
void zoom_timeline_out(TimelineState& state);

// Keeps the scroll within [0, content width - panel width] (0 when the
// content is narrower).
void clamp_timeline_scroll(TimelineState& state, const TimelineAxis& axis, float panel_width);

// A row's or lane's secondary click: names `target` as the body of the
// panel's context menu, asks for the menu to open, and keeps the output time
// under the pointer for the menu to act at.
void open_timeline_menu(TimelineState& state, TimelineMenuTarget target, double time_ms);

// Sees the editor's playing flag: playback starting turns following on.
void note_timeline_playback(TimelineState& state, bool playing);

// Applies the frame's seek, unless a range drag runs (then it is dropped):
// playback stops, in the editor and the player, and the playhead and the
// player's position move to the time clamped to [0, timeline end].
// `button_held`: the pointer's button is still down, so the seek is a step
// of a drag; the session scrubs (`session.scrubbing`) while such seeks come,
// and the first frame without one renders the picture again, at full size.
void apply_timeline_seek(EditorState& editor, const TimelineState& state, std::optional<double> seek_ms,
                         bool button_held = false);

// A clip, zoom, mask or detached audio clip selected clears the voice-over
// and music selections; any selection besides a chapter clears the chapter's.
void tidy_timeline_selection(EditorState& editor);

// While playing and following, a playhead right of (right - 40) or left of
// `left` scrolls the view so that it sits at a fifth of `panel_width`.
void follow_timeline_playhead(TimelineState& state, const EditorState& editor, const TimelineAxis& axis,
                              const TimelineScale& scale, float left, float right);

}  // namespace kr::app
