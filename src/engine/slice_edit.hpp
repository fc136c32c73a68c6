#pragma once
// Editing operations on a scene's slice list: joining neighbours, splitting
// at an output time, changing a slice's source range or speed, removing a
// slice. The editor's clip menu, its split command and sidebar, and the
// agent's tools call them inside an undo step and rebuild their segments
// afterwards.
//
// Each returns a new list and leaves its input untouched. Slices are copied
// whole, extra keys included. An index outside the list gives an unchanged
// copy.

#include <cstddef>
#include <span>
#include <vector>

#include "project/document/slice.hpp"

namespace kr::engine {

using SliceList = std::vector<project::Slice>;

// Joins slice n with slice n + 1 when the first ends within 1 ms of where the
// second starts: slice n takes the second's `sourceEndMs` and keeps its own
// id, transition, volumes and extras; slice n + 1 is dropped whole.
// Otherwise (or when n + 1 is no slice) an unchanged copy.
SliceList join_slices(std::span<const project::Slice> slices, std::size_t n);

// Splits the slice shown at `output_ms` (the segment lookup's choice) at the
// source time shown there, computed from `output_ms` as passed (not clamped).
// The left part keeps the slice's id and transition and ends at the split
// point; the right part is a copy with a new id, starting at the split point,
// without a transition. Unchanged when the split point is not more than 1 ms
// inside the slice's source range, so a card never splits.
SliceList split_slices_at(std::span<const project::Slice> slices, double output_ms);

// Sets the slice's `sourceStartMs` to `start_ms` and its `sourceEndMs` to
// `end_ms`, or to start_ms + 1 when `end_ms` is not above that.
SliceList set_slice_source_range(std::span<const project::Slice> slices, std::size_t index,
                                 double start_ms, double end_ms);

// Drops the slice at `index`.
SliceList remove_slice(std::span<const project::Slice> slices, std::size_t index);

// Plays the slice at `speed`: its `timeScale` becomes 1 / max(speed, 0.01),
// a speed that is not a number counting as 0.01.
SliceList set_slice_speed(std::span<const project::Slice> slices, std::size_t index,
                          double speed);

}  // namespace kr::engine
