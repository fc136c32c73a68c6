#pragma once
// The view and the pointer in a frame: the zoom viewport fed with this
// frame's camera layout, the cursor's springs, whether the cursor is drawn,
// its picture and place, and the rings of recent clicks; and the pictures of
// the built-in cursor sets, drawn and uploaded once per open package.
//
// Positions of the input timeline are in the recording bounds' units; the
// frame's screen rectangle is in output pixels; `k` is the frame's height in
// pixels over 1000.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cursor_motion.hpp"
#include "engine/input_timeline.hpp"
#include "engine/zoom_viewport.hpp"
#include "project/config/cursor.hpp"
#include "render/gpu.hpp"
#include "render/layer.hpp"
#include "session/camera_layout.hpp"
#include "session/recorded_cursors.hpp"

namespace kr::session {

// Maps input positions onto the frame: f = ((x, y) / bounds − uv origin) /
// uv size is the fraction of the shown picture, screen position + f ×
// screen size its output point.
struct InputMapping {
  project::Size bounds;       // the recording bounds' size (input units)
  project::Rect uv;           // the screen part's rectangle of the picture
  project::Rect screen_rect;  // the frame's screen rectangle, pixels

  project::Point fraction(double x, double y) const;
  project::Point output(double x, double y) const;
};

// True when a zoom of `plan` holds `source_ms` (start included, end not),
// or with `start_animation_early`, starts within the next 350 ms.
bool zoom_active(const engine::ZoomPlan& plan, double source_ms);

// Gives the cursor's x, y and press springs the parameters of `spring`, or
// those of a spring that lands at once when there is none or `smoothing_off`
// (a slice's `disableSmoothMouseMovement`). Positions stay; the rotation
// spring keeps its parameters.
void set_cursor_spring_parameters(engine::CursorMotion& motion, const std::optional<project::Spring>& spring,
                                  bool smoothing_off);

// Puts the cursor motion at rest on the last mouse point at or before
// `source_ms` (the first when all are later): press scale 1, rotation 0,
// speed 0, started at `source_ms`, initialised. Nothing without mouse points.
void reset_cursor_motion(engine::CursorMotion& motion, const engine::InputTimeline& timeline, double source_ms);

// The frame's zoom viewport, layout units: the plan takes this frame's frame
// area and unzoomed screen from `placement`'s screen layout, snaps its
// springs onto the view at `source_ms` on a `reset` frame, and glides by
// `step_ms` otherwise. `rest` is where the view rests without a zoom
// (fractions of the shown picture).
project::Rect frame_zoom_viewport(engine::ZoomPlan& plan, const CameraPlacement& placement, double source_ms,
                                  project::Point rest, double step_ms, bool reset);

// The index of the last mouse point at or before `source_ms`, or 0 when all
// are later; none without points.
std::optional<std::size_t> last_mouse_point(const engine::InputTimeline& timeline, double source_ms);

// What decides whether the cursor is drawn.
struct CursorVisibility {
  bool screen_drawn = true;
  bool slice_hides = false;  // the slice's `hideCursor`
  bool has_state = true;     // `cursor_state_at` gave a state
};

// True when the cursor is hidden: the screen is not drawn, the slice or the
// cursor settings hide it, no mouse point lies within the last
// `hideNotMovingAfterMs`, there is no cursor state, or a key was pressed at
// most 1000 ms ago and after the mouse last moved (typing hides the cursor
// until the mouse moves).
bool cursor_hidden(const project::CursorConfig& cursor, const engine::InputTimeline& timeline, double source_ms,
                   const CursorVisibility& frame);

// The cursor type shown at `source_ms`: "arrow" with `alwaysUseDefault`,
// else that of the last mouse point, "arrow" for an unknown index.
std::string cursor_type_at(const project::CursorConfig& cursor, const engine::InputTimeline& timeline,
                           double source_ms);

// A picture to draw the cursor with: hot spot and size in the cursor's own
// units, and the size (the larger side) at which it counts as scale 1.
struct FrameCursorSprite {
  render::GpuImage texture;
  project::Point hot_spot;
  project::Size size;
  double standard_size = 1;
};

// The built-in cursor `name` of the set `set`, drawn, premultiplied and
// uploaded (labelled "cursor <set>/<name>") on first use and kept in
// `sprites`; a set without that drawing, or a failed upload, is remembered
// as none.
std::optional<std::shared_ptr<const CursorSprite>> cursor_texture(CursorSprites& sprites, const render::Gpu& gpu,
                                                                  std::string_view set, std::string_view name);

// The cursor's picture, first found of: the set's drawing of `type`, the
// recorded image of `type`, the set's "arrow", the recorded "arrow". The set
// "macos-tahoe" is the recorded pointer itself and draws nothing of its own.
std::optional<FrameCursorSprite> cursor_sprite(CursorSprites& sprites, const RecordedCursors& recorded,
                                               const render::Gpu& gpu, std::string_view set, std::string_view type);

// The cursor layer at `point` (output pixels): scaled by press scale ×
// cursor `size` × k × zoom factor over the sprite's standard size, its hot
// spot on the point, turned by `rotation_degrees` about it.
render::Layer::Cursor cursor_layer(const FrameCursorSprite& sprite, project::Point point, double press_scale,
                                   double rotation_degrees, double cursor_size, double k, double zoom_factor);

// The rings of the presses of the last 420 ms, newest first, at most three,
// for the configuration's `clickEffect` (none without one).
std::vector<render::Layer> click_layers(const project::CursorConfig& cursor, const engine::InputTimeline& timeline,
                                        double source_ms, const InputMapping& mapping, double k, double zoom_factor);

}  // namespace kr::session
