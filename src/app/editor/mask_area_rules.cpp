#include "app/editor/mask_area_rules.hpp"

#include <cmath>
#include <utility>

#include "engine/timeline.hpp"
#include "session/session_queries.hpp"
#include "app/editor/crop_edit_rules.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/unit_rect.hpp"
#include "app/editor/edit_rules.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {
namespace {

project::Mask* find_mask(EditorState& editor, const std::string& id) {
  auto& scenes = editor.session.package.project.scenes;
  if (scenes.empty()) return nullptr;
  for (project::Mask& mask : scenes.front().masks) {
    if (mask.id == id) return &mask;
  }
  return nullptr;
}

}  // namespace

const project::Mask* editable_mask(const EditorState& editor) {
  const auto& scenes = editor.session.package.project.scenes;
  if (!editor.selected_mask || scenes.empty()) return nullptr;
  const std::optional<double> t = engine::timeline_source_time(editor.session.segments, editor.playhead_ms);
  if (!t) return nullptr;
  for (const project::Mask& mask : scenes.front().masks) {
    if (mask.id == *editor.selected_mask) {
      return mask.sourceStartMs <= *t && *t < mask.sourceEndMs ? &mask : nullptr;
    }
  }
  return nullptr;
}

std::optional<MaskFrame> mask_frame(const EditorState& editor, const CanvasMapping& mapping) {
  const session::FrameState& state = editor.session.frame_state;
  if (!state.screen_shown) return std::nullopt;
  const auto [width, height] = session::session_picture_size_at(editor.session, editor.playhead_ms);
  return MaskFrame{mapping.pixels_to_points(state.screen_rect), static_cast<double>(width),
                   static_cast<double>(height)};
}

PointRect mask_box_on_canvas(const MaskFrame& frame, const project::Rect& box) {
  const PointRect& r = frame.recording;
  const auto at_x = [&](double px) { return r.x + static_cast<float>(px / frame.width) * r.width; };
  const auto at_y = [&](double py) { return r.y + static_cast<float>(py / frame.height) * r.height; };
  const float x0 = at_x(box.x), x1 = at_x(box.x + box.width);
  const float y0 = at_y(box.y), y1 = at_y(box.y + box.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

std::optional<std::pair<std::size_t, EditHandles>> mask_box_hit(const MaskFrame& frame,
                                                              const std::vector<project::Rect>& boxes,
                                                              CanvasPoint point) {
  for (std::size_t i = boxes.size(); i-- > 0;) {
    if (const auto hit = edit_frame_hit(mask_box_on_canvas(frame, boxes[i]), point)) return std::pair{i, *hit};
  }
  return std::nullopt;
}

bool press_mask_box(EditorState& editor, const MaskFrame& frame, CanvasPoint point) {
  const project::Mask* mask = editable_mask(editor);
  if (mask == nullptr) return false;
  const auto hit = mask_box_hit(frame, mask->bounds, point);
  if (!hit) return false;
  const project::Rect& box = mask->bounds[hit->first];
  MaskAreaDrag drag;
  drag.before = editor.session.package.project;
  drag.mask_id = mask->id;
  drag.area_index = hit->first;
  drag.start_rect = {box.x / frame.width, box.y / frame.height, box.width / frame.width, box.height / frame.height};
  drag.press = point;
  drag.handles = hit->second;
  editor.mask_drag = std::move(drag);
  return true;
}

bool drag_mask_box(EditorState& editor, const MaskFrame& frame, CanvasPoint point) {
  if (!editor.mask_drag) return false;
  const MaskAreaDrag& drag = *editor.mask_drag;
  const PointRect& r = frame.recording;
  if (r.width <= 0 || r.height <= 0) return false;
  const project::Rect u = drag_unit_rect(drag.handles.x, drag.handles.y, drag.start_rect,
                                         (point.x - drag.press.x) / r.width, (point.y - drag.press.y) / r.height);
  const project::Rect pixels{std::round(frame.width * u.x), std::round(frame.height * u.y),
                             std::round(frame.width * u.width), std::round(frame.height * u.height)};
  project::Mask* mask = find_mask(editor, drag.mask_id);
  if (mask == nullptr || drag.area_index >= mask->bounds.size()) return false;
  project::Rect& stored = mask->bounds[drag.area_index];
  if (stored == pixels) return false;
  stored = pixels;
  live_refresh(editor, LiveAudio::Skip);
  return true;
}

void end_mask_drag(EditorState& editor) {
  if (!editor.mask_drag) return;
  project::Project before = std::move(editor.mask_drag->before);
  editor.mask_drag.reset();
  commit_project_edit(editor, std::move(before));
}

}  // namespace kr::app
