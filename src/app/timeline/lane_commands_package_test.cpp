// A zoom, a blur mask and a chapter added to a real package of a 1920 x 1080
// recording with a transcript, saved to its project file, then undone.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "project/editing/transcript_files.hpp"
#include "session/package_test_support.hpp"
#include "app/chapters/chapter_commands.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_save.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "app/timeline/zoom_mask.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

std::string written(const EditorState& editor) {
  return core::write_json_compact(project::serialize_project(editor.session.package.project));
}

TEST(LaneCommandsOnAPackage, AddedItemsAreSavedAndThreeUndosGiveTheProjectBack) {
  testing::EditorApp shell;
  kr::test::RecordingSpec spec;
  spec.session_ms = {4000};
  spec.width = 1920;
  spec.height = 1080;
  spec.fps = 2;
  spec.preset = "ultrafast";
  const fs::path package = session::testing::write_package(shell.folder / "Full HD.kestrova", spec);
  project::Generator generator;
  generator.type = "whisper";
  std::vector<project::TranscriptItem> items;
  for (auto [text, start] : {std::pair{"so", 1000.0}, {"we", 1200.0}, {"begin.", 1400.0}})
    items.push_back({.startMs = start, .endMs = start + 150, .text = text});
  ASSERT_TRUE(project::save_transcript(project::new_microphone_transcript(0, generator, items), package));
  shell.open_editor(package);
  EditorState& editor = shell.editor();
  ASSERT_EQ(editor.session.captions.words.size(), 3u);
  const std::string before = written(editor);

  add_zoom_at(editor, 500);
  editor.playhead_ms = 1000;
  add_blur_mask(editor);
  add_chapter_at_time(editor, 900);
  editor_save_project(editor, SaveForm::Quiet);
  EXPECT_FALSE(editor.dirty);

  auto text = core::read_file(package / "project.json");
  ASSERT_TRUE(text) << text.error().message();
  auto json = core::parse_json(*text);
  ASSERT_TRUE(json);
  const core::Json& scene = (*json)["json"]["scenes"][0];
  ASSERT_EQ(scene["zooms"].size(), 1u);
  EXPECT_EQ(scene["zooms"][0]["sourceStartMs"], 500);
  EXPECT_EQ(scene["zooms"][0]["sourceEndMs"], 3500);
  ASSERT_EQ(scene["masks"].size(), 1u);
  EXPECT_EQ(scene["masks"][0]["type"], "sensitive-data");
  EXPECT_EQ(core::write_json_compact(scene["masks"][0]["bounds"]),
            R"([{"x":672,"y":432,"width":576,"height":216}])");
  ASSERT_EQ(scene["krChapters"].size(), 1u);
  EXPECT_EQ(scene["krChapters"][0]["title"], "So we begin");
  EXPECT_EQ(scene["krChapters"][0]["sourceMs"], 900);

  for (int i = 0; i < 3; ++i) editor_undo(editor);
  EXPECT_EQ(written(editor), before);
}

}  // namespace
}  // namespace kr::app
