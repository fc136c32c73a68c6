#pragma once
// The shape of the output video and where the screen recording sits in it,
// for every part of the recording: the geometry that every frame of an open
// package shares.
//
// All lengths are layout units of a frame 1000 units high; a frame of H
// pixels multiplies them by H / 1000. Package opening and the refresh after
// every edit compute the layout once; the frame scene reads it per frame.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "project/config/config.hpp"
#include "project/config/values.hpp"
#include "project/recording/recorder_keys.hpp"
#include "session/screen_layout.hpp"

namespace kr::session {

// The part of the screen recording's picture that holds the recorded content
// from `start_ms` (source time) on: a recording joined from recordings of
// other sizes shows each inside a rectangle of its own. Fractions of the
// picture.
struct RecordedArea {
  double x = 0;
  double y = 0;
  double width = 1;
  double height = 1;
  double start_ms = 0;

  friend bool operator==(const RecordedArea&, const RecordedArea&) = default;
};

// One part of the screen: from `start_ms` (source time) on, the rectangle
// `uv` of the recording's picture (fractions; the recorded area with the
// configuration's crop applied) is shown, laid out as `layout`.
struct ScreenPart {
  project::Rect uv;
  double start_ms = 0;
  ScreenLayout layout;

  friend bool operator==(const ScreenPart&, const ScreenPart&) = default;
};

// The result of `session_output_size`.
struct OutputLayout {
  // The first part's layout: the frame's shape (`canvas` is C x 1000, C the
  // aspect ratio times 1000) and, in `screen`, the initial zoom viewport.
  ScreenLayout layout;
  // At least one; the first starts at 0, the others ascend by start.
  std::vector<ScreenPart> parts;
};

// The recorded areas of a recording: its parts (`krParts`), ascending by
// start. Empty for a recording that was not joined: the whole picture.
std::vector<RecordedArea> recorded_areas(std::span<const project::Part> parts);

// The area in effect at source time `source_ms`: the last one starting at or
// before it, the first one for an earlier time, the whole picture (0, 0, 1,
// 1) for an empty list.
RecordedArea recorded_area_at(std::span<const RecordedArea> areas, double source_ms);

// The index of the part in effect at source time `source_ms`: the last one
// starting at or before it, else 0. `parts` must not be empty.
std::size_t screen_part_index_at(std::span<const ScreenPart> parts, double source_ms);

// The output layout of a recording of `width` x `height` pixels with
// `areas` (ascending by start) under `config`'s `output` and `crop`.
//
// The frame's aspect ratio A is the setting when it is a positive finite
// number; otherwise (auto, 0, negative, not finite) 16:9 for a picture at
// least as wide as 16:9, else just wide enough for the screen and its
// padding, between 1:1 and 2.4:1. It is worked out from the first part and
// holds for every part: the video has one shape. Each part fits its picture
// (or, with `avoidEmptyZoomArea`, covers the area with it) inside a padding
// of `paddingRatio01` (clamped to 0 ... 0.45) of the fitted screen's height,
// centred. The first part applies from 0; every later area adds a part.
// Degenerate sizes are caught: the picture counts as at least 2 x 2 pixels,
// and a shape that is no positive number counts as 16:9.
OutputLayout session_output_size(const project::Config& config, std::uint32_t width, std::uint32_t height,
                                 std::span<const RecordedArea> areas);

}  // namespace kr::session
