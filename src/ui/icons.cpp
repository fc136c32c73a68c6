#include "ui/icons.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include <imgui_internal.h>

#include "ui/icon_points.hpp"

namespace kr::ui {
namespace {

constexpr float kStroke = 1.6f;
constexpr float kSunRayStroke = 2.2f;
constexpr float kAgentStroke = 1.8f;
constexpr float kPi = 3.1415927f;

struct UnitPoint {
  float u;
  float v;
};

// Adds shapes given in unit coordinates to the draw list.
class Pen {
 public:
  Pen(ImDrawList* list, ImVec2 centre, float unit, ImU32 colour)
      : list_(list), c_(centre), s_(unit), colour_(colour) {}

  ImVec2 at(float u, float v) const { return {c_.x + s_ * u, c_.y + s_ * v}; }
  float unit() const { return s_; }

  void line(float u0, float v0, float u1, float v1, float width = kStroke) const {
    // A two-point path rather than the toolkit's line, which shifts by half a
    // pixel: icons must stay exactly where their unit coordinates put them.
    const ImVec2 points[2] = {at(u0, v0), at(u1, v1)};
    list_->AddPolyline(points, 2, colour_, ImDrawFlags_None, width);
  }
  // Two opposite corners; the radius in points.
  void outline_rect(float u0, float v0, float u1, float v1, float radius) const {
    // Stroked on its edge (the toolkit's rectangle outline is inset by half a
    // pixel).
    list_->PathRect(at(std::min(u0, u1), std::min(v0, v1)), at(std::max(u0, u1), std::max(v0, v1)),
                    radius);
    list_->PathStroke(colour_, ImDrawFlags_Closed, kStroke);
  }
  void filled_rect(float u0, float v0, float u1, float v1, float radius) const {
    list_->AddRectFilled(at(std::min(u0, u1), std::min(v0, v1)),
                         at(std::max(u0, u1), std::max(v0, v1)), colour_, radius);
  }
  // Radius in units of s.
  void circle(float u, float v, float radius) const {
    list_->AddCircle(at(u, v), radius * s_, colour_, 0, kStroke);
  }
  void filled_circle(float u, float v, float radius) const {
    list_->AddCircleFilled(at(u, v), radius * s_, colour_);
  }
  // A dot whose radius stays in points.
  void dot(float u, float v, float radius_points) const {
    list_->AddCircleFilled(at(u, v), radius_points, colour_);
  }
  template <std::size_t N>
  void polyline(const std::array<ImVec2, N>& points, bool closed, float width = kStroke) const {
    list_->AddPolyline(points.data(), static_cast<int>(N), colour_,
                       closed ? ImDrawFlags_Closed : ImDrawFlags_None, width);
  }
  template <std::size_t N>
  std::array<ImVec2, N> map(const std::array<UnitPoint, N>& unit_points) const {
    std::array<ImVec2, N> points;
    for (std::size_t i = 0; i < N; ++i) points[i] = at(unit_points[i].u, unit_points[i].v);
    return points;
  }
  template <std::size_t N>
  void filled_polygon(const std::array<UnitPoint, N>& unit_points) const {
    const auto points = map(unit_points);
    list_->AddConvexPolyFilled(points.data(), static_cast<int>(N), colour_);
  }
  // A triangle fan around `hub`, every vertex in the icon colour, untextured.
  template <std::size_t N>
  void fan(ImVec2 hub, const std::array<ImVec2, N>& rim) const {
    const ImVec2 uv = list_->_Data->TexUvWhitePixel;
    list_->PrimReserve(static_cast<int>(N) * 3, static_cast<int>(N) + 1);
    const auto base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
    list_->PrimWriteVtx(hub, uv, colour_);
    for (const ImVec2& p : rim) list_->PrimWriteVtx(p, uv, colour_);
    for (std::size_t k = 1; k <= N; ++k) {
      const std::size_t next = k == N ? 1 : k + 1;
      list_->PrimWriteIdx(base);
      list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + k));
      list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + next));
    }
  }

 private:
  ImDrawList* list_;
  ImVec2 c_;
  float s_;
  ImU32 colour_;
};

// The undo arc's 17 points, in unit coordinates, computed once.
const std::array<UnitPoint, 17>& undo_arc() {
  static const std::array<UnitPoint, 17> arc = [] {
    std::array<UnitPoint, 17> points{};
    for (int i = 0; i <= 16; ++i) {
      const float theta = kPi + static_cast<float>(i) * kPi / 16.0f;
      points[static_cast<std::size_t>(i)] = {0.05f + 0.55f * std::cos(theta),
                                             0.15f + 0.55f * std::sin(theta)};
    }
    return points;
  }();
  return arc;
}

// Unit directions of the sun's eight rays, computed once.
const std::array<UnitPoint, 8>& sun_directions() {
  static const std::array<UnitPoint, 8> directions = [] {
    std::array<UnitPoint, 8> d{};
    for (int k = 0; k < 8; ++k) {
      const float theta = static_cast<float>(k) * kPi / 4.0f;
      d[static_cast<std::size_t>(k)] = {std::cos(theta), std::sin(theta)};
    }
    return d;
  }();
  return directions;
}

std::array<ImVec2, 48> heart_points(const Pen& pen) {
  std::array<ImVec2, 48> points;
  for (int i = 0; i < 48; ++i) {
    const float t = 2.0f * kPi * static_cast<float>(i) / 48.0f;
    const float st = std::sin(t);
    const float u = 16.0f * st * st * st / 17.0f;
    const float v = -0.1f - (13.0f * std::cos(t) - 5.0f * std::cos(2.0f * t) -
                             2.0f * std::cos(3.0f * t) - std::cos(4.0f * t)) /
                                17.0f;
    points[static_cast<std::size_t>(i)] = pen.at(u, v);
  }
  return points;
}

// The heart's rim stroked as its two halves, each from the notch to the tip:
// a closed stroke would be joined at those two cusps, where the toolkit's
// anti-aliased miter turns into a long spike.
void heart_outline(const Pen& pen, const std::array<ImVec2, 48>& rim) {
  std::array<ImVec2, 25> right;
  std::array<ImVec2, 25> left;
  for (std::size_t i = 0; i < 25; ++i) {
    right[i] = rim[i];
    left[i] = rim[(24 + i) % 48];
  }
  pen.polyline(right, false);
  pen.polyline(left, false);
}

// `Undo` with every u multiplied by `mirror` (1 or −1).
void undo_shapes(const Pen& pen, float mirror) {
  const auto& arc = undo_arc();
  std::array<ImVec2, 17> points;
  for (std::size_t i = 0; i < arc.size(); ++i) points[i] = pen.at(mirror * arc[i].u, arc[i].v);
  pen.polyline(points, false);
  pen.line(mirror * 0.6f, 0.15f, mirror * 0.6f, 0.6f);
  pen.line(mirror * -0.5f, 0.15f, mirror * -0.78f, -0.13f);
  pen.line(mirror * -0.5f, 0.15f, mirror * -0.22f, -0.13f);
}

void sparkle_shapes(const Pen& pen) {
  pen.line(0, -0.9f, 0, 0.9f);
  pen.line(-0.9f, 0, 0.9f, 0);
  pen.line(-0.5f, -0.5f, 0.5f, 0.5f);
  pen.line(-0.5f, 0.5f, 0.5f, -0.5f);
  pen.filled_circle(0, 0, 0.22f);
}

void phone_shapes(const Pen& pen) {
  pen.outline_rect(-0.5f, -0.9f, 0.5f, 0.9f, 4);
  pen.line(-0.15f, 0.65f, 0.15f, 0.65f);
}

void keyboard_shapes(const Pen& pen) {
  pen.outline_rect(-0.9f, -0.55f, 0.9f, 0.55f, 3);
  for (const float u : {-0.6f, -0.2f, 0.2f, 0.6f}) pen.dot(u, -0.2f, 1.2f);
  pen.line(-0.45f, 0.25f, 0.45f, 0.25f);
}

void zoom_shapes(const Pen& pen, bool plus) {
  pen.circle(-0.2f, -0.2f, 0.55f);
  pen.line(0.2f, 0.2f, 0.75f, 0.75f);
  pen.line(-0.5f, -0.2f, 0.1f, -0.2f);
  if (plus) pen.line(-0.2f, -0.5f, -0.2f, 0.1f);
}

void draw_kind(const Pen& pen, IconKind kind) {
  switch (kind) {
    case IconKind::Display:
      pen.outline_rect(-0.9f, -0.7f, 0.9f, 0.45f, 2);
      pen.line(-0.35f, 0.85f, 0.35f, 0.85f);
      pen.line(0, 0.45f, 0, 0.85f);
      return;
    case IconKind::WindowFrame:
      pen.outline_rect(-0.9f, -0.75f, 0.9f, 0.75f, 3);
      pen.line(-0.9f, -0.3f, 0.9f, -0.3f);
      pen.dot(-0.6f, -0.52f, 1.2f);
      pen.dot(-0.35f, -0.52f, 1.2f);
      return;
    case IconKind::AreaSelect:
      pen.line(-0.9f, -0.9f, -0.6f, -0.9f);
      pen.line(-0.9f, -0.9f, -0.9f, -0.6f);
      pen.line(0.9f, -0.9f, 0.6f, -0.9f);
      pen.line(0.9f, -0.9f, 0.9f, -0.6f);
      pen.line(-0.9f, 0.9f, -0.6f, 0.9f);
      pen.line(-0.9f, 0.9f, -0.9f, 0.6f);
      pen.line(0.9f, 0.9f, 0.6f, 0.9f);
      pen.line(0.9f, 0.9f, 0.9f, 0.6f);
      pen.line(-0.2f, -0.9f, 0.2f, -0.9f);
      pen.line(-0.2f, 0.9f, 0.2f, 0.9f);
      pen.line(-0.9f, -0.2f, -0.9f, 0.2f);
      pen.line(0.9f, -0.2f, 0.9f, 0.2f);
      return;
    case IconKind::Phone:
    case IconKind::DeviceFrame:
      phone_shapes(pen);
      return;
    case IconKind::Crop:
      pen.line(-0.5f, -0.9f, -0.5f, 0.5f);
      pen.line(-0.5f, 0.5f, 0.9f, 0.5f);
      pen.line(-0.9f, -0.5f, 0.5f, -0.5f);
      pen.line(0.5f, -0.5f, 0.5f, 0.9f);
      return;
    case IconKind::Panel:
      pen.outline_rect(-0.9f, -0.6f, 0.9f, 0.6f, 2);
      pen.line(0.2f, -0.6f, 0.2f, 0.6f);
      return;
    case IconKind::Undo:
      undo_shapes(pen, 1.0f);
      return;
    case IconKind::Redo:
      undo_shapes(pen, -1.0f);
      return;
    case IconKind::ChevronDown:
      pen.line(-0.6f, -0.3f, 0, 0.3f);
      pen.line(0, 0.3f, 0.6f, -0.3f);
      return;
    case IconKind::Close:
      pen.line(-0.6f, -0.6f, 0.6f, 0.6f);
      pen.line(-0.6f, 0.6f, 0.6f, -0.6f);
      return;
    case IconKind::Camera:
      pen.outline_rect(-0.9f, -0.55f, 0.9f, 0.65f, 3);
      pen.line(-0.35f, -0.55f, -0.2f, -0.85f);
      pen.line(-0.2f, -0.85f, 0.2f, -0.85f);
      pen.line(0.2f, -0.85f, 0.35f, -0.55f);
      pen.circle(0, 0.07f, 0.32f);
      return;
    case IconKind::Microphone: {
      pen.outline_rect(-0.3f, -0.9f, 0.3f, 0.2f, 6);
      const ImVec2 c = pen.at(0, 0);
      pen.polyline(icon_arc_points_a(c.x, c.y, pen.unit()), false);
      pen.line(0, 0.5f, 0, 0.9f);
      pen.line(-0.35f, 0.9f, 0.35f, 0.9f);
      return;
    }
    case IconKind::Pause:
      pen.filled_rect(-0.6f, -0.7f, -0.2f, 0.7f, 1);
      pen.filled_rect(0.2f, -0.7f, 0.6f, 0.7f, 1);
      return;
    case IconKind::Play:
      pen.filled_polygon(std::array<UnitPoint, 3>{{{-0.5f, -0.7f}, {0.7f, 0}, {-0.5f, 0.7f}}});
      return;
    case IconKind::ChapterFlag:
      pen.line(-0.6f, -0.8f, -0.6f, 0.9f);
      pen.filled_polygon(std::array<UnitPoint, 3>{{{-0.6f, -0.8f}, {0.7f, -0.5f}, {-0.6f, -0.1f}}});
      return;
    case IconKind::Chapters:
      pen.outline_rect(-0.9f, -0.8f, 0.9f, 0.3f, 3);
      pen.filled_polygon(std::array<UnitPoint, 3>{{{-0.18f, -0.5f}, {0.27f, -0.25f}, {-0.18f, 0}}});
      pen.line(-0.9f, 0.75f, -0.38f, 0.75f);
      pen.line(-0.18f, 0.75f, 0.3f, 0.75f);
      pen.line(0.5f, 0.75f, 0.9f, 0.75f);
      return;
    case IconKind::Restart: {
      const ImVec2 c = pen.at(0, 0);
      pen.polyline(icon_arc_points_b(c.x, c.y, pen.unit()), false);
      pen.line(0.05f, -0.95f, 0.35f, -0.62f);
      pen.line(0.05f, -0.3f, 0.35f, -0.62f);
      return;
    }
    case IconKind::ZoomIn:
      zoom_shapes(pen, true);
      return;
    case IconKind::ZoomOut:
      zoom_shapes(pen, false);
      return;
    case IconKind::Sparkle:
    case IconKind::Animations:
      sparkle_shapes(pen);
      return;
    case IconKind::BlurMask:
      pen.outline_rect(-0.9f, -0.7f, 0.9f, 0.7f, 2);
      pen.line(-0.7f, -0.4f, -0.4f, 0.4f);
      pen.line(-0.25f, -0.4f, 0.05f, 0.4f);
      pen.line(0.2f, -0.4f, 0.5f, 0.4f);
      pen.line(0.65f, -0.4f, 0.95f, 0.4f);
      return;
    case IconKind::General:
      pen.outline_rect(-0.9f, -0.75f, 0.9f, 0.75f, 3);
      pen.outline_rect(-0.5f, -0.4f, 0.5f, 0.4f, 2);
      return;
    case IconKind::Cursor:
      pen.polyline(pen.map(std::array<UnitPoint, 7>{{{-0.5f, -0.8f},
                                                     {0.6f, 0.1f},
                                                     {0.05f, 0.2f},
                                                     {0.35f, 0.85f},
                                                     {0.05f, 0.95f},
                                                     {-0.2f, 0.35f},
                                                     {-0.5f, 0.6f}}}),
                   true);
      return;
    case IconKind::CameraLayout:
      pen.outline_rect(-0.9f, -0.7f, 0.9f, 0.7f, 2);
      pen.filled_rect(0.25f, 0.1f, 0.75f, 0.55f, 2);
      return;
    case IconKind::CameraStyle: {
      pen.circle(0, 0, 0.75f);
      pen.dot(-0.25f, -0.15f, 1.5f);
      pen.dot(0.25f, -0.15f, 1.5f);
      const ImVec2 c = pen.at(0, 0);
      pen.polyline(icon_parabola_points(c.x, c.y, pen.unit()), false);
      return;
    }
    case IconKind::Captions:
      pen.outline_rect(-0.9f, -0.7f, 0.9f, 0.4f, 4);
      pen.line(-0.4f, 0.4f, -0.3f, 0.85f);
      pen.line(-0.3f, 0.85f, 0.1f, 0.4f);
      pen.line(-0.5f, -0.15f, 0.5f, -0.15f);
      return;
    case IconKind::Narration:
      pen.outline_rect(-0.9f, -0.75f, 0.9f, 0.45f, 4);
      pen.line(-0.45f, 0.45f, -0.55f, 0.9f);
      pen.line(-0.55f, 0.9f, -0.05f, 0.45f);
      pen.line(-0.45f, -0.33f, -0.45f, 0.03f);
      pen.line(-0.15f, -0.55f, -0.15f, 0.25f);
      pen.line(0.15f, -0.43f, 0.15f, 0.13f);
      pen.line(0.45f, -0.27f, 0.45f, -0.03f);
      return;
    case IconKind::Speaker:
      pen.polyline(pen.map(std::array<UnitPoint, 6>{{{-0.8f, -0.3f},
                                                     {-0.4f, -0.3f},
                                                     {0.1f, -0.75f},
                                                     {0.1f, 0.75f},
                                                     {-0.4f, 0.3f},
                                                     {-0.8f, 0.3f}}}),
                   true);
      pen.line(0.4f, -0.35f, 0.4f, 0.35f);
      pen.line(0.75f, -0.6f, 0.75f, 0.6f);
      return;
    case IconKind::Keyboard:
    case IconKind::Shortcuts:
      keyboard_shapes(pen);
      return;
    case IconKind::Folder:
      pen.outline_rect(-0.9f, -0.5f, 0.9f, 0.7f, 3);
      pen.line(-0.9f, -0.5f, -0.6f, -0.8f);
      pen.line(-0.6f, -0.8f, -0.1f, -0.8f);
      pen.line(-0.1f, -0.8f, 0.1f, -0.5f);
      return;
    case IconKind::Trash:
      pen.line(-0.8f, -0.6f, 0.8f, -0.6f);
      pen.line(-0.3f, -0.85f, 0.3f, -0.85f);
      pen.outline_rect(-0.6f, -0.6f, 0.6f, 0.85f, 2);
      pen.line(-0.2f, -0.3f, -0.2f, 0.55f);
      pen.line(0.2f, -0.3f, 0.2f, 0.55f);
      return;
    case IconKind::Pencil:
      pen.line(-0.75f, 0.75f, -0.55f, 0.2f);
      pen.line(-0.55f, 0.2f, 0.45f, -0.8f);
      pen.line(0.45f, -0.8f, 0.8f, -0.45f);
      pen.line(0.8f, -0.45f, -0.2f, 0.55f);
      pen.line(-0.2f, 0.55f, -0.75f, 0.75f);
      pen.line(-0.35f, 0, 0, 0.35f);
      return;
    case IconKind::Sun:
      pen.circle(0, 0, 0.35f);
      for (const UnitPoint& d : sun_directions()) {
        pen.line(0.55f * d.u, 0.55f * d.v, 0.9f * d.u, 0.9f * d.v, kSunRayStroke);
      }
      return;
    case IconKind::Waveform: {
      constexpr std::array<UnitPoint, 6> bars{
          {{-0.85f, 0.24f}, {-0.51f, 0.56f}, {-0.17f, 0.8f}, {0.17f, 0.4f}, {0.51f, 0.64f}, {0.85f, 0.28f}}};
      for (const UnitPoint& bar : bars) pen.line(bar.u, -bar.v, bar.u, bar.v);
      return;
    }
    case IconKind::Scissors:
      pen.circle(-0.5f, 0.5f, 0.3f);
      pen.circle(0.5f, 0.5f, 0.3f);
      pen.line(-0.3f, 0.3f, 0.6f, -0.9f);
      pen.line(0.3f, 0.3f, -0.6f, -0.9f);
      return;
    case IconKind::Export:
      pen.line(-0.8f, 0, -0.8f, 0.85f);
      pen.line(-0.8f, 0.85f, 0.8f, 0.85f);
      pen.line(0.8f, 0.85f, 0.8f, 0);
      pen.line(0, 0.4f, 0, -0.9f);
      pen.line(0, -0.9f, -0.38f, -0.52f);
      pen.line(0, -0.9f, 0.38f, -0.52f);
      return;
    case IconKind::Sidebar:
      pen.outline_rect(-0.9f, -0.75f, 0.9f, 0.75f, 2);
      pen.line(0.3f, -0.75f, 0.3f, 0.75f);
      pen.line(0.5f, -0.4f, 0.7f, -0.4f);
      pen.line(0.5f, -0.1f, 0.7f, -0.1f);
      return;
    case IconKind::Record:
      pen.circle(0, 0, 0.85f);
      pen.filled_circle(0, 0, 0.5f);
      return;
    case IconKind::Stop:
      pen.filled_rect(-0.6f, -0.6f, 0.6f, 0.6f, 1);
      return;
    case IconKind::Agent: {
      const ImVec2 c = pen.at(0, 0);
      pen.polyline(icon_lemniscate_points(c.x, c.y, pen.unit()), true, kAgentStroke);
      return;
    }
    case IconKind::Send:
      pen.line(0, 0.75f, 0, -0.75f);
      pen.line(-0.55f, -0.2f, 0, -0.75f);
      pen.line(0, -0.75f, 0.55f, -0.2f);
      return;
    case IconKind::Check:
      pen.line(-0.75f, 0.05f, -0.25f, 0.55f);
      pen.line(-0.25f, 0.55f, 0.75f, -0.55f);
      return;
    case IconKind::Plus:
      pen.line(0, -0.75f, 0, 0.75f);
      pen.line(-0.75f, 0, 0.75f, 0);
      return;
    case IconKind::ExternalLink:
      pen.line(0.05f, -0.8f, -0.8f, -0.8f);
      pen.line(-0.8f, -0.8f, -0.8f, 0.8f);
      pen.line(-0.8f, 0.8f, 0.8f, 0.8f);
      pen.line(0.8f, 0.8f, 0.8f, -0.05f);
      pen.line(-0.1f, 0.1f, 0.85f, -0.85f);
      pen.line(0.85f, -0.85f, 0.3f, -0.85f);
      pen.line(0.85f, -0.85f, 0.85f, -0.3f);
      return;
    case IconKind::QrCode:
      pen.outline_rect(-0.85f, -0.85f, -0.15f, -0.15f, 1);
      pen.outline_rect(0.15f, -0.85f, 0.85f, -0.15f, 1);
      pen.outline_rect(-0.85f, 0.15f, -0.15f, 0.85f, 1);
      pen.filled_rect(0.15f, 0.15f, 0.45f, 0.45f, 0);
      pen.filled_rect(0.55f, 0.55f, 0.85f, 0.85f, 0);
      return;
    case IconKind::Search:
      pen.circle(-0.15f, -0.15f, 0.55f);
      pen.line(0.25f, 0.25f, 0.8f, 0.8f);
      return;
    case IconKind::Heart:
      heart_outline(pen, heart_points(pen));
      return;
    case IconKind::HeartFilled: {
      const auto rim = heart_points(pen);
      pen.fan(pen.at(0, 0.1f), rim);
      heart_outline(pen, rim);
      return;
    }
    case IconKind::Text:
      pen.line(-0.7f, -0.75f, 0.7f, -0.75f);
      pen.line(-0.7f, -0.75f, -0.7f, -0.5f);
      pen.line(0.7f, -0.75f, 0.7f, -0.5f);
      pen.line(0, -0.75f, 0, 0.8f);
      pen.line(-0.3f, 0.8f, 0.3f, 0.8f);
      return;
    case IconKind::TitleCard:
      pen.outline_rect(-0.9f, -0.7f, 0.9f, 0.7f, 2);
      pen.line(-0.4f, -0.35f, 0.4f, -0.35f);
      pen.line(0, -0.35f, 0, 0.4f);
      return;
    case IconKind::Image:
      pen.outline_rect(-0.9f, -0.7f, 0.9f, 0.7f, 2);
      pen.circle(0.4f, -0.3f, 0.15f);
      pen.polyline(pen.map(std::array<UnitPoint, 5>{
                       {{-0.9f, 0.55f}, {-0.3f, -0.05f}, {0.15f, 0.35f}, {0.4f, 0.15f}, {0.9f, 0.6f}}}),
                   false);
      return;
    case IconKind::TransitionCut:
      pen.outline_rect(-0.9f, -0.65f, 0.25f, 0.4f, 2);
      pen.outline_rect(-0.25f, -0.4f, 0.9f, 0.65f, 2);
      pen.line(-0.25f, 0.4f, 0.25f, -0.4f);
      return;
    case IconKind::Copy:
      pen.outline_rect(-0.25f, -0.25f, 0.85f, 0.85f, 2);
      pen.line(-0.85f, 0.25f, -0.85f, -0.6f);
      pen.line(-0.85f, -0.6f, -0.6f, -0.85f);
      pen.line(-0.6f, -0.85f, 0.25f, -0.85f);
      pen.line(0.25f, -0.85f, 0.25f, -0.45f);
      pen.line(-0.85f, 0.25f, -0.45f, 0.25f);
      return;
  }
}

constexpr std::array<std::string_view, kIconKindCount> kNames{
    "Display",      "WindowFrame", "AreaSelect",  "Phone",        "Crop",        "Panel",
    "Undo",         "Redo",        "ChevronDown", "Close",        "Camera",      "Microphone",
    "Pause",        "Play",        "ChapterFlag", "Chapters",     "Restart",     "ZoomIn",
    "ZoomOut",      "Sparkle",     "BlurMask",    "General",      "Cursor",      "CameraLayout",
    "CameraStyle",  "Captions",    "Narration",   "Speaker",      "Keyboard",    "Animations",
    "DeviceFrame",  "Folder",      "Trash",       "Pencil",       "Sun",         "Shortcuts",
    "Waveform",     "Scissors",    "Export",      "Sidebar",      "Record",      "Stop",
    "Agent",        "Send",        "Check",       "Plus",         "ExternalLink", "QrCode",
    "Search",       "Heart",       "HeartFilled", "Text",         "TitleCard",   "Image",
    "TransitionCut", "Copy"};

}  // namespace

std::string_view icon_kind_name(IconKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kNames.size() ? kNames[index] : std::string_view{};
}

void paint_icon(ImDrawList* painter, ImVec2 min, ImVec2 max, IconKind kind, ImU32 colour) {
  if ((colour & IM_COL32_A_MASK) == 0) return;
  const float width = max.x - min.x;
  const float height = max.y - min.y;
  const float unit = std::isnan(height) ? width * 0.5f : std::min(width, height) * 0.5f;
  const ImVec2 centre{min.x + width * 0.5f, std::isnan(height) ? min.y : min.y + height * 0.5f};
  draw_kind(Pen(painter, centre, unit, colour), kind);
}

}  // namespace kr::ui
