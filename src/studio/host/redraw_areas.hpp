#pragma once
// Where a window's picture changed between two frames, told from the frames'
// draw lists, so that the window host rasterises only there: while the
// editor plays, only the preview, the playhead and the times change, and on
// a software GPU the rest of the window would cost most of the frame.
//
// Each draw list is read as a sequence of triangles (vertices, texture,
// clip rectangle) and callbacks. A list of the same owner as in the frame
// before is compared from both ends; what differs between the first and the
// last difference, in either frame, changed. Lists that came or went changed
// where they draw; lists whose order changed, a new display size or scale,
// or no frame before, change the whole window. Triangles that sample a
// texture whose pixels changed changed where they draw (where the changed
// part of the texture lands, for a picture drawn upright). GUI thread only.

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kr::studio {

// A rectangle of framebuffer pixels, rows from the top: x0 <= x < x1,
// y0 <= y < y1.
struct PixelArea {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  long long pixels() const { return empty() ? 0 : static_cast<long long>(width()) * height(); }
  friend bool operator==(const PixelArea&, const PixelArea&) = default;
};

// A texture whose pixels changed since the frame before: all of them, or
// only those inside `area` (fractions of the texture's width and height:
// x = u0, y = v0, z = u1, w = v1).
struct RefilledTexture {
  ImTextureID texture = nullptr;
  std::optional<ImVec4> area;
};

class RedrawAreas {
 public:
  // The areas of `frame`'s framebuffer (its display size times its
  // framebuffer scale) whose pixels may differ from the frame last given,
  // at most `kMostAreas`, none overlapping; the whole framebuffer when
  // there is no frame before (or `forget` was called), or when the areas
  // would cover most of it. `changed_textures`: textures whose pixels
  // changed since the frame before. Keeps a copy of `frame`'s lists for the
  // next call.
  std::vector<PixelArea> compare(const ImDrawData& frame, std::span<const RefilledTexture> changed_textures);
  // The next `compare` gives the whole framebuffer.
  void forget() { have_last_ = false; }

  static constexpr std::size_t kMostAreas = 4;

 private:
  // A copy of one list's buffers. The toolkit's vectors copy by memcpy and
  // keep their room when resized, so the copies of the frame before last
  // (`spare_`) take the next frame's without allocating.
  struct List {
    std::string owner;
    ImVector<ImDrawCmd> commands;
    ImVector<ImDrawIdx> indices;
    ImVector<ImDrawVert> vertices;
  };

  std::vector<List> last_;
  std::vector<List> spare_;
  ImVec2 last_size_{0, 0};
  ImVec2 last_scale_{0, 0};
  bool have_last_ = false;
};

// Sets every command's clip rectangle of `frame` so that the OpenGL 3 back
// end's scissor for it is the part of its own scissor inside `area`
// (framebuffer pixels), exactly, or empty. Returns the clip rectangles as
// they were, for `restore_clip_rects`.
std::vector<ImVec4> clip_to_area(ImDrawData& frame, const PixelArea& area);
void restore_clip_rects(ImDrawData& frame, const std::vector<ImVec4>& clips);
// The lists of `frame` with a command whose clip rectangle is not empty:
// those a pass cut to an area draws anything of.
std::vector<ImDrawList*> lists_drawing(const ImDrawData& frame);

// While it lives, each of `lists` holds only the triangles that can reach
// their command's clip rectangle (their bounds touch it, give or take a
// point), and only their vertices. A triangle outside its scissor
// draws nothing, yet a software rasteriser still shades and sets it up, so a
// pass cut to a small area of a long list (the playhead over a timeline of
// hundreds of items) would otherwise cost the whole list. The lists draw
// exactly the same pixels. Puts the lists' commands and indices back when it
// goes.
class TrianglesInsideClips {
 public:
  explicit TrianglesInsideClips(std::span<ImDrawList* const> lists);
  ~TrianglesInsideClips();
  TrianglesInsideClips(const TrianglesInsideClips&) = delete;
  TrianglesInsideClips& operator=(const TrianglesInsideClips&) = delete;

 private:
  struct Kept {
    ImDrawList* list = nullptr;
    ImVector<ImDrawCmd> commands;
    ImVector<ImDrawIdx> indices;
    ImVector<ImDrawVert> vertices;
  };
  std::vector<Kept> kept_;
};

}  // namespace kr::studio
