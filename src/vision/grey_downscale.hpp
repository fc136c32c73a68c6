#pragma once
// The small grey picture that the face detector scans: a camera frame of four
// bytes a pixel reduced by box averaging to luma bytes.

#include <cstdint>
#include <span>
#include <vector>

namespace kr::vision {

// Reduces a frame of `width` × `height` pixels (4 bytes each, rows of exactly
// width × 4 bytes) to `out_width` × `out_height` grey bytes, row by row, into
// `out` (resized to that many bytes; its capacity is reused).
//
// Output row i averages the source rows ⌊i × height / out_height⌋ up to
// max(⌊(i + 1) × height / out_height⌋, that + 1), capped at `height`, and
// likewise for columns, so every output pixel covers at least one source
// pixel. A pixel weighs 77 × R + 150 × G + 29 × B; the grey value is the box's
// sum divided by 256 × its pixel count, truncated and capped at 255. With
// `bgra` set the bytes are blue, green, red, unused; otherwise red, green,
// blue, unused.
//
// A frame with a zero side or fewer than width × height × 4 bytes gives an
// all-black picture; a zero output side gives an empty one.
void downscale_to_grey(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, bool bgra,
                       std::uint32_t out_width, std::uint32_t out_height, std::vector<std::uint8_t>& out);

}  // namespace kr::vision
