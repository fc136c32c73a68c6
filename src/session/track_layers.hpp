#pragma once
// The titles and overlays of one output frame: which track clips show at a
// time, and one layer for each, drawn over the recording.
//
// A title clip (one with `text`) becomes its rendered words, some in an
// accent colour, with an optional subtitle; an overlay clip becomes the
// picture of its image or video media item, placed full-frame, centred, in a
// corner or in its own rectangle, with rounded corners and a drop shadow.
// Both follow the clip's entrance and exit animation. Sizes are output
// pixels; `width` and `height` are the output frame's.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/clip_animation.hpp"
#include "engine/timeline.hpp"
#include "project/timeline/clip.hpp"
#include "project/timeline/text_style.hpp"
#include "render/gpu.hpp"
#include "render/layer.hpp"
#include "render/text/text_label.hpp"
#include "session/track_store.hpp"

namespace kr::session {

// A clip on screen at the asked time.
struct VisibleTrackItem {
  project::Clip clip;         // a copy of the stored clip
  double start_ms = 0;        // its output start (`engine::clip_output_start`)
  engine::ClipAnimState anim; // its look at the asked time
};

// The clips on screen at output time `t`: the tracks from the last to the
// first (hidden ones skipped), each track's clips in stored order. A linked
// clip whose recording moment no segment shows is skipped. So the first
// track's clips come last, and their layers are drawn on top.
std::vector<VisibleTrackItem> track_items_at(const TrackStore& store, const engine::SegmentList& segments, double t);

// Appends, in item order, one `Layer::Overlay` for each item that has
// something to show, and records where each was drawn in `store.item_rects`
// (emptied first; a title's rectangle leaves out the margin of its picture).
//
// Media paths are relative to `package_folder`; an absolute path, or one that
// leaves the folder, shows nothing and is warned about once, like a file that
// does not load. Overlay videos decode at frames of at most `decode_width`
// pixels (0: their own size). Never fails as a whole: a picture that cannot
// be made is logged (target "kr_session::tracks") and the item left out.
void track_item_layers(TrackStore& store, const render::Gpu& gpu, const std::filesystem::path& package_folder,
                       std::span<const VisibleTrackItem> items, double t, std::uint32_t width, std::uint32_t height,
                       std::uint32_t decode_width, std::vector<render::Layer>& layers);

// Where an overlay picture of aspect `aspect` (width over height) goes by the
// clip's `placement`, before any animation:
//   "full"         the whole frame, `uv` cropping the picture to cover it;
//   "custom"       fitted into `rect01` (without one: the centred box);
//   "pip-" + ...   fitted into a box of 0.32 of each side, 0.04 of the height
//                  from the edges: on the left when the text ends in "l", at
//                  the top when its fifth character is "t" ("pip-tl", "pip-br";
//                  "pip-" alone is bottom right);
//   anything else  centred in the box 0.15 .. 0.85 of each side.
// Texts are compared exactly ("PIP-TL" is centred).
struct OverlayPlacement {
  render::Rect rect;
  render::Rect uv = render::kFullTexture;
  bool full = false;  // no corners, no shadow
};
OverlayPlacement overlay_placement(const project::Clip& clip, double aspect, double width, double height);

// `rect` moved by the animation's offset (fractions of the frame) and scaled
// about its centre by its scale.
render::Rect animated_rect(const render::Rect& rect, const engine::ClipAnimState& anim, double width, double height);

// The picture request of a title in `style` for a frame of `height` pixels
// (`width` bounds the wrap): during a words entrance the words appear one
// after the other over the first 55 % of it and the subtitle over the rest.
render::TitleRequest title_request(const project::TextStyle& style, const engine::ClipAnimState& anim,
                                   std::uint32_t width, std::uint32_t height);

// The cache key of a title picture: every style field, the subtitle's and
// the words' states quantised (alpha to 1/24, blur to half pixels) and the
// frame size; equal keys give equal pictures.
std::string title_cache_key(const project::TextStyle& style, const render::TitleRequest& request,
                            std::uint32_t width, std::uint32_t height);

}  // namespace kr::session
