#include "session/camera_layout.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace kr::session {
namespace {

using project::CameraOverlayLayout;
using project::CutoutCameraLayout;
using project::Json;
using project::JsonMap;
using project::LayoutConfig;
using project::Rect;
using project::SplitScreenLayout;

// Keys whose null override clears an optional value instead of being passed
// over.
bool null_clears(std::string_view key) {
  return key == "splitScreenRatio01" || key == "cutoutCameraAspectRatio";
}

// `base` with `overrides` laid over its JSON form and read back; `base`
// itself when there are none or they do not read back.
template <class Section, class Write, class Read>
Section overridden(const Section& base, const JsonMap& overrides, Write write, Read read) {
  if (overrides.empty()) return base;
  // The default's own numbers go through unchanged, a NaN included, so that
  // a valid override is never lost to a value it does not touch.
  const project::KeepNonFiniteNumbers keep;
  const project::ReadNonFiniteNumbers read_as_they_are;
  Json value = write(base);
  auto& object = *value.get_ptr<Json::object_t*>();
  for (const auto& [key, item] : overrides) {
    if (item.is_null() && !null_clears(key)) continue;
    object[key] = item;
  }
  auto section = read(std::move(value));
  return section ? std::move(*section) : base;
}

const project::Layout* layout_at(const std::vector<project::Layout>& layouts, double t) {
  for (auto it = layouts.rbegin(); it != layouts.rend(); ++it) {
    // A NaN time fails both comparisons and matches nothing.
    if (!it->isDisabled && it->sourceStartMs <= t && t < it->sourceEndMs) return &*it;
  }
  return nullptr;
}

double positive_or(double value, double fallback) { return value > 0 ? value : fallback; }

bool positive_finite(double value) { return std::isfinite(value) && value > 0; }

Rect centred(double x, double y, double w, double h, double cw, double ch) {
  return {x + (w - cw) / 2, y + (h - ch) / 2, cw, ch};
}

// The camera within its cell: the cell's shape with the aspect held within
// 1:2 and 2.5:1, centred.
Rect camera_in_cell(const Rect& cell) {
  const double w = cell.width;
  const double h = cell.height;
  const double shape = w / std::max(h, 1e-6);
  if (shape > 2.5) return centred(cell.x, cell.y, w, h, h * 2.5, h);
  return centred(cell.x, cell.y, w, h, w, w / std::max(0.5, shape));
}

// The recording's picture fitted into `cell` at `aspect`, centred.
Rect content_in_cell(const Rect& cell, double aspect) {
  if (!positive_finite(aspect)) return cell;
  if (cell.width / std::max(cell.height, 1e-6) > aspect)
    return centred(cell.x, cell.y, cell.width, cell.height, cell.height * aspect, cell.height);
  return centred(cell.x, cell.y, cell.width, cell.height, cell.width, cell.width / aspect);
}

void place_split_screen(const SplitScreenLayout& split, const ScreenLayout& screen,
                        double camera_aspect, CameraPlacement& out) {
  const Rect& a = screen.area;
  bool side_by_side = a.width >= a.height;
  if (split.splitDirection == "horizontal") side_by_side = true;
  if (split.splitDirection == "vertical") side_by_side = false;

  const double gap = std::max(0.025 * screen.canvas.height, std::min(a.x, a.y));
  const double length = side_by_side ? a.width : a.height;
  double share = 0;
  if (split.splitScreenRatio01 && std::isfinite(*split.splitScreenRatio01)) {
    share = std::clamp(*split.splitScreenRatio01, 0.2, 0.8);
  } else {
    const double natural = side_by_side ? camera_aspect * a.height : a.width / camera_aspect;
    share = std::min(0.8, std::max(0.5, 1 - std::min(natural, 0.4 * length) /
                                                std::max(length - gap, 1e-6)));
  }

  const double available = length - gap;
  const double screen_length = share * available;
  const double camera_length = available - screen_length;
  // Offsets along the split axis: the first cell at 0, the second after it
  // and the gap.
  const double screen_at = split.splitFlip ? camera_length + gap : 0;
  const double camera_at = split.splitFlip ? 0 : screen_length + gap;
  Rect screen_cell;
  Rect camera_cell;
  if (side_by_side) {
    screen_cell = {a.x + screen_at, a.y, screen_length, a.height};
    camera_cell = {a.x + camera_at, a.y, camera_length, a.height};
  } else {
    screen_cell = {a.x, a.y + screen_at, a.width, screen_length};
    camera_cell = {a.x, a.y + camera_at, a.width, camera_length};
  }

  out.kind = CameraPlacementKind::Panel;
  out.camera_rect = camera_in_cell(camera_cell);
  out.screen_placement.area = screen_cell;
  out.screen_placement.screen = content_in_cell(screen_cell, screen.screen_aspect);
}

void place_overlay(const CameraOverlayLayout& overlay, CameraPlacement& out) {
  out.kind = CameraPlacementKind::Floating;
  out.size_ratio = overlay.overlayCameraSizeRatio01;
  out.padding_ratio = overlay.overlayCameraPaddingRatio01;
  out.aspect_ratio = positive_or(overlay.overlayCameraAspectRatio, 1.0);
  out.zoomed_scale = overlay.overlayZoomedCameraScale;
  out.position01 = {std::clamp(overlay.overlayCameraPosition01.x, 0.0, 1.0),
                    std::clamp(overlay.overlayCameraPosition01.y, 0.0, 1.0)};
}

void place_cutout(const CutoutCameraLayout& cutout, const CameraOverlayLayout& overlay,
                  CameraPlacement& out) {
  out.kind = CameraPlacementKind::Floating;
  out.size_ratio = cutout.cutoutCameraSizeRatio01;
  // The cut-out has no padding of its own. A missing or non-positive aspect
  // takes the overlay's, and a non-positive one of that 1.0: a camera box
  // must never come out infinite or negative.
  out.padding_ratio = overlay.overlayCameraPaddingRatio01;
  out.aspect_ratio = positive_or(cutout.cutoutCameraAspectRatio.value_or(0),
                                 positive_or(overlay.overlayCameraAspectRatio, 1.0));
  out.zoomed_scale = cutout.cutoutCameraZoomedScale;
  out.position01 = {std::clamp(cutout.cutoutCameraPositionX01, 0.0, 1.0), 1.0};
}

}  // namespace

LayoutConfig camera_layout_params(const LayoutConfig& default_layout,
                                  const std::vector<project::Layout>& layouts, double source_ms) {
  const project::Layout* item = layout_at(layouts, source_ms);
  LayoutConfig out;
  if (item == nullptr) {
    out.type = default_layout.type;
    out.cameraOverlay = default_layout.cameraOverlay;
    out.splitScreen = default_layout.splitScreen;
    out.cutoutCamera = default_layout.cutoutCamera;
    return out;
  }
  out.type = item->type;
  out.cameraOverlay = overridden(default_layout.cameraOverlay, item->cameraOverlay,
                                 project::serialize_camera_overlay_layout,
                                 project::deserialize_camera_overlay_layout);
  out.splitScreen = overridden(default_layout.splitScreen, item->splitScreen,
                               project::serialize_split_screen_layout,
                               project::deserialize_split_screen_layout);
  out.cutoutCamera = overridden(default_layout.cutoutCamera, item->cutoutCamera,
                                project::serialize_cutout_camera_layout,
                                project::deserialize_cutout_camera_layout);
  return out;
}

CameraPlacement camera_layout_placement(const LayoutConfig& layout, const ScreenLayout& screen,
                                        double camera_aspect) {
  CameraPlacement out;
  out.screen_placement = screen;
  if (layout.type == "screen-only") {
    out.kind = CameraPlacementKind::ScreenOnly;
  } else if (layout.type == "fullscreen-camera") {
    out.kind = CameraPlacementKind::Panel;
    out.camera_rect = screen.canvas;
    out.screen_visible = false;
  } else if (layout.type == "cutout-camera") {
    place_cutout(layout.cutoutCamera, layout.cameraOverlay, out);
  } else if (layout.type == "split-screen") {
    place_split_screen(layout.splitScreen, screen,
                       positive_finite(camera_aspect) ? camera_aspect : 1.0, out);
  } else {
    place_overlay(layout.cameraOverlay, out);
  }
  return out;
}

}  // namespace kr::session
