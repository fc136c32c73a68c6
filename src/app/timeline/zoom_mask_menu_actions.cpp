#include "app/timeline/zoom_mask_menu_actions.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "core/id.hpp"
#include "core/number_text.hpp"
#include "engine/timeline.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/timeline_commands.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {

constexpr double kZoomEdgeMs = 100;  // a split or duplicate keeps at least this

LaneMenuRow button(std::string label, LaneMenuAction action, bool enabled = true) {
  return {TimelineMenuRowKind::Button, std::move(label), action, enabled, {}};
}
LaneMenuRow check(std::string label, LaneMenuAction action, bool checked) {
  LaneMenuRow row{TimelineMenuRowKind::Check, std::move(label), action};
  row.checked = checked;
  return row;
}


// The two-decimal level of a zoom's submenu row: "Zoom level (2.00×)".
std::string zoom_level_label(double level) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", level);
  return "Zoom level (" + std::string(text) + "×)";
}

template <class List>
std::optional<std::size_t> index_of(const List& list, std::string_view id) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == id) return i;
  }
  return std::nullopt;
}

void run_mask_action(EditorState& editor, std::size_t i, LaneMenuAction action) {
  std::vector<project::Mask>& masks = first_scene(editor)->masks;
  switch (action) {
    case LaneMenuAction::SetBlur:
    case LaneMenuAction::SetHighlight:
      undoable_edit(editor, [&] { masks[i].type = action == LaneMenuAction::SetBlur ? "sensitive-data" : "highlight"; });
      break;
    case LaneMenuAction::ToggleEnabled:
      undoable_edit(editor, [&] { masks[i].isDisabled = !masks[i].isDisabled; });
      break;
    case LaneMenuAction::Delete:
      // The mask's menu also lets a selected layer item go, so that Delete
      // pressed next does not take it.
      editor.selected_layer_item.reset();
      delete_mask(editor, std::string(masks[i].id));
      break;
    default:
      break;
  }
}

void run_zoom_action(EditorState& editor, std::size_t i, LaneMenuAction action) {
  std::vector<project::Zoom>& zooms = first_scene(editor)->zooms;
  switch (action) {
    case LaneMenuAction::Delete:
      delete_zoom(editor, std::string(zooms[i].id));
      break;
    case LaneMenuAction::ToggleEnabled:
      undoable_edit(editor, [&] { zooms[i].isDisabled = !zooms[i].isDisabled; });
      break;
    case LaneMenuAction::Duplicate:
      duplicate_zoom(editor, i);
      break;
    case LaneMenuAction::SplitAtPlayhead:
      split_zoom_at_playhead(editor, i);
      break;
    default:
      break;
  }
}

}  // namespace

std::optional<std::size_t> zoom_mask_index(const EditorState& editor, bool is_mask, std::string_view id) {
  const auto& scenes = editor.session.package.project.scenes;
  if (scenes.empty()) return std::nullopt;
  return is_mask ? index_of(scenes.front().masks, id) : index_of(scenes.front().zooms, id);
}

std::vector<LaneMenuRow> zoom_mask_menu_rows(const EditorState& editor, bool is_mask, std::string_view id) {
  const std::optional<std::size_t> i = zoom_mask_index(editor, is_mask, id);
  if (!i) return {};
  const project::Scene& scene = editor.session.package.project.scenes.front();
  if (is_mask) {
    const project::Mask& mask = scene.masks[*i];
    return {check("Blur", LaneMenuAction::SetBlur, mask.type == "sensitive-data"),
            check("Highlight", LaneMenuAction::SetHighlight, mask.type == "highlight"),
            {TimelineMenuRowKind::Separator},
            button(mask.isDisabled ? "Enable" : "Disable", LaneMenuAction::ToggleEnabled),
            button("Remove", LaneMenuAction::Delete)};
  }
  const project::Zoom& zoom = scene.zooms[*i];
  return {button("Remove", LaneMenuAction::Delete),
          button(zoom.isDisabled ? "Enable" : "Disable", LaneMenuAction::ToggleEnabled),
          button("Duplicate", LaneMenuAction::Duplicate),
          {TimelineMenuRowKind::ZoomLevel, zoom_level_label(zoom.zoom)},
          button("Split zoom at playhead", LaneMenuAction::SplitAtPlayhead, zoom_split_time(editor, *i).has_value())};
}

void run_zoom_mask_menu_action(EditorState& editor, bool is_mask, std::string_view id, LaneMenuAction action) {
  const std::optional<std::size_t> i = zoom_mask_index(editor, is_mask, id);
  if (!i) return;
  if (is_mask) {
    run_mask_action(editor, *i, action);
  } else {
    run_zoom_action(editor, *i, action);
  }
}

void duplicate_zoom(EditorState& editor, std::size_t index) {
  if (editor.session.package.project.scenes.empty()) return;
  std::vector<project::Zoom>& zooms = first_scene(editor)->zooms;
  if (index >= zooms.size()) return;
  const double start = zooms[index].sourceStartMs;
  const double end = zooms[index].sourceEndMs;
  double next = std::numeric_limits<double>::infinity();
  for (const project::Zoom& z : zooms) {
    if (z.sourceStartMs >= end - 1) next = std::min(next, z.sourceStartMs);
  }
  double wanted = end + std::max(0.0, end - start);
  const double duration = editor.session.sources.duration_ms;
  if (!std::isnan(duration)) wanted = std::min(wanted, duration);
  const double new_end = std::min(wanted, next);
  if (!(new_end - end >= kZoomEdgeMs)) {
    show_notice(editor, "No room after this zoom to duplicate it");
    return;
  }
  project::Zoom copy = zooms[index];
  copy.id = core::new_id();
  copy.sourceStartMs = end;
  copy.sourceEndMs = new_end;
  const std::string id = copy.id;
  undoable_edit(editor, [&] { zooms.insert(zooms.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(copy)); });
  select_zoom(editor, id);
}

std::optional<double> zoom_split_time(const EditorState& editor, std::size_t index) {
  const auto& scenes = editor.session.package.project.scenes;
  if (scenes.empty() || index >= scenes.front().zooms.size()) return std::nullopt;
  const project::Zoom& zoom = scenes.front().zooms[index];
  const std::optional<double> t = engine::timeline_source_time(editor.session.segments, editor.playhead_ms);
  if (!t || !(zoom.sourceStartMs + kZoomEdgeMs < *t && *t < zoom.sourceEndMs - kZoomEdgeMs)) return std::nullopt;
  return std::round(*t);
}

void split_zoom_at_playhead(EditorState& editor, std::size_t index) {
  const std::optional<double> s = zoom_split_time(editor, index);
  if (!s) return;
  std::vector<project::Zoom>& zooms = first_scene(editor)->zooms;
  project::Zoom right = zooms[index];
  right.id = core::new_id();
  right.sourceStartMs = *s;
  undoable_edit(editor, [&] {
    zooms[index].sourceEndMs = *s;
    zooms.insert(zooms.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(right));
  });
  show_notice(editor, "Split zoom");
}

void set_zoom_level(EditorState& editor, std::size_t index, double level) {
  if (editor.session.package.project.scenes.empty()) return;
  std::vector<project::Zoom>& zooms = first_scene(editor)->zooms;
  if (index >= zooms.size() || menu_value_ticked(zooms[index].zoom, level)) return;
  undoable_edit(editor, [&] { zooms[index].zoom = level; });
}

}  // namespace kr::app
