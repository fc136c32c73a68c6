#pragma once
// An editor on a real package around an eight-second generated recording
// (with a microphone unless asked otherwise), for the tests of the clip
// menu's rows and actions and the menus that draw them.

#include <string>
#include <utility>
#include <vector>

#include "core/json/json_writer.hpp"
#include "engine/engine_test_support.hpp"
#include "engine/timeline.hpp"
#include "app/testing/app_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "app/timeline/clip_menu_actions.hpp"

namespace kr::app::testing {

class ClipMenuEditor {
 public:
  explicit ClipMenuEditor(bool microphone = true) {
    kr::test::RecordingSpec spec = small_recording();
    spec.session_ms = {8000};
    spec.microphone = microphone;
    package = session::testing::write_package(shell.folder / "Clips.kestrova", spec);
    shell.open_editor(package);
  }

  EditorState& editor() { return shell.editor(); }
  project::Scene& scene() { return editor().session.package.project.scenes.front(); }
  std::vector<project::Slice>& slices() { return scene().slices; }
  std::string written() {
    return core::write_json_compact(project::serialize_project(editor().session.package.project));
  }

  // Makes `slices` the first scene's, as the project at opening (no undo
  // step, nothing to save).
  void set_slices(std::vector<project::Slice> list) {
    slices() = std::move(list);
    editor_after_edit(editor());
    editor().undo_history.clear();
    editor().dirty = false;
    editor().notice.reset();
  }

  // The rows of the menu of slice `index` as one line: labels joined by
  // " | ", a separator as "-", a disabled row marked with "~", a ticked one
  // with "*", the transition submenu as "[T]".
  std::string rows(std::size_t index) {
    std::string text;
    for (const ClipMenuRow& row : clip_menu_rows(editor(), index)) {
      if (!text.empty()) text += " | ";
      if (row.kind == TimelineMenuRowKind::Separator) {
        text += "-";
        continue;
      }
      if (row.kind == TimelineMenuRowKind::Transition) {
        text += "[T]";
        continue;
      }
      text += (row.enabled ? "" : "~") + std::string(row.checked ? "*" : "") + row.label;
    }
    return text;
  }

  std::string notice() { return editor().notice ? editor().notice->text : ""; }

  EditorApp shell;
  std::filesystem::path package;
};

}  // namespace kr::app::testing
