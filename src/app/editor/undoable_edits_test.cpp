#include "app/editor/undoable_edits.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/json_writer.hpp"
#include "engine/slice_edit.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/testing/editor_app_test_support.hpp"

namespace kr::app {
namespace {

std::string written(const EditorState& editor) {
  return core::write_json_compact(project::serialize_project(editor.session.package.project));
}

project::Scene& scene_of(EditorState& editor) { return editor.session.package.project.scenes.front(); }

// An editor whose first scene has three slices (the middle one with a
// transition), zooms "z1" twice and "z2", and a mask "m1".
class UndoableEdits : public ::testing::Test {
 protected:
  UndoableEdits() {
    project::Scene& scene = scene_of(editor());
    scene.slices = engine::split_slices_at(engine::split_slices_at(scene.slices, 300), 600);
    scene.slices[1].krTransition = project::Transition{"blur", 900};
    for (const char* id : {"z1", "z2", "z1"}) {
      project::Zoom zoom = project::new_manual_zoom(100, 200, 2, 0.5, 0.5);
      zoom.id = id;
      scene.zooms.push_back(zoom);
    }
    project::Mask mask = project::new_mask(100, 400, "highlight", {});
    mask.id = "m1";
    scene.masks.push_back(mask);
    editor_after_edit(editor());
    editor().dirty = false;
  }
  EditorState& editor() { return shell.editor(); }
  testing::EditorApp shell;
};

TEST_F(UndoableEdits, EachIsOneStepThatUndoesToTheProjectBefore) {
  struct Case {
    const char* name;
    std::function<void(EditorState&)> edit;
    std::function<std::string(EditorState&)> result;
    std::string expected;
  };
  const auto zoom_ids = [](EditorState& e) {
    std::string ids;
    for (const project::Zoom& zoom : scene_of(e).zooms) ids += zoom.id + " ";
    return ids;
  };
  const auto slice_ids = [](EditorState& e) {
    std::string ids;
    for (const project::Slice& slice : scene_of(e).slices) ids += slice.id.substr(0, 7) + " ";
    return ids;
  };
  const auto transition = [](std::size_t index) {
    return [index](EditorState& e) {
      const auto& t = scene_of(e).slices[index].krTransition;
      return t ? t->kind + "@" + std::to_string(static_cast<int>(t->durationMs)) : std::string("none");
    };
  };
  const std::vector<Case> cases = {
      {"a shared zoom id goes twice", [](EditorState& e) { remove_zoom_by_id(e, "z1"); }, zoom_ids, "z2 "},
      {"an unknown zoom id", [](EditorState& e) { remove_zoom_by_id(e, "z"); }, zoom_ids, "z1 z2 z1 "},
      {"the mask", [](EditorState& e) { remove_mask_by_id(e, "m1"); },
       [](EditorState& e) { return std::to_string(scene_of(e).masks.size()); }, "0"},
      {"an unknown mask", [](EditorState& e) { remove_mask_by_id(e, "nothing"); },
       [](EditorState& e) { return std::to_string(scene_of(e).masks.size()); }, "1"},
      {"the first clip", [](EditorState& e) { delete_clip_at(e, 0); },
       [](EditorState& e) { return std::to_string(scene_of(e).slices.size()); }, "2"},
      {"a clip past the end", [](EditorState& e) { delete_clip_at(e, 3); },
       [](EditorState& e) { return std::to_string(scene_of(e).slices.size()); }, "3"},
      {"a transition replaced", [](EditorState& e) { set_clip_transition(e, "crossfade", 1); }, transition(1),
       "crossfade@500"},
      {"a transition at the start", [](EditorState& e) { set_clip_transition(e, "fade-black", 0); }, transition(0),
       "fade-black@500"},
      {"a transition past the end", [](EditorState& e) { set_clip_transition(e, "crossfade", 7); }, slice_ids,
       slice_ids(editor())},
      {"a background picture", [](EditorState& e) { set_background_image(e, "beach.jpg"); },
       [](EditorState& e) {
         const project::Background& b = e.session.package.project.config.styles.background;
         return b.type + " " + core::write_json_compact(b.image.value_or(nullptr)) + " " + b.color;
       },
       "image \"beach.jpg\" " + editor().session.package.project.config.styles.background.color},
  };
  for (const Case& c : cases) {
    const std::string before = written(editor());
    c.edit(editor());
    EXPECT_EQ(c.result(editor()), c.expected) << c.name;
    EXPECT_EQ(editor().undo_history.size(), 1u) << c.name << ": one step, also when nothing changed";
    EXPECT_TRUE(editor().dirty) << c.name;
    editor_undo(editor());
    EXPECT_EQ(written(editor()), before) << c.name;
    editor().redo_history.clear();
  }
}

TEST_F(UndoableEdits, SettingTheSameBackgroundAgainStillRecordsAStep) {
  set_background_image(editor(), "beach.jpg");
  set_background_image(editor(), "beach.jpg");
  EXPECT_EQ(editor().undo_history.size(), 2u);
  const std::string after = written(editor());
  editor_undo(editor());
  EXPECT_EQ(written(editor()), after) << "the first undo brings back an identical project";
  editor_redo(editor());
  remove_mask_by_id(editor(), "m1");
  EXPECT_TRUE(editor().redo_history.empty()) << "any edit empties redo";
}

}  // namespace
}  // namespace kr::app
