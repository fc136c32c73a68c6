#include "studio/host/software_frame.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kr::studio {
namespace {

// Corners are snapped to a 256th of a pixel, as the software rasteriser does.
constexpr int kSubpixel = 256;

struct Corner {
  std::int64_t x = 0, y = 0;  // in 256ths of a pixel, rows down
  double u = 0, v = 0;
  std::array<double, 4> colour{};
};

struct Scissor {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // rows down, end exclusive
};

std::uint8_t to_byte(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value * 255.0), 0L, 255L));
}

// Bilinear, the texture repeated beyond its edges (the renderer sets no wrap).
std::array<double, 4> texel(const TexturePixels& texture, double u, double v) {
  const double x = u * texture.width - 0.5;
  const double y = v * texture.height - 0.5;
  const double fx = std::floor(x), fy = std::floor(y);
  const double ax = x - fx, ay = y - fy;
  const auto wrap = [](int i, int n) { return ((i % n) + n) % n; };
  const int x0 = wrap(static_cast<int>(fx), texture.width), x1 = wrap(static_cast<int>(fx) + 1, texture.width);
  const int y0 = wrap(static_cast<int>(fy), texture.height), y1 = wrap(static_cast<int>(fy) + 1, texture.height);
  const auto at = [&](int tx, int ty, int channel) {
    return static_cast<double>(texture.rgba[(static_cast<std::size_t>(ty) * texture.width + tx) * 4 + channel]);
  };
  std::array<double, 4> out{};
  for (int c = 0; c < 4; ++c) {
    const double top = at(x0, y0, c) + (at(x1, y0, c) - at(x0, y0, c)) * ax;
    const double bottom = at(x0, y1, c) + (at(x1, y1, c) - at(x0, y1, c)) * ax;
    out[c] = (top + (bottom - top) * ay) / 255.0;
  }
  return out;
}

// What is drawn where a pixel's centre lies on an edge: the top and left
// edges keep it.
bool keeps_centre_on(std::int64_t dx, std::int64_t dy) { return dy < 0 || (dy == 0 && dx > 0); }

void blend(std::uint8_t* pixel, const std::array<double, 4>& source) {
  const double a = source[3];
  for (int c = 0; c < 3; ++c) pixel[c] = to_byte(source[c] * a + pixel[c] / 255.0 * (1.0 - a));
  pixel[3] = to_byte(a + pixel[3] / 255.0 * (1.0 - a));
}

void draw_triangle(platform::Screenshot& picture, Corner a, Corner b, Corner c, const Scissor& scissor,
                   const TexturePixels& texture) {
  const auto edge = [](const Corner& from, const Corner& to, std::int64_t x, std::int64_t y) {
    return (to.x - from.x) * (y - from.y) - (to.y - from.y) * (x - from.x);
  };
  std::int64_t area = edge(a, b, c.x, c.y);
  if (area == 0) return;
  // Clockwise on the screen (rows down), so that every edge has the inside
  // on its positive side.
  if (area < 0) {
    std::swap(b, c);
    area = -area;
  }
  const int x0 = std::max<int>(scissor.x0, static_cast<int>(std::min({a.x, b.x, c.x}) / kSubpixel));
  const int x1 = std::min<int>(scissor.x1, static_cast<int>((std::max({a.x, b.x, c.x}) + kSubpixel - 1) / kSubpixel) + 1);
  const int y0 = std::max<int>(scissor.y0, static_cast<int>(std::min({a.y, b.y, c.y}) / kSubpixel));
  const int y1 = std::min<int>(scissor.y1, static_cast<int>((std::max({a.y, b.y, c.y}) + kSubpixel - 1) / kSubpixel) + 1);
  if (x0 >= x1 || y0 >= y1) return;
  // Each edge's bias leaves out the centres on it but for the top and left
  // edges (see keeps_centre_on), for the edges (b, c), (c, a), (a, b).
  const std::array<const Corner*, 3> from{&b, &c, &a}, to{&c, &a, &b};
  std::array<std::int64_t, 3> bias{};
  for (int i = 0; i < 3; ++i) bias[i] = keeps_centre_on(to[i]->x - from[i]->x, to[i]->y - from[i]->y) ? 0 : -1;
  const bool one_texel = a.u == b.u && b.u == c.u && a.v == b.v && b.v == c.v;
  const std::array<double, 4> flat = texel(texture, a.u, a.v);
  const double inverse_area = 1.0 / static_cast<double>(area);
  for (int y = y0; y < y1; ++y) {
    const std::int64_t cy = static_cast<std::int64_t>(y) * kSubpixel + kSubpixel / 2;
    std::uint8_t* row = picture.rgba.data() + static_cast<std::size_t>(y) * picture.width * 4;
    for (int x = x0; x < x1; ++x) {
      const std::int64_t cx = static_cast<std::int64_t>(x) * kSubpixel + kSubpixel / 2;
      std::array<std::int64_t, 3> w{};
      bool inside = true;
      for (int i = 0; i < 3 && inside; ++i) {
        w[i] = edge(*from[i], *to[i], cx, cy);
        inside = w[i] + bias[i] >= 0;
      }
      if (!inside) continue;
      // w[0] weighs a (the edge opposite it), w[1] b, w[2] c.
      const double wa = static_cast<double>(w[0]) * inverse_area, wb = static_cast<double>(w[1]) * inverse_area;
      const double wc = static_cast<double>(w[2]) * inverse_area;
      std::array<double, 4> colour{};
      for (int k = 0; k < 4; ++k) colour[k] = a.colour[k] * wa + b.colour[k] * wb + c.colour[k] * wc;
      const std::array<double, 4> sampled =
          one_texel ? flat : texel(texture, a.u * wa + b.u * wb + c.u * wc, a.v * wa + b.v * wb + c.v * wc);
      for (int k = 0; k < 4; ++k) colour[k] *= sampled[k];
      blend(row + static_cast<std::size_t>(x) * 4, colour);
    }
  }
}

}  // namespace

std::optional<platform::Screenshot> draw_frame_in_software(const ImDrawData& frame, const std::array<float, 4>& clear,
                                                           int width, int height, const TexturePixelsLookup& lookup) {
  if (width <= 0 || height <= 0) return std::nullopt;
  platform::Screenshot picture;
  picture.width = static_cast<std::uint32_t>(width);
  picture.height = static_cast<std::uint32_t>(height);
  picture.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  const std::array<std::uint8_t, 4> background{to_byte(clear[0]), to_byte(clear[1]), to_byte(clear[2]),
                                               to_byte(clear[3])};
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) std::copy(background.begin(), background.end(), &picture.rgba[i]);
  // The renderer's framebuffer and scissors, as it rounds them.
  const int fb_width = static_cast<int>(frame.DisplaySize.x * frame.FramebufferScale.x);
  const int fb_height = static_cast<int>(frame.DisplaySize.y * frame.FramebufferScale.y);
  if (fb_width <= 0 || fb_height <= 0) return picture;
  const ImVec2 origin = frame.DisplayPos, scale = frame.FramebufferScale;
  const double to_x = fb_width / static_cast<double>(frame.DisplaySize.x);
  const double to_y = fb_height / static_cast<double>(frame.DisplaySize.y);
  // The window's rows run down from its top; the framebuffer's rows, which
  // the renderer's scissors count in, run up from the bottom of its own
  // height, which may differ from the window's by a rounding.
  const int row_shift = height - fb_height;
  for (int n = 0; n < frame.CmdListsCount; ++n) {
    const ImDrawList& list = *frame.CmdLists[n];
    for (const ImDrawCmd& command : list.CmdBuffer) {
      if (command.UserCallback != nullptr) return std::nullopt;
      const ImVec2 clip_min((command.ClipRect.x - origin.x) * scale.x, (command.ClipRect.y - origin.y) * scale.y);
      const ImVec2 clip_max((command.ClipRect.z - origin.x) * scale.x, (command.ClipRect.w - origin.y) * scale.y);
      if (clip_max.x <= clip_min.x || clip_max.y <= clip_min.y) continue;
      const std::optional<TexturePixels> texture = lookup(command.GetTexID());
      if (!texture || texture->rgba == nullptr || texture->width <= 0 || texture->height <= 0) return std::nullopt;
      // glScissor(x, fb_height - max.y, max.x - min.x, max.y - min.y), each
      // truncated as the renderer passes them.
      const int sx = static_cast<int>(clip_min.x);
      const int sy = static_cast<int>(static_cast<float>(fb_height) - clip_max.y);
      const int sw = static_cast<int>(clip_max.x - clip_min.x);
      const int sh = static_cast<int>(clip_max.y - clip_min.y);
      Scissor scissor;
      scissor.x0 = std::clamp(sx, 0, width);
      scissor.x1 = std::clamp(sx + sw, 0, width);
      scissor.y0 = std::clamp(fb_height - (sy + sh) + row_shift, 0, height);
      scissor.y1 = std::clamp(fb_height - sy + row_shift, 0, height);
      if (scissor.x0 >= scissor.x1 || scissor.y0 >= scissor.y1) continue;
      const auto corner = [&](const ImDrawVert& vertex) {
        Corner made;
        made.x = std::llround((vertex.pos.x - origin.x) * to_x * kSubpixel);
        made.y = std::llround((vertex.pos.y - origin.y) * to_y * kSubpixel) + static_cast<std::int64_t>(row_shift) * kSubpixel;
        made.u = vertex.uv.x;
        made.v = vertex.uv.y;
        for (int k = 0; k < 4; ++k) made.colour[k] = static_cast<double>((vertex.col >> (8 * k)) & 0xFF) / 255.0;
        return made;
      };
      for (unsigned i = 0; i + 2 < command.ElemCount; i += 3) {
        const ImDrawIdx* index = list.IdxBuffer.Data + command.IdxOffset + i;
        const ImDrawVert* vertices = list.VtxBuffer.Data + command.VtxOffset;
        draw_triangle(picture, corner(vertices[index[0]]), corner(vertices[index[1]]), corner(vertices[index[2]]),
                      scissor, *texture);
      }
    }
  }
  return picture;
}

}  // namespace kr::studio
