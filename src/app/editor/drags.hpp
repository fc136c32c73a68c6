#pragma once
// The drag records the timeline keeps while a gesture runs. Each holds the
// project as it was at the press, so that every frame recomputes the edit
// from the values at press and the release turns the whole drag into one
// undo step. Their frames and the functions that begin them live in
// app/timeline/audio_drags.hpp (audio clips, takes, music),
// app/timeline/gestures.hpp and app/layers/layer_drag.hpp (layer items).

#include <cstdint>
#include <string>

#include "app/editor/range_drag.hpp"
#include "project/document/project.hpp"
#include "project/timeline/audio_clip.hpp"
#include "project/timeline/clip.hpp"

namespace kr::app {

// A clip edge, or a zoom or mask range, being dragged: `RangeDrag`
// (range_drag.hpp).

// What an audio clip, take or music drag does. A move offers one more audio
// lane below the last; a trim does not.
enum class ItemDragMode : std::uint8_t {
  Move = 0,       // in time and onto another lane
  TrimStart = 1,  // the start edge; the end stays
  TrimEnd = 2,    // the end edge; the start stays
};

// A detached audio clip being moved or trimmed.
struct AudioClipDrag {
  // The clip as it was at press, every field.
  project::AudioClip clip;
  project::Project snapshot;
  std::string clip_id;
  float press_x = 0;
  ItemDragMode mode = ItemDragMode::Move;
  // The lanes the snapshot's lane items use (one above the highest, at least
  // 1), counted once at press: a move may target one lane below them.
  std::uint32_t snapshot_lanes = 1;
};

// A voice-over take or music clip being moved or trimmed.
struct LaneItemDrag {
  // The project at press, before the lanes were re-packed.
  project::Project snapshot;
  // "vo:" + a take's id or "mu:" + a music clip's id (an id with neither
  // prefix names a music clip whole).
  std::string item_id;
  // For a move: the pointer's output time at press minus the item's start.
  double grab_offset_ms = 0;
  // The item's output range at press, where its file began then and how
  // long that file is.
  double start_ms = 0;
  double end_ms = 0;
  double file_offset_ms = 0;
  double media_duration_ms = 0;
  ItemDragMode mode = ItemDragMode::Move;
  // The snapshot's lanes (one above the highest, at least 1) and the item's
  // lane after the press-time re-pack, both taken once at press.
  std::uint32_t snapshot_lanes = 1;
  std::uint32_t press_lane = 0;
};

// The thin vertical line the panel draws where a drag snapped.
struct SnapGuide {
  bool active = false;
  float x = 0;
};

// A layer item being moved or trimmed on its lane.
// What the drag changes: the whole item's place, or one end of it.
enum class LayerDragMode : std::uint8_t { Move = 0, TrimStart = 1, TrimEnd = 2 };

// The shortest an item is trimmed to, in ms of output time.
inline constexpr double kMinLayerItemMs = 200;

struct LayerDrag {
  // The item at press, its `outputStartMs` replaced by where it started then
  // (a pinned item: its moment mapped through the segments when they show
  // it). Its pin goes for good once the item was dropped on a card.
  project::Clip item;
  // The length of the item's media when that is a video of known length.
  std::optional<double> media_duration_ms;
  // The project at press; it becomes the undo step.
  project::Project snapshot;
  std::string item_id;
  // Move: the time under the pointer at press minus the item's start.
  double grab_offset_ms = 0;
  LayerDragMode mode = LayerDragMode::Move;
};

}  // namespace kr::app
