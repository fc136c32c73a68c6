#pragma once
// Title cards: inserting, removing and re-timing card slices. Unlike the
// slice-list edits these change the scene in place, because adding or
// removing output time must also move the items that sit at fixed output
// times: the scene's recorded-audio clips (`krAudioClips`) and its track
// clips without a `link`. Everything anchored in source time (voice-overs,
// linked clips, zooms, masks, camera layouts, chapters) follows the slices by
// itself, and music clips keep their output times.
//
// A new card slice has a fresh id, no extra keys, `timeScale` 1, its source
// range empty at the anchor time, unit volumes, no cursor options, no
// transition, and a card of max(requested duration, 500) ms with no
// background (the project's own background shows).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "project/document/scene.hpp"
#include "project/timeline/track.hpp"

namespace kr::engine {

// The shortest card these operations make, in ms.
inline constexpr double kMinCardMs = 500;

// Inserts a blank card before the slice at `index` (after the last slice when
// `index` is past the end) and moves the items at or after the insertion time
// later by the card's length. The card holds the first frame of the slice it
// precedes, or the last frame of the video when appended. Returns the output
// time where the card starts.
double insert_blank_card(project::Scene& scene, std::size_t index, double duration_ms);

// Inserts a title card: a blank card as above with the background "#0f1220",
// and a title clip spanning it, centred on the frame at 0.08 of its height,
// put on the scene's tracks. A video slice right after the card without a
// transition of its own gets a 600 ms "crossfade" into it. Returns the title
// clip's id.
std::string insert_title_card(project::Scene& scene, std::size_t index, std::string title,
                              double duration_ms);

// Removes the card slice at `index` and moves the items after it earlier by
// its length; items that lay on the card end up at its start (callers delete
// the card's titles themselves). False, changing nothing, when `index` is no
// card slice.
bool remove_title_card(project::Scene& scene, std::size_t index);

// Where a walk over the items of a track list stands: the track, and the
// item within it, to look at next. A new cursor starts at the first item.
struct LayerItemCursor {
  std::size_t track = 0;
  std::size_t clip = 0;
};

// One step of a walk over the items of `tracks`, in track and then item
// order: the id of the next unpinned item (no `link`) that starts at or after
// `from_ms` - 0.5 and ends (`project::clip_output_end`) at or before `to_ms`
// + 0.5, with the cursor moved past it; none once the list is walked. Pinned
// items are never yielded: they follow the recording. The walk only reads,
// so a caller collects every id before removing any.
std::optional<std::string> next_layer_item_in_range(const std::vector<project::Track>& tracks,
                                                    LayerItemCursor& cursor, double from_ms,
                                                    double to_ms);

// Every id the walk above yields, in its order.
std::vector<std::string> layer_items_in_range(const std::vector<project::Track>& tracks,
                                              double from_ms, double to_ms);

// Removes the card at slice `index` with the unpinned items lying wholly on
// it (`layer_items_in_range` over the card's output range, so a title that
// starts before the card or runs past its end stays), then the card itself
// (`remove_title_card`), so that later items move earlier. The tracks are
// written back only when an item went. Returns the removed items' ids; none,
// changing nothing, when `index` names no card.
std::optional<std::vector<std::string>> remove_card_with_items(project::Scene& scene,
                                                               std::size_t index);

// Gives the card slice at `index` the length max(duration_ms, 500), moves the
// items after it by the change, and stretches every title (an unlinked clip
// with text) that spanned the whole card, to within 0.5 ms at both ends, to
// span it again. Nothing happens when `index` is no card slice.
void set_title_card_duration(project::Scene& scene, std::size_t index, double duration_ms);

// Moves every item (see above) that starts at or after `at_ms` - 0.5 by
// `delta_ms`, but never to before min(at_ms, its start): items inside a
// removed stretch gather at its start and items just before `at_ms` stay.
// A list is written back only when an item moved; an unreadable or missing
// audio-clip list is left as it is.
void shift_track_items(project::Scene& scene, double at_ms, double delta_ms);

}  // namespace kr::engine
