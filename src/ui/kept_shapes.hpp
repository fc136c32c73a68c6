#pragma once
// Shapes that a panel paints the same frame after frame, kept as the
// triangles they became and added to the draw list again while what they
// were painted from stays the same: a playing editor moves its playhead
// over hundreds of rounded boxes whose paths, fills and anti-aliased
// strokes would otherwise be worked out anew at every frame.
//
// The painter's clip rectangle, texture, flags and the fonts' white pixel
// are part of what is compared, so a scroll, a new atlas or a change of the
// drawing options paints again. Only what stays within the draw list's
// current command is kept (shapes, not text in another texture); anything
// else is painted every frame, as it would be without this.

#include <imgui.h>

#include <string>
#include <vector>

namespace kr::ui {

class KeptShapes {
 public:
  // Adds what `paint` adds to `painter`: the kept triangles when `key` and
  // `text_key` are those they were painted from, else whatever `paint`
  // paints now, which is then kept.
  template <class Paint>
  void paint(ImDrawList& painter, std::vector<double> key, std::string text_key, Paint&& paint) {
    if (matches(painter, key, text_key)) {
      replay(painter);
      return;
    }
    const Mark mark = begin(painter);
    paint();
    keep(painter, mark, std::move(key), std::move(text_key));
  }

  // How many times the kept triangles were added instead of painting.
  std::size_t replays() const { return replays_; }

 private:
  struct Mark {
    int commands = 0;
    int vertices = 0;
    int indices = 0;
    unsigned int vertex_offset = 0;
  };
  // What the triangles depend on besides the caller's key.
  struct Context {
    ImVec4 clip;
    ImTextureID texture = nullptr;
    ImVec2 white_pixel;
    ImVec4 line_uv;  // a baked anti-aliased line's place in the atlas
    ImDrawListFlags flags = 0;
    float fringe = 0;
  };

  static Context context_of(const ImDrawList& painter);
  static bool same_context(const Context& a, const Context& b);
  bool matches(const ImDrawList& painter, const std::vector<double>& key, const std::string& text_key) const;
  void replay(ImDrawList& painter);
  static Mark begin(const ImDrawList& painter);
  void keep(const ImDrawList& painter, const Mark& mark, std::vector<double> key, std::string text_key);

  bool kept_ = false;
  Context context_;
  std::vector<double> key_;
  std::string text_key_;
  std::vector<ImDrawVert> vertices_;
  std::vector<unsigned int> indices_;  // from the first kept vertex
  std::size_t replays_ = 0;
};

}  // namespace kr::ui
