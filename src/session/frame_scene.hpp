#pragma once
// One output frame of an open package: the ordered layers, the background
// and the transition state of the frame at an output time
// (`build_frame_scene`), and that frame drawn into a compositor's target
// (`render_session_frame`), with the held frame a slice transition fades
// out of.
//
// A frame depends on its time alone, however it is reached: the springs of
// the zoomed view, the cursor and the camera box are stepped from where
// their motion starts (frame_motion.hpp). Decoders and caches carry over from
// one frame to the next, so frames in increasing time are the cheapest. One
// thread at a time uses a session and its compositor.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/result.hpp"
#include "render/compositor.hpp"
#include "render/layer.hpp"
#include "session/edit_session.hpp"
#include "session/session_error.hpp"

namespace kr::session {

// Frames closer than this to the previous one (output time) continue it.
inline constexpr double kContinuousFrameMs = 500;
// Every frame of this much output time before a slice that opens with a
// transition is kept by the compositor as the held frame.
inline constexpr double kHoldBeforeTransitionMs = 250;

// The key under which the compositor holds the last frame before slice
// `slice_index`: the session's `revision` shifted left by 20 bits, or'ed
// with the index. An edit raises the revision, so frames held before it
// are never taken for frames after it.
std::uint64_t held_frame_key(const EditSession& session, std::size_t slice_index);

// The compositor's code of a transition kind: 2 for "blur", 1 for
// "fade-black", 0 (a cross-fade) for every other text.
std::uint8_t transition_kind_code(std::string_view kind);

// Fills `scene.hold_id` and `scene.transition` for output time `t`:
// - `hold_id` is the key of the next slice n when n has a transition and
//   `t` lies in the 250 ms before its segment starts;
// - `transition` is the transition running at `t` (`engine::transition_at`)
//   with its progress and kind code, naming the held frame of its slice,
//   except for the first slice, which has none before it.
void scene_transition_state(const EditSession& session, render::FrameScene& scene, double t);

// The frame at output time `t` for a `width` x `height` output.
//
// `t` is clamped to the video (below 0 and NaN: 0; past the end: the end).
// A title card frame draws its background (the card's colour, else the
// project's) and the track items. Any other frame draws, in this order: the
// device's body, the screen, the scene's masks, the visible overlays'
// backdrop blur and dimming, the click rings, the device's overlay shapes
// (these six only while the screen is drawn, which a full-screen camera
// stops), the camera, the cursor, the track items, the caption and the
// shortcut caps, over the project's background. The screen is decoded at
// the source time shown, held at least one recording frame before the end
// of its slice; the camera at that time plus the camera offset.
//
// First applies the session's input events when they have just been read
// (`session_apply_input_events`). Changes the session's frame state,
// springs, decoders and caches. Fails
// only when the screen does not decode, with the screen channel's error;
// what the frame had already changed stays. A camera that does not decode
// is logged and keeps its last picture.
Result<render::FrameScene, SessionError> build_frame_scene(EditSession& session, double t, std::uint32_t width,
                                                           std::uint32_t height);

// When the frame at output time `t` lies in a transition whose held frame
// `compositor` does not hold at `width` x `height` (playback or export
// jumped into it), the output time of the frame to hold first: 1 ms before
// the transition's slice starts. None when the frame can be drawn at once:
// no transition, one into the first slice (nothing lies before it), or its
// held frame is there.
std::optional<double> held_frame_fill_time(const EditSession& session, const render::Compositor& compositor,
                                           double t, std::uint32_t width, std::uint32_t height);

// Decodes ahead, without showing them, the screen and camera frames that
// the frame at output time `t` would show were the timeline `segments` (an
// edit the user may make next, such as a delete), so that the frame after
// that edit finds them decoded. At the rate and width the last frame built
// decoded at; only with background decoders; nothing for a title card.
void decode_ahead_for_timeline(EditSession& session, const engine::SegmentList& segments, double t);

// Draws the frame at output time `t` into `compositor`'s target.
//
// When `t` lies in a transition whose held frame the compositor does not
// hold at this size (playback or export jumped into it), the frame 1 ms
// before the transition's slice starts is built and drawn first and held
// under the slice's key; then the frame at `t` is built and drawn over it.
// Fails with the error of a frame build or of the compositor; a held frame
// drawn before the failure stays.
Result<void, SessionError> render_session_frame(EditSession& session, render::Compositor& compositor, double t,
                                                std::uint32_t width, std::uint32_t height);

}  // namespace kr::session
