// A clip trimmed, a zoom moved and a mask trimmed by the timeline's drags on
// a real package, saved to its project file, then undone step by step.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "project/document/items.hpp"
#include "project/document/zoom.hpp"
#include "session/package_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_save.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "app/timeline/gestures.hpp"
#include "app/timeline/zoom_mask.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

std::string written(const EditorState& editor) {
  return core::write_json_compact(project::serialize_project(editor.session.package.project));
}

TEST(TimelineGesturesOnAPackage, EachDragIsOneSavedStepAndUndoesByteForByte) {
  testing::EditorApp shell;
  kr::test::RecordingSpec spec;
  spec.session_ms = {4000};
  spec.fps = 2;
  spec.preset = "ultrafast";
  const fs::path package = session::testing::write_package(shell.folder / "Drags.kestrova", spec);
  shell.open_editor(package);
  EditorState& editor = shell.editor();
  project::Scene& scene = editor.session.package.project.scenes.front();
  ASSERT_EQ(scene.slices.size(), 1u);
  ASSERT_EQ(scene.slices[0].sourceEndMs, 4000);
  project::Zoom a = project::new_click_zoom(500, 1500, 2);
  project::Zoom b = project::new_click_zoom(2000, 3000, 2);
  scene.zooms = {a, b};
  scene.masks = {project::new_mask(1000, 3000, "sensitive-data", {})};
  editor_after_edit(editor);
  editor.undo_history.clear();
  editor.playhead_ms = 0;
  const std::string before = written(editor);

  // 100 px a second, no scroll: output time t lies at x = 12 + t / 10.
  const TimelineScale scale{0, 100, 0};
  const auto x_at = [](double t) { return 12 + static_cast<float>(t / 10); };
  const auto frame = [&](float x, bool held, bool shift = false) {
    update_timeline_gestures(editor.timeline, editor, scale, timeline_axis(editor.session.segments), {true, x, 0, held, shift});
  };
  std::string after_each[3];

  ASSERT_TRUE(begin_clip_edge_drag(editor.timeline, editor, 0, false, x_at(4000)));
  for (float dx : {-30.0f, -70.0f, -100.0f}) frame(x_at(4000) + dx, true);
  frame(x_at(3000), false);
  after_each[0] = written(editor);

  editor.timeline.range_drag = begin_zoom_mask_drag(editor, false, a.id, {RangeDragMode::Move, false, 0},
                                                    x_at(1000), {}, editor.session.sources.duration_ms);
  ASSERT_TRUE(editor.timeline.range_drag);
  for (double t : {1300.0, 1700.0, 2000.0}) frame(x_at(t), true);
  frame(x_at(2000), false);
  after_each[1] = written(editor);

  const std::string mask_id = editor.session.package.project.scenes.front().masks[0].id;
  editor.timeline.range_drag = begin_zoom_mask_drag(editor, true, mask_id, {RangeDragMode::Trim, true, 0},
                                                    x_at(1000), {}, editor.session.sources.duration_ms);
  ASSERT_TRUE(editor.timeline.range_drag);
  for (double t : {1100.0, 1234.4}) frame(x_at(t), true, true);
  frame(x_at(1234.4), false, true);
  EXPECT_EQ(editor.undo_history.size(), 3u);

  editor_save_project(editor, SaveForm::Quiet);
  auto text = core::read_file(package / "project.json");
  ASSERT_TRUE(text) << text.error().message();
  auto json = core::parse_json(*text);
  ASSERT_TRUE(json);
  const core::Json& saved = (*json)["json"]["scenes"][0];
  EXPECT_EQ(saved["slices"][0]["sourceEndMs"], 3000);
  EXPECT_EQ(saved["zooms"][0]["sourceStartMs"], 1000);
  EXPECT_EQ(saved["zooms"][0]["sourceEndMs"], 2000);
  EXPECT_EQ(saved["masks"][0]["sourceStartMs"], 1234);
  EXPECT_EQ(saved["masks"][0]["sourceEndMs"], 3000);

  editor_undo(editor);
  EXPECT_EQ(written(editor), after_each[1]);
  editor_undo(editor);
  EXPECT_EQ(written(editor), after_each[0]);
  editor_undo(editor);
  EXPECT_EQ(written(editor), before);
}

}  // namespace
}  // namespace kr::app
