#pragma once
// What a fragmented MP4 file of a recording folder holds, as far as a
// recording cut short needs to know to be recovered: the HLS init segments
// and media segments of the screen and the camera, and the fragmented M4A
// files of the sound. A writer that was killed leaves its last file cut
// off inside a box, or a fragment's header without its data; everything up
// to the last whole fragment still plays.
//
// Only the top-level boxes and, inside them, `moov/trak/mdia/mdhd` (the first
// track's timescale), `moov/mvex/trex` (its default sample duration) and
// `moof/traf` with `tfhd`, `tfdt` and `trun` (each fragment's decode time and
// length) are read; the files hold one track each.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kr::recording {

struct Fmp4Fragment {
  std::uint64_t decode_time = 0;  // of its first sample, in the track's timescale
  std::uint64_t duration = 0;     // the sum of its samples' durations
};

struct Fmp4Scan {
  // The bytes from the start of the file to the end of its last whole part:
  // the last fragment whose data is complete or, without any, the last whole
  // box.
  std::uint64_t whole_bytes = 0;
  // Bytes follow that are no whole part: a box cut short, or a fragment
  // without its data.
  bool torn = false;
  // From `moov`: the first track's timescale and default sample duration.
  std::optional<std::uint32_t> timescale;
  std::optional<std::uint32_t> default_sample_duration;
  // The whole fragments, in file order.
  std::vector<Fmp4Fragment> fragments;
};

// Scans `bytes`. A media segment has no `moov`: its samples without a
// duration of their own or in `tfhd` take `default_sample_duration` (the
// init segment's), else 0.
Fmp4Scan scan_fmp4(std::span<const std::uint8_t> bytes,
                   std::optional<std::uint32_t> default_sample_duration = std::nullopt);

}  // namespace kr::recording
