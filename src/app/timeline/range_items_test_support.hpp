#pragma once
// Zooms and masks with chosen ids and ranges for the timeline's tests, and
// the editor's project as the tests compare it.

#include <string>
#include <utility>

#include "core/json/json_writer.hpp"
#include "project/document/items.hpp"
#include "project/document/zoom.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app::testing {

// A "follow-click-groups" zoom of level 2.
inline project::Zoom zoom(std::string id, double start, double end) {
  project::Zoom z = project::new_click_zoom(start, end, 2);
  z.id = std::move(id);
  return z;
}

// A "highlight" mask without boxes.
inline project::Mask mask(std::string id, double start, double end) {
  project::Mask m = project::new_mask(start, end, "highlight", {});
  m.id = std::move(id);
  return m;
}

// The editor's first scene.
inline project::Scene& scene_of(EditorState& editor) { return editor.session.package.project.scenes.front(); }

// The editor's project serialised, to compare byte for byte.
inline std::string written(const EditorState& editor) {
  return core::write_json_compact(project::serialize_project(editor.session.package.project));
}

}  // namespace kr::app::testing
