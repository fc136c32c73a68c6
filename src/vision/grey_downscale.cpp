#include "vision/grey_downscale.hpp"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace kr::vision {

namespace {

constexpr std::uint32_t kRedWeight = 77;
constexpr std::uint32_t kGreenWeight = 150;
constexpr std::uint32_t kBlueWeight = 29;

// The source span [begin, end) of one output index along a side; never
// empty while the side has pixels.
struct Span {
  std::uint32_t begin;
  std::uint32_t end;
};

// Steps through the spans of one side without a division per step.
class SpanWalker {
 public:
  SpanWalker(std::uint32_t size, std::uint32_t out_size)
      : size_(size), out_size_(out_size), step_(size / out_size), rest_(size % out_size) {}

  Span next() {
    const std::uint32_t begin = next_;
    next_ += step_;
    remainder_ += rest_;
    if (remainder_ >= out_size_) {
      remainder_ -= out_size_;
      ++next_;
    }
    return {begin, std::min(std::max(next_, begin + 1), size_)};
  }

 private:
  std::uint32_t size_;
  std::uint32_t out_size_;
  std::uint32_t step_;
  std::uint32_t rest_;
  std::uint32_t next_ = 0;       // ⌊(i + 1) × size / out_size⌋ of the previous step
  std::uint32_t remainder_ = 0;  // (i + 1) × size mod out_size
};

// floor(sum / divisor) through a cached reciprocal with an exact integer
// correction: a division per output pixel would cost more than summing its
// box. Sums stay below 2^53, so the estimate is off by at most one.
class TruncatingDivider {
 public:
  std::uint64_t operator()(std::uint64_t sum, std::uint64_t divisor) {
    if (divisor != divisor_) {
      divisor_ = divisor;
      inverse_ = 1.0 / static_cast<double>(divisor);
    }
    auto quotient = static_cast<std::uint64_t>(static_cast<double>(sum) * inverse_);
    if (quotient * divisor > sum)
      --quotient;
    else if ((quotient + 1) * divisor <= sum)
      ++quotient;
    return quotient;
  }

 private:
  std::uint64_t divisor_ = 0;
  double inverse_ = 0;
};

std::uint8_t grey_of(std::uint64_t sum, std::uint64_t pixels, TruncatingDivider& divide) {
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(divide(sum, pixels * 256), 255));
}

template <bool Bgra>
std::uint32_t pixel_weight(const std::uint8_t* p) {
  constexpr int red = Bgra ? 2 : 0;
  constexpr int blue = Bgra ? 0 : 2;
  return kRedWeight * p[red] + kGreenWeight * p[1] + kBlueWeight * p[blue];
}

#if defined(__SSE2__)
// The frame is read once: fetching it ahead as passing data keeps it from
// pushing the detector's own tables out of the caches, which would cost the
// detection that follows more than the reduction itself takes.
inline void prefetch_passing(const std::uint8_t* at) {
  _mm_prefetch(reinterpret_cast<const char*>(at + 1024), _MM_HINT_NTA);
}
#endif

// A column sum in 32 bits holds this many rows of the brightest pixels.
constexpr std::uint64_t kMaxRowsIn32Bits = 0xFFFFFFFFull / (255 * 256);

// Adds the weighted pixels of one source row to the column sums.
template <bool Bgra>
void add_row(const std::uint8_t* row, std::uint32_t width, std::uint32_t* sums) {
  std::uint32_t x = 0;
#if defined(__SSE2__)
  // Four pixels at a time: widen the bytes to 16 bits, multiply-add the byte
  // pairs with their weights, then add the two halves of every pixel.
  const __m128i weights =
      Bgra ? _mm_setr_epi16(kBlueWeight, kGreenWeight, kRedWeight, 0, kBlueWeight, kGreenWeight, kRedWeight, 0)
           : _mm_setr_epi16(kRedWeight, kGreenWeight, kBlueWeight, 0, kRedWeight, kGreenWeight, kBlueWeight, 0);
  const __m128i zero = _mm_setzero_si128();
  for (; x + 4 <= width; x += 4) {
    if (x % 16 == 0) prefetch_passing(row + std::size_t{x} * 4);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + std::size_t{x} * 4));
    const __m128 low = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), weights));
    const __m128 high = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), weights));
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
    __m128i* target = reinterpret_cast<__m128i*>(sums + x);
    _mm_storeu_si128(target, _mm_add_epi32(_mm_loadu_si128(target), _mm_add_epi32(even, odd)));
  }
#endif
  for (; x < width; ++x) sums[x] += pixel_weight<Bgra>(row + std::size_t{x} * 4);
}

// Any box shape: the weighted column sums of each output row in 32 bits,
// then the boxes' sums from them.
template <bool Bgra>
void downscale_by_columns(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                          std::uint32_t out_width, std::uint32_t out_height, std::uint8_t* out) {
  // Kept per thread, so that repeated detections allocate only when the frame
  // grows.
  thread_local std::vector<std::uint32_t> sums;
  thread_local std::vector<Span> columns;
  sums.resize(width);
  columns.resize(out_width);
  SpanWalker column_walker(width, out_width);
  for (Span& span : columns) span = column_walker.next();

  const std::size_t stride = std::size_t{width} * 4;
  TruncatingDivider divide;
  SpanWalker rows(height, out_height);
  for (std::uint32_t i = 0; i < out_height; ++i) {
    const Span ys = rows.next();
    std::fill(sums.begin(), sums.end(), 0u);
    for (std::uint32_t y = ys.begin; y < ys.end; ++y) add_row<Bgra>(pixels + y * stride, width, sums.data());
    const std::uint64_t box_rows = ys.end - ys.begin;
    std::uint8_t* out_row = out + std::size_t{i} * out_width;
    for (std::uint32_t j = 0; j < out_width; ++j) {
      const Span xs = columns[j];
      std::uint64_t sum = 0;
      for (std::uint32_t x = xs.begin; x < xs.end; ++x) sum += sums[x];
      out_row[j] = grey_of(sum, box_rows * (xs.end - xs.begin), divide);
    }
  }
}

// Boxes too tall for 32-bit column sums (tens of thousands of rows squeezed
// into a few): every box summed on its own in 64 bits.
template <bool Bgra>
void downscale_by_boxes(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t out_width,
                        std::uint32_t out_height, std::uint8_t* out) {
  const std::size_t stride = std::size_t{width} * 4;
  TruncatingDivider divide;
  SpanWalker rows(height, out_height);
  for (std::uint32_t i = 0; i < out_height; ++i) {
    const Span ys = rows.next();
    SpanWalker columns(width, out_width);
    for (std::uint32_t j = 0; j < out_width; ++j) {
      const Span xs = columns.next();
      std::uint64_t sum = 0;
      for (std::uint32_t y = ys.begin; y < ys.end; ++y)
        for (std::uint32_t x = xs.begin; x < xs.end; ++x)
          sum += pixel_weight<Bgra>(pixels + y * stride + std::size_t{x} * 4);
      out[std::size_t{i} * out_width + j] =
          grey_of(sum, std::uint64_t{ys.end - ys.begin} * (xs.end - xs.begin), divide);
    }
  }
}

#if defined(__SSE2__)
// Boxes of this many pixels keep their channel sums within the signed 16-bit
// lanes of the multiply-add (255 × 128 < 32768).
constexpr std::uint32_t kMaxEvenBoxPixels = 128;

// Frames that divide evenly into boxes of `factor_x` × `factor_y` pixels (a
// camera frame of 640, 1280 or 1920 pixels reduced to 320): the rows of a box
// are added as bytes in 16-bit lanes, then each box's channels are added and
// weighted once, and the constant division becomes a multiplication.
template <bool Bgra>
void downscale_even(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t factor_x, std::uint32_t factor_y,
                    std::uint32_t out_width, std::uint32_t out_height, std::uint8_t* out) {
  // Channel sums of every source column: four 16-bit lanes a pixel.
  thread_local std::vector<std::uint16_t> channels;
  channels.resize(std::size_t{width} * 4 + 8);
  const std::size_t stride = std::size_t{width} * 4;
  const std::size_t pieces = stride / 16;  // 4 pixels a piece
  const __m128i zero = _mm_setzero_si128();
  const __m128i weights = Bgra ? _mm_setr_epi16(kBlueWeight, kGreenWeight, kRedWeight, 0, 0, 0, 0, 0)
                               : _mm_setr_epi16(kRedWeight, kGreenWeight, kBlueWeight, 0, 0, 0, 0, 0);
  // floor(sum / divisor) = (sum × multiplier) >> 40 for every sum of such a
  // box: sums stay below 2^24 and the divisor below 2^16.
  const std::uint64_t divisor = std::uint64_t{factor_x} * factor_y * 256;
  const std::uint64_t multiplier = (std::uint64_t{1} << 40) / divisor + 1;
  auto* lanes = reinterpret_cast<__m128i*>(channels.data());

  for (std::uint32_t i = 0; i < out_height; ++i) {
    const std::uint8_t* row = pixels + std::size_t{i} * factor_y * stride;
    for (std::size_t p = 0; p < pieces; ++p) {
      if (p % 4 == 0) prefetch_passing(row + p * 16);
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + p * 16));
      _mm_storeu_si128(lanes + 2 * p, _mm_unpacklo_epi8(bytes, zero));
      _mm_storeu_si128(lanes + 2 * p + 1, _mm_unpackhi_epi8(bytes, zero));
    }
    for (std::size_t x = pieces * 4; x < width; ++x)
      for (int c = 0; c < 4; ++c) channels[x * 4 + c] = row[x * 4 + c];
    for (std::uint32_t y = 1; y < factor_y; ++y) {
      row += stride;
      for (std::size_t p = 0; p < pieces; ++p) {
        if (p % 4 == 0) prefetch_passing(row + p * 16);
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + p * 16));
        _mm_storeu_si128(lanes + 2 * p, _mm_add_epi16(_mm_loadu_si128(lanes + 2 * p), _mm_unpacklo_epi8(bytes, zero)));
        _mm_storeu_si128(lanes + 2 * p + 1,
                         _mm_add_epi16(_mm_loadu_si128(lanes + 2 * p + 1), _mm_unpackhi_epi8(bytes, zero)));
      }
      for (std::size_t x = pieces * 4; x < width; ++x)
        for (int c = 0; c < 4; ++c)
          channels[x * 4 + c] = static_cast<std::uint16_t>(channels[x * 4 + c] + row[x * 4 + c]);
    }
    std::uint8_t* out_row = out + std::size_t{i} * out_width;
    const std::uint16_t* column = channels.data();
    for (std::uint32_t j = 0; j < out_width; ++j) {
      __m128i box = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(column));
      for (std::uint32_t x = 1; x < factor_x; ++x)
        box = _mm_add_epi16(box, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(column + x * 4)));
      column += std::size_t{factor_x} * 4;
      const __m128i pairs = _mm_madd_epi16(box, weights);
      const auto sum = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_add_epi32(pairs, _mm_srli_si128(pairs, 4))));
      out_row[j] = static_cast<std::uint8_t>(std::min<std::uint64_t>((sum * multiplier) >> 40, 255));
    }
  }
}
#endif

template <bool Bgra>
void downscale(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t out_width,
               std::uint32_t out_height, std::uint8_t* out) {
#if defined(__SSE2__)
  if (width % out_width == 0 && height % out_height == 0) {
    const std::uint32_t factor_x = width / out_width;
    const std::uint32_t factor_y = height / out_height;
    if (std::uint64_t{factor_x} * factor_y <= kMaxEvenBoxPixels) {
      downscale_even<Bgra>(pixels, width, factor_x, factor_y, out_width, out_height, out);
      return;
    }
  }
#endif
  const std::uint64_t tallest_box = (std::uint64_t{height} + out_height - 1) / out_height;
  if (tallest_box <= kMaxRowsIn32Bits)
    downscale_by_columns<Bgra>(pixels, width, height, out_width, out_height, out);
  else
    downscale_by_boxes<Bgra>(pixels, width, height, out_width, out_height, out);
}

}  // namespace

void downscale_to_grey(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, bool bgra,
                       std::uint32_t out_width, std::uint32_t out_height, std::vector<std::uint8_t>& out) {
  out.resize(std::size_t{out_width} * out_height);
  if (out.empty()) return;
  if (width == 0 || height == 0 || pixels.size() / 4 / width < height) {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    return;
  }
  if (bgra)
    downscale<true>(pixels.data(), width, height, out_width, out_height, out.data());
  else
    downscale<false>(pixels.data(), width, height, out_width, out_height, out.data());
}

}  // namespace kr::vision
