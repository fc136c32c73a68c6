#pragma once
// A frame as the compositor draws it: a background and an ordered list of
// layers, each of which becomes one to four quads.
//
// Positions and sizes are output pixels, origin at the top-left corner, y
// growing downwards. Colours are straight RGBA 0..1, used as parsed (no
// colour-space conversion). Texture rectangles (`uv`, `clip`) are in texture
// coordinates, 0..1 across the texture, top row first.

#include <concepts>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "render/color.hpp"
#include "render/color_grade.hpp"
#include "render/lut.hpp"
#include "render/params.hpp"
#include "render/texture.hpp"

namespace kr::render {

// A rectangle: top-left corner and size.
struct Rect {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

constexpr Rect kFullTexture = {0, 0, 1, 1};

// A drop shadow under a layer.
struct LayerShadow {
  Rgba color;        // its alpha is not used
  Vec2 offset;       // displacement in pixels
  float blur = 0;    // feather radius, raised to at least 0.5 when drawn
  float opacity = 1;
  float falloff = 0;  // fades out this many pixels away from the caster; <= 0: uniform
};

struct MaskEffect {
  // A rounded area showing the picture under it blurred and tinted.
  struct Blur {
    float radius = 0;  // corner radius
    float blur = 0;    // blur radius in pixels of the texture
    float tint = 0;    // 0..1 mix toward `color`
    Rect uv = kFullTexture;    // texture rectangle shown
    Rect clip = kFullTexture;  // texture rectangle the blur taps never leave
    Rect rect;                 // destination
    Rgba color;
    GpuImage texture;
  };
  // A dimmed rounded area with undimmed holes (only the first 8 are used).
  struct Highlight {
    float radius = 0;
    float dim = 0;  // opacity of the black dimming
    Rect rect;
    std::vector<Rect> holes;
  };

  std::variant<Blur, Highlight> form;

  template <class T>
    requires std::constructible_from<decltype(form), T>
  MaskEffect(T value) : form(std::move(value)) {}
};

struct Layer {
  // An opaque picture with rounded corners and an optional border.
  struct Textured {
    std::optional<LayerShadow> shadow;
    std::optional<float> border_width;
    Rgba border_color;
    GpuImage texture;
    Rect uv = kFullTexture;
    Rect rect;
    float radius = 0;
  };
  // The camera picture, optionally graded through a look-up table.
  struct Camera {
    std::optional<LayerShadow> shadow;
    std::optional<CameraGrade> grade;
    GpuImage texture;
    Rect uv = kFullTexture;
    Rect rect;
    LutTextureRef lut;  // none when null
    float radius = 0;
    bool mirror = false;
  };
  // A premultiplied sprite rotated about `pivot`.
  struct Cursor {
    GpuImage texture;
    Rect rect;
    Vec2 pivot;
    float rotation = 0;  // radians, clockwise
    float alpha = 1;
  };
  struct Solid {
    std::optional<LayerShadow> shadow;
    Rect rect;
    Rgba color;
    float radius = 0;
  };
  // A click effect: a disc with a ring straddling its edge.
  struct Click {
    Rgba fill_color;
    Rgba edge_color;
    Vec2 center;
    float radius = 0;      // disc radius
    float ring_width = 0;  // ring half-width
  };
  // A premultiplied picture (title, photo, clip), optionally blurred.
  struct Overlay {
    std::optional<LayerShadow> shadow;
    GpuImage texture;
    Rect uv = kFullTexture;
    Rect rect;
    float radius = 0;
    float alpha = 1;
    float blur = 0;  // pixels of the destination
  };

  std::variant<Textured, Camera, Cursor, Solid, MaskEffect, Click, Overlay> kind;

  template <class T>
    requires std::constructible_from<decltype(kind), T>
  Layer(T value) : kind(std::move(value)) {}
};

struct ColorStop {
  Rgba color;  // its alpha is not used
  float position = 0;
};

// What lies under all layers.
struct FrameBackground {
  struct None {};
  struct Color {
    Rgba color;
  };
  // From `start` to `end`, fractions of the frame's width and height.
  struct LinearGradient {
    std::vector<ColorStop> stops;  // only the first 8 are used
    Vec2 start;
    Vec2 end = {1, 1};
  };
  // A picture cropped to cover the frame, centred. Its pixels must stay as
  // they are while it is shown (a new picture is a new texture): the
  // compositor keeps what it drew of it from frame to frame.
  struct Image {
    GpuImage image;
  };

  std::variant<None, Color, LinearGradient, Image> kind;

  FrameBackground() = default;
  template <class T>
    requires std::constructible_from<decltype(kind), T>
  FrameBackground(T value) : kind(std::move(value)) {}
};

// The transition running at a frame: the held frame `held_id` (when given)
// is laid over the new frame and fades out.
struct FrameTransition {
  std::optional<std::uint64_t> held_id;
  float progress = 0;    // 0 up to 1
  std::uint8_t kind = 0;  // 0 cross-fade, 1 fade through black, 2 and above blur
};

// One whole frame.
struct FrameScene {
  std::optional<std::uint64_t> hold_id;  // keep the finished frame under this id
  std::optional<FrameTransition> transition;
  std::vector<Layer> layers;  // the first at the bottom
  FrameBackground background;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace kr::render
