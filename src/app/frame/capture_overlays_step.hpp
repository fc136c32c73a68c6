#pragma once
// The frame update's step of the capture-target overlays (the area and the
// window overlay of app/overlays/capture_overlays.hpp): it opens the overlay
// the picker asked for and acts on what the open ones answer.

#include <memory>

#include "app/shell/app.hpp"
#include "app/overlays/capture_overlays.hpp"

namespace kr::app {

// One frame of the open overlays (the window overlay, then the area
// overlay): makes the still picture while there is none, shows the overlay
// and acts on its answer. A cancelled overlay closes (the picker stays); a
// clicked aspect preset resizes the window (`apply_aspect_preset`); a
// chosen target completes the request (`area`, `display` and, for a
// window, `window_id`) and starts the recording with it.
void run_capture_overlays(App& app, Frame& frame, CaptureOverlays& overlays);

// The frame update's overlay step over `overlays`: opens an overlay the
// picker asked for this frame, then runs the open ones.
FrameHooks::Step capture_overlays_step(std::shared_ptr<CaptureOverlays> overlays);

}  // namespace kr::app
