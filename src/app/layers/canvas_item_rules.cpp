#include "app/layers/canvas_item_rules.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

#include "project/timeline/clip.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/layers/item_inspector_rules.hpp"
#include "app/layers/layer_edit.hpp"
#include "app/editor/edit_rules.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {
namespace {

constexpr float kBoxMargin = 8;
constexpr float kBoxReach = 40;
constexpr float kSmallestType = 12;
constexpr float kLargestType = 40;

// The stored item `id` of the first scene, read on its own.
std::optional<project::Clip> stored_item(EditorState& editor, const std::string& id) {
  auto& scenes = editor.session.package.project.scenes;
  if (scenes.empty()) return std::nullopt;
  const project::Json* stored = stored_layer_item(scenes.front(), id);
  if (stored == nullptr) return std::nullopt;
  auto clip = project::parse_clip(project::Json(*stored));
  if (!clip) return std::nullopt;
  return std::move(*clip);
}

bool is_title(const EditorState& editor, const std::string& id) {
  for (const project::Track& track : editor.session.tracks.tracks) {
    for (const project::Clip& clip : track.clips) {
      if (clip.id == id) return clip.text.has_value();
    }
  }
  return false;
}

}  // namespace

std::vector<CanvasItemEntry> canvas_item_entries(const EditorState& editor) {
  std::vector<CanvasItemEntry> entries;
  entries.reserve(editor.session.tracks.item_rects.size());
  for (const auto& [id, r] : editor.session.tracks.item_rects) {
    entries.push_back({id, {r.x, r.y, r.w, r.h}, is_title(editor, id)});
  }
  std::sort(entries.begin(), entries.end(), [](const CanvasItemEntry& a, const CanvasItemEntry& b) {
    return std::tuple(-a.rect.width * a.rect.height, a.id) < std::tuple(-b.rect.width * b.rect.height, b.id);
  });
  return entries;
}

CanvasItemClick canvas_item_click(bool title, bool selected, bool clicked, bool double_clicked) {
  if (double_clicked) return title ? CanvasItemClick::EditTitle : CanvasItemClick::Nothing;
  if (!clicked) return CanvasItemClick::Nothing;
  return title && selected ? CanvasItemClick::EditTitle : CanvasItemClick::Select;
}

void begin_canvas_item_drag(EditorState& editor, const CanvasItemEntry& entry, CanvasPoint press) {
  select_layer_item(editor, entry.id);
  std::optional<project::Clip> clip = stored_item(editor, entry.id);
  if (!clip) return;
  editor.canvas_item_drag = CanvasItemDrag{std::move(*clip), editor.session.package.project, entry.id, press,
                                           entry.rect};
}

bool update_canvas_item_drag(EditorState& editor, const CanvasMapping& mapping, bool held,
                             std::optional<CanvasPoint> pointer) {
  if (!editor.canvas_item_drag) return false;
  if (!held) {
    project::Project before = std::move(editor.canvas_item_drag->before);
    editor.canvas_item_drag.reset();
    commit_project_edit(editor, std::move(before));
    return false;
  }
  const CanvasItemDrag& drag = *editor.canvas_item_drag;
  if (pointer) {
    const double s = mapping.scale();
    const double dx = (pointer->x - drag.press.x) / s / mapping.frame_width;
    const double dy = (pointer->y - drag.press.y) / s / mapping.frame_height;
    change_layer_item(editor, drag.item_id, [&](project::Clip& item) {
      if (item.text && drag.clip.text) {
        const project::Point& at = drag.clip.text->position01;
        item.text->position01 = {std::clamp(at.x + dx, 0.0, 1.0), std::clamp(at.y + dy, 0.0, 1.0)};
        return;
      }
      const project::Rect base =
          drag.clip.placement == "custom" && drag.clip.rect01
              ? *drag.clip.rect01
              : project::Rect{drag.start_rect.x / mapping.frame_width, drag.start_rect.y / mapping.frame_height,
                              drag.start_rect.width / mapping.frame_width,
                              drag.start_rect.height / mapping.frame_height};
      item.placement = "custom";
      item.rect01 = project::Rect{base.x + dx, base.y + dy, base.width, base.height};
    });
    live_refresh(editor, LiveAudio::Skip);
  } else {
    note_in_place_edit(editor);
  }
  return true;
}

void start_inline_title(EditorState& editor, const std::string& id) {
  select_layer_item(editor, id);
  std::optional<project::Clip> clip = stored_item(editor, id);
  editor.inline_title = InlineTitleEdit{id, false, clip && clip->text ? clip->text->content : std::string()};
  editor.inline_title_before = editor.session.package.project;
}

std::optional<project::Clip> inline_title_clip(EditorState& editor) {
  if (!editor.inline_title) return std::nullopt;
  const std::string& id = editor.inline_title->item_id;
  if (!editor.session.tracks.item_rects.contains(id)) return std::nullopt;
  std::optional<project::Clip> clip = stored_item(editor, id);
  if (!clip || !clip->text) return std::nullopt;
  return clip;
}

void write_inline_title_text(EditorState& editor, const std::string& text) {
  if (!editor.inline_title) return;
  change_layer_item(editor, editor.inline_title->item_id, [&](project::Clip& item) {
    if (item.text) item.text->content = text;
  });
  live_refresh(editor, LiveAudio::Skip);
}

void end_inline_title(EditorState& editor) {
  editor.inline_title.reset();
  if (!editor.inline_title_before) return;
  project::Project before = std::move(*editor.inline_title_before);
  editor.inline_title_before.reset();
  commit_project_edit(editor, std::move(before));
}

float inline_title_font_size(double points_per_pixel, double frame_height, double size_ratio) {
  return std::clamp(static_cast<float>(points_per_pixel * frame_height * size_ratio), kSmallestType, kLargestType);
}

PointRect inline_title_box(const PointRect& drawn, const PointRect& picture) {
  const float x0 = std::max(drawn.x - kBoxMargin, picture.x - kBoxReach);
  const float y0 = std::max(drawn.y - kBoxMargin, picture.y - kBoxReach);
  const float x1 = std::min(drawn.x + drawn.width + kBoxMargin, picture.x + picture.width + kBoxReach);
  const float y1 = std::min(drawn.y + drawn.height + kBoxMargin, picture.y + picture.height + kBoxReach);
  return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

}  // namespace kr::app
