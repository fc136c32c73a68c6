#pragma once
// A generated package that exercises every road of the frame scene: a
// recording (from tests/fixtures/recording_folder.hpp) with a camera and
// input events, and a project holding a cut, a cross-fade, a title card, a
// manual zoom, a title, a caption and the camera bubble on a styled
// background with an inset, rounded corners and a shadow. The frame scene's
// tests, its look at frames and the export benchmarks render it.

#include <cstdint>
#include <filesystem>

#include "core/result.hpp"
#include "fixtures/recording_folder.hpp"
#include "project/document/project.hpp"

namespace kr::session::testing {

// The showcase project's timeline, output times in milliseconds, for a
// recording of length L (the sum of its sessions' lengths):
//   slice 0  the recording from 0 to 0.25 L;
//   slice 1  from 0.3 L to 0.6 L, opening with a 400 ms cross-fade (a cut);
//   slice 2  a title card of 800 ms on "#0f1220";
//   slice 3  from 0.6 L to L.
// A 1.6x manual zoom holds from 0.3 L to 0.5 L (source time); a title shows
// from 200 ms for 1500 ms and another over the card; the caption words of
// the microphone's transcript run through the first slice. The cursor is
// drawn from the "macos" set, with click rings.
struct ShowcaseTimeline {
  double crossfade_start_ms = 0;  // slice 1's output start
  double card_start_ms = 0;       // slice 2's
  double card_end_ms = 0;
  double length_ms = 0;           // the whole video
};

ShowcaseTimeline showcase_timeline(const kr::test::RecordingSpec& spec);
project::Project showcase_project(const kr::test::RecordingSpec& spec);

// Writes the package folder `folder` (made when missing): a copy of the
// shared recording of `spec`, the showcase project and the microphone's
// transcript. Fails with the recording generator's, the copy's or the
// saver's error.
Result<std::filesystem::path> write_showcase_package(const std::filesystem::path& folder,
                                                     const kr::test::RecordingSpec& spec);

// The recording the export benchmarks render: 10 s of screen at `height`
// × 16 / 9 pixels (the size they export at), x264's fastest preset, and a
// 640 × 360 camera.
kr::test::RecordingSpec showcase_bench_spec(std::uint32_t height);

// The showcase package of `showcase_bench_spec(height)` as
// "<height>p.kestrova" in `folder`, written anew by the first call of the
// process for that folder and height and then handed out again. For one
// thread at a time.
Result<std::filesystem::path> showcase_bench_package(const std::filesystem::path& folder, std::uint32_t height);

}  // namespace kr::session::testing
