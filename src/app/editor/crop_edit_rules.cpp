#include "app/editor/crop_edit_rules.hpp"

#include <cmath>
#include <cstdlib>
#include <algorithm>

#include "app/editor/canvas_rules.hpp"
#include "app/editor/unit_rect.hpp"

namespace kr::app {
namespace {

// One axis of `edit_frame_hit`.
std::optional<std::int8_t> axis_hit(float p, float low, float high) {
  if (std::abs(p - low) <= kEditEdgeReach) return std::int8_t{-1};
  if (std::abs(p - high) <= kEditEdgeReach) return std::int8_t{1};
  if (low < p && p < high) return std::int8_t{0};
  return std::nullopt;
}

}  // namespace

std::optional<EditHandles> edit_frame_hit(const PointRect& frame, CanvasPoint point) {
  const auto x = axis_hit(point.x, frame.x, frame.x + frame.width);
  const auto y = axis_hit(point.y, frame.y, frame.y + frame.height);
  if (!x || !y) return std::nullopt;
  return EditHandles{*x, *y};
}

EditCursor edit_cursor(EditHandles handles) {
  if (handles.x == 0) return handles.y == 0 ? EditCursor::Grab : EditCursor::ResizeVertical;
  if (handles.y == 0) return EditCursor::ResizeHorizontal;
  return handles.x == handles.y ? EditCursor::ResizeTopLeft : EditCursor::ResizeTopRight;
}

void press_crop(CropDialog& dialog, const PointRect& picture, CanvasPoint point) {
  const auto hit = edit_frame_hit(CanvasMapping{picture}.fractions_to_points(dialog.rect), point);
  dialog.dragging = hit.has_value();
  if (!hit) return;
  dialog.drag_start_rect = dialog.rect;
  dialog.handle_x = hit->x;
  dialog.handle_y = hit->y;
  dialog.press_x = point.x;
  dialog.press_y = point.y;
}

void drag_crop(CropDialog& dialog, const PointRect& picture, CanvasPoint point) {
  if (!dialog.dragging || picture.width <= 0 || picture.height <= 0) return;
  dialog.rect = drag_unit_rect(dialog.handle_x, dialog.handle_y, dialog.drag_start_rect,
                               (point.x - dialog.press_x) / picture.width, (point.y - dialog.press_y) / picture.height);
}

std::string crop_size_label(const project::Rect& rect) {
  const auto percent = [](double fraction) { return std::to_string(std::lround(fraction * 100)) + " %"; };
  return percent(rect.width) + " \u00d7 " + percent(rect.height);
}

float crop_label_top(float crop_bottom, float picture_bottom) {
  return std::min(crop_bottom + 8, picture_bottom - 18);
}

}  // namespace kr::app
