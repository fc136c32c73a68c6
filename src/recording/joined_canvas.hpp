#pragma once
// The common canvas of two joined screen recordings: how large it is, at what
// size the appended video enters it, and where each part of the joined
// recording lies on it (the `krParts` of the joined recording). Recordings
// that fit each other closely enough need no parts at all.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "project/recording/recorder_keys.hpp"
#include "recording/folder_model.hpp"

namespace kr::recording {

using project::Part;

// What the plan reads of one recording's join source.
struct JoinedCanvasSource {
  std::uint32_t video_width = 0;  // the screen video's picture, in pixels (never 0)
  std::uint32_t video_height = 0;
  std::vector<Part> parts;        // its `krParts`, possibly none
  double duration_ms = 0;         // the screen video's length
  double crop_width = 0;          // its `cropRect`'s size in pixels, else the video's
  double crop_height = 0;
};

struct JoinedCanvasPlan {
  // Absent when one part covers everything.
  std::optional<std::vector<Part>> parts;
  std::uint32_t canvas_width = 0;  // both even
  std::uint32_t canvas_height = 0;
  std::pair<double, double> origin{0, 0};  // where the appended video enters: always (0, 0)
  std::pair<double, double> appended_size{0, 0};
  // The base recording's crop size over its video size, per axis.
  std::pair<double, double> crop_fraction{0, 0};
};

// The plan for joining `appended` onto `base`, whose projects crop their
// recordings to `base_crop` and `appended_crop` (fractions of the frame).
// - No parts when the base has none, the two videos' aspect ratios agree
//   within 1 % and the crops are equal in all four numbers (a NaN never
//   equals): the canvas is the base video's size, each side rounded up to an
//   even number, and the appended video fills it.
// - Otherwise the canvas is the larger width by the larger height, rounded up
//   to even; the base's parts (or one part over the whole frame from 0 ms) are
//   mapped onto it through the base crop, keeping the base video's pixel
//   size, and one part follows for the appended video, from the base's
//   duration, at its own pixel size through the appended crop.
// Never fails; the sources' picture sizes are never 0.
JoinedCanvasPlan plan_joined_parts(const JoinedCanvasSource& base, const JoinedCanvasSource& appended,
                                   const Rect& base_crop, const Rect& appended_crop);

}  // namespace kr::recording
