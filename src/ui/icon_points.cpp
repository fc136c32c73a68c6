#include "ui/icon_points.hpp"

#include <cmath>

namespace kr::ui {
namespace {

// The constants as single-precision values, so that every build computes the
// same points.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kRestartSweep = 5.3831854f;   // 2π − 0.9
constexpr float kRestartStart = 1.3207964f;   // π/2 − 0.25

}  // namespace

std::array<ImVec2, 13> icon_arc_points_a(float cx, float cy, float r) {
  std::array<ImVec2, 13> points;
  for (int i = 0; i <= 12; ++i) {
    const float theta = (static_cast<float>(i) / 12.0f) * kPi;
    points[static_cast<std::size_t>(i)] = {cx - 0.6f * r * std::cos(theta),
                                           cy - 0.05f * r + 0.55f * r * std::sin(theta)};
  }
  return points;
}

std::array<ImVec2, 29> icon_arc_points_b(float cx, float cy, float r) {
  std::array<ImVec2, 29> points;
  for (int i = 0; i <= 28; ++i) {
    const float theta = (static_cast<float>(i) / 28.0f) * kRestartSweep - kRestartStart;
    points[static_cast<std::size_t>(i)] = {cx + 0.72f * r * std::cos(theta),
                                           cy + 0.72f * r * std::sin(theta)};
  }
  return points;
}

std::array<ImVec2, 9> icon_parabola_points(float cx, float cy, float r) {
  std::array<ImVec2, 9> points;
  for (int i = 0; i <= 8; ++i) {
    const float u = static_cast<float>(i) * 0.7f * 0.125f - 0.35f;
    const float bend = u / 0.35f;
    points[static_cast<std::size_t>(i)] = {cx + r * u,
                                           cy + r * (0.25f + 0.2f * (1.0f - bend * bend))};
  }
  return points;
}

std::array<ImVec2, 48> icon_lemniscate_points(float cx, float cy, float r) {
  std::array<ImVec2, 48> points;
  for (int i = 0; i < 48; ++i) {
    const float theta = (static_cast<float>(i) / 48.0f) * kTwoPi;
    const float s = std::sin(theta);
    const float c = std::cos(theta);
    const float d = 1.0f + s * s;
    points[static_cast<std::size_t>(i)] = {cx + 0.95f * r * c / d, cy + 1.15f * r * s * c / d};
  }
  return points;
}

}  // namespace kr::ui
