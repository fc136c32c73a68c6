#include "render/yuv420.hpp"

#include <algorithm>
#include <cmath>

namespace kr::render {

namespace {

// BT.709 luma weights and the limited range's levels.
constexpr double kRed = 0.2126, kGreen = 0.7152, kBlue = 0.0722;
constexpr double kBlueScale = 1.8556, kRedScale = 1.5748;

std::uint8_t level(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0l, 255l)); }

}  // namespace

bool yuv420_convertible(std::uint32_t width, std::uint32_t height) {
  return width > 0 && height > 0 && width % 8 == 0 && height % 4 == 0;
}

std::uint64_t yuv420_frame_bytes(std::uint32_t width, std::uint32_t height) {
  return std::uint64_t{width} * height * 3 / 2;
}

const char* const kYuv420VertexShader = R"glsl(#version 450 core
void main() {
  // One triangle covering the whole target.
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)glsl";

// Each fragment writes four consecutive bytes of the planes. Rows 0 to H - 1
// of the packed texture hold the Y plane, a texel four pixels of a row; the
// luma stage draws them. The rows after them hold the U plane, then the V
// plane, each H / 4 rows: a row holds two chroma rows of W / 2 bytes, so
// texels 0 to W / 8 - 1 belong to the first and the others to the second;
// the chroma stage draws them. Two stages drawn apart, because a software
// renderer runs both sides of a branch its fragments do not all take.
#define KR_YUV420_COMMON                                             \
  "#version 450 core\n"                                              \
  "layout(binding = 1) uniform sampler2D frame;\n"                   \
  "layout(location = 0) uniform ivec2 size;\n"                       \
  "layout(location = 0) out vec4 out_bytes;\n"                       \
  "const vec3 LUMA = vec3(0.2126, 0.7152, 0.0722);\n"                \
  "vec3 rgb_at(int x, int y) { return texelFetch(frame, ivec2(x, y), 0).rgb; }\n"

const char* const kYuv420LumaShader = KR_YUV420_COMMON R"glsl(
float luma_level(vec3 c) { return (16.0 + 219.0 * dot(c, LUMA)) / 255.0; }

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  int x = p.x * 4;
  out_bytes = vec4(luma_level(rgb_at(x, p.y)), luma_level(rgb_at(x + 1, p.y)), luma_level(rgb_at(x + 2, p.y)),
                   luma_level(rgb_at(x + 3, p.y)));
}
)glsl";

const char* const kYuv420ChromaShader = KR_YUV420_COMMON R"glsl(
// U (x) and V (y) of the 2 x 2 pixels from (2 cx, 2 cy) on.
vec2 chroma_levels(int cx, int cy) {
  int x = 2 * cx;
  int y = 2 * cy;
  vec3 c = (rgb_at(x, y) + rgb_at(x + 1, y) + rgb_at(x, y + 1) + rgb_at(x + 1, y + 1)) * 0.25;
  float l = dot(c, LUMA);
  return (128.0 + 224.0 * vec2((c.b - l) / 1.8556, (c.r - l) / 1.5748)) / 255.0;
}

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  int w = size.x;
  int h = size.y;
  int row = p.y - h;
  int quarter = h / 4;
  bool v_plane = row >= quarter;
  int eighth = w / 8;
  bool second = p.x >= eighth;
  int cy = (v_plane ? row - quarter : row) * 2 + (second ? 1 : 0);
  int cx = (second ? p.x - eighth : p.x) * 4;
  vec2 a = chroma_levels(cx, cy);
  vec2 b = chroma_levels(cx + 1, cy);
  vec2 c = chroma_levels(cx + 2, cy);
  vec2 d = chroma_levels(cx + 3, cy);
  out_bytes = v_plane ? vec4(a.y, b.y, c.y, d.y) : vec4(a.x, b.x, c.x, d.x);
}
)glsl";

std::vector<std::uint8_t> rgba_to_yuv420(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                         std::uint32_t height) {
  std::vector<std::uint8_t> out(yuv420_frame_bytes(width, height));
  const auto channel = [&](std::uint32_t x, std::uint32_t y, int c) {
    return rgba[(std::size_t{y} * width + x) * 4 + c] / 255.0;
  };
  std::uint8_t* y_plane = out.data();
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      y_plane[std::size_t{y} * width + x] =
          level(16 + 219 * (kRed * channel(x, y, 0) + kGreen * channel(x, y, 1) + kBlue * channel(x, y, 2)));
  std::uint8_t* u_plane = y_plane + std::size_t{width} * height;
  std::uint8_t* v_plane = u_plane + std::size_t{width / 2} * (height / 2);
  for (std::uint32_t cy = 0; cy < height / 2; ++cy)
    for (std::uint32_t cx = 0; cx < width / 2; ++cx) {
      double rgb[3] = {0, 0, 0};
      for (std::uint32_t dy = 0; dy < 2; ++dy)
        for (std::uint32_t dx = 0; dx < 2; ++dx)
          for (int c = 0; c < 3; ++c) rgb[c] += channel(2 * cx + dx, 2 * cy + dy, c) / 4;
      const double luma = kRed * rgb[0] + kGreen * rgb[1] + kBlue * rgb[2];
      const std::size_t at = std::size_t{cy} * (width / 2) + cx;
      u_plane[at] = level(128 + 224 * (rgb[2] - luma) / kBlueScale);
      v_plane[at] = level(128 + 224 * (rgb[0] - luma) / kRedScale);
    }
  return out;
}

std::vector<std::span<const std::uint8_t>> yuv420_pieces(const Yuv420MemoryFrame& frame) {
  const std::size_t w = frame.width, h = frame.height, luma = w * h, chroma = luma / 4;
  const std::uint8_t* planes = frame.planes.get();
  std::vector<std::span<const std::uint8_t>> pieces;
  if (frame.top >= frame.bottom) {
    pieces.emplace_back(planes, luma + 2 * chroma);
    return pieces;
  }
  const std::size_t band = std::size_t{frame.bottom} - frame.top;
  const std::size_t band_chroma = band * w / 4;
  // Each plane: its rows above the band, the band, its rows below.
  const auto plane = [&](const std::uint8_t* start, std::size_t row, std::size_t first, std::size_t rows,
                         std::size_t all_rows, const std::uint8_t* replaced) {
    if (first > 0) pieces.emplace_back(start, first * row);
    pieces.emplace_back(replaced, rows * row);
    if (first + rows < all_rows) pieces.emplace_back(start + (first + rows) * row, (all_rows - first - rows) * row);
  };
  const std::uint8_t* rows = frame.rows.data();
  plane(planes, w, frame.top, band, h, rows);
  plane(planes + luma, w / 2, frame.top / 2, band / 2, h / 2, rows + band * w);
  plane(planes + luma + chroma, w / 2, frame.top / 2, band / 2, h / 2, rows + band * w + band_chroma);
  return pieces;
}

}  // namespace kr::render
