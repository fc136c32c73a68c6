#pragma once
// The editor canvas's rules, without drawing: when and at which size the
// preview renders, how the frame is read back for the screen, where the
// picture sits in the canvas and how points map to frame pixels, the zoom
// indicator, the one-time window growth and the tool bar's layout. The
// canvas (studio/editor/editor_canvas.hpp) draws what these say. GUI thread
// only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "render/readback.hpp"
#include "session/edit_session.hpp"
#include "app/host/app_host.hpp"
#include "app/editor/insert_menu.hpp"
#include "app/editor/canvas_state.hpp"

namespace kr::app {

struct EditorState;

// ---------------------------------------------------------------------------
// Rendering

// 720 rows for the "Performance" preview quality, 1080 for "Full"; fewer
// when the picture is shown smaller (`canvas.shown_rows`), the crop dialog
// aside: its height on the
// screen rounded up to a multiple of 180 rows, at least 540, so that a
// frame costs what it shows and a window resized by a few pixels renders
// at the same size. While the playhead is dragged (the session scrubs), at
// most 360 rows, the size the drag decodes at.
std::uint32_t canvas_render_height(const EditorState& editor);

// The preview frame's size: with the crop dialog open, the recorded area's
// own shape at the playhead (`session_area_size_at`); otherwise the output's
// width for the render height (`preview_width_for`, even).
std::pair<std::uint32_t, std::uint32_t> canvas_render_size(const EditorState& editor);

// True when the picture is stale: nothing rendered yet, last rendered at
// another playhead time (every edit clears `rendered_preview_time`), or
// rendered with a picture other than the exact one while a background
// decoder has decoded something since (`session_has_decoded_news`).
bool canvas_needs_render(const EditorState& editor);

// The decode speed for the frame reader: while playing, the time scale of the
// segment under the playhead (1 / scale, the last segment past the end);
// otherwise 1.
double canvas_decode_divisor(const EditorState& editor);

// Renders the frame at the playhead into the compositor's target at
// `canvas_render_size`: the raw recording while the crop dialog is open,
// the styled frame otherwise. Sets `preview_width`/`preview_height`, the
// session's decode width limit and decode speed, and `rendered_preview_time`
// to the playhead even on failure (a failing frame is not retried until the
// playhead moves or an edit clears it). Without a compositor, or when the
// frame fails, the notice becomes "Preview error: " and the reason, and the
// last picture stays. While streaming, first starts the copy of the frame
// the last streamed render left in the target (see `canvas_read_back`).
// True when the target holds the new frame.
bool render_canvas_frame(EditorState& editor);

// True while the picture changes frame after frame: playing, or the
// playhead dragged (the session scrubs).
bool canvas_streams(const EditorState& editor);

// The frame to show after `render_canvas_frame` succeeded. Still: the target
// read back at once, so the picture matches the playhead. Streaming
// (`canvas_streams`): the frame rendered a frame earlier, whose copy the
// render started before it drew (none on the first frame). Its drawing then
// had a whole window frame to finish, so the copy rarely waits for the GPU,
// where reading the frame just drawn would wait for all of it. Errors are
// the read-back's.
Result<std::optional<render::ReadBackFrame>> canvas_read_back(EditorState& editor);

// The last frame rendered while streaming, when no new frame was rendered
// since (a dragged playhead held still): read back and handed out so that
// the picture catches up. None without one.
Result<std::optional<render::ReadBackFrame>> canvas_pending_frame(EditorState& editor);

// Drops the playback ring and what it still held (playback or the drag
// stopped).
void end_canvas_playback(EditorState& editor);

// Call once a frame after the picture was brought up to date. While a piece
// of the recording that Delete would remove is selected and the picture
// still shows the exact frame at the playhead (not playing, scrubbing or
// cropping), has the decoders decode the frame the timeline would show at
// the playhead after that delete (session::decode_ahead_for_timeline),
// once per selection, playhead and timeline: the delete then shows its
// frame as soon as a split would, instead of waiting for a far decode.
void decode_ahead_for_delete(EditorState& editor);

// ---------------------------------------------------------------------------
// Placement and mapping

// The picture's rectangle in `available`: the frame of `frame_size` fitted
// into it (by height when its width would overflow, else by width), scaled
// by `preview_scale` and centred; it may overflow when scaled above 1.
PointRect canvas_picture_rect(const PointRect& available, std::pair<std::uint32_t, std::uint32_t> frame_size,
                              float preview_scale);

// Between the picture on screen (points) and the frame it shows (pixels).
struct CanvasMapping {
  PointRect picture;
  double frame_width = 1;
  double frame_height = 1;

  // Points per frame pixel.
  double scale() const { return picture.width / frame_width; }
  // A rectangle of frame pixels on the picture.
  PointRect pixels_to_points(const project::Rect& pixels) const;
  // A rectangle in fractions of the frame on the picture.
  PointRect fractions_to_points(const project::Rect& fractions) const;
  // A pointer movement in points as fractions of the frame.
  std::pair<double, double> delta_to_fractions(double dx, double dy) const;
};

// ---------------------------------------------------------------------------
// Zoom indicator

// What the zoom indicator shows: the zoom factor and its label ("2.5×"), and
// the shown part of the zoomed content as fractions (min and max corners,
// each clamped to 0…1).
struct ZoomIndicator {
  double factor = 1;
  std::string label;
  double u0x = 0, u0y = 0, u1x = 1, u1y = 1;
};

// None when the last frame's zoom is below 1.02 (or no screen was drawn).
std::optional<ZoomIndicator> canvas_zoom_indicator(const session::FrameState& frame);

// ---------------------------------------------------------------------------
// Window growth

// Counts one shown frame (up to 7); true on the seventh frame since the
// editor opened, the one on which the window may grow.
bool count_canvas_frame(CanvasState& canvas);

// The window's new inner height and top edge.
struct WindowGrowth {
  float inner_width = 0;
  float inner_height = 0;
  float left = 0;
  float top = 0;
};

// When the canvas's available height is below 308 points (or no number):
// the window grown by what is missing, at most to the monitor height minus
// 80, its top at half the spare monitor height minus 10 (at least 25). None
// when it would grow by 1 point or less, or the window or monitor is unknown.
std::optional<WindowGrowth> canvas_window_growth(float available_height, std::optional<PointRect> inner,
                                                 std::optional<float> monitor_height);

// ---------------------------------------------------------------------------
// Tool bar

// One button of the tool bar: a group of INSERT_GROUPS (group 0, the titles,
// is the Text tool that opens its menu), or "More tools".
struct ToolSlot {
  std::optional<std::size_t> group;  // none: More tools
  bool separator_after = false;
};

struct ToolBarLayout {
  // The strip's rectangle; empty without slots.
  PointRect strip;
  std::vector<ToolSlot> slots;
  // The group position from which "More tools" lists (INSERT_GROUPS.size()
  // when all tools show).
  std::size_t more_from = 0;
};

// The strip in the canvas area `area`: floor((height − 20) / 48) slots; all
// six tools when they fit, else the first n − 1 and More tools; separators
// after the image or video and the automatic zooms unless last.
ToolBarLayout canvas_tool_bar_layout(const PointRect& area);

// The voice-over button shows active while a take records or the recorder
// window is open.
bool voice_over_tool_active(const EditorState& editor);

}  // namespace kr::app
