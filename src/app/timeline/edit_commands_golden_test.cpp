// Every editing command on one generated package, saved: what each one
// changes in the saved `project.json` (as the lines of its pretty form that
// go and come) is held in a golden file, and undoing it saves the document
// byte for byte as before. Set KR_WRITE_GOLDEN=1 to write the golden anew
// after a deliberate change, and read the difference.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/id.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "app/testing/editing_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_save.hpp"
#include "app/timeline/insert_commands.hpp"
#include "app/editor/timeline_commands.hpp"

namespace kr::app {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

// The lines of `after` not in `before` ("+ ") and the other way ("- "), by a
// longest common subsequence, in document order.
std::string line_changes(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  const std::size_t n = before.size(), m = after.size();
  std::vector<std::vector<std::uint32_t>> common(n + 1, std::vector<std::uint32_t>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      common[i][j] = before[i] == after[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::string out;
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && before[i] == after[j]) {
      ++i, ++j;
    } else if (j < m && (i == n || common[i][j + 1] >= common[i + 1][j])) {
      out += "+ " + after[j++] + "\n";
    } else {
      out += "- " + before[i++] + "\n";
    }
  }
  return out;
}

// The package's saved `project.json` in its pretty form, without the two
// values that every save stamps anew: the time of the save and the playhead.
std::string saved_document(EditorState& editor) {
  editor_save_project(editor, SaveForm::Quiet);
  const auto bytes = core::read_file(editor.package_path() / "project.json");
  if (!bytes) return "unreadable";
  auto json = core::parse_json(*bytes);
  if (!json) return "not JSON";
  core::Json& document = (*json)["json"];
  document.erase("lastSavedAt");
  document["data"].erase("last-playback-position-source-time-ms");
  return core::write_json_pretty(*json);
}

TEST(EditCommandsOnAPackage, EachChangeMatchesTheGoldenAndUndoesByteForByte) {
  core::ScopedIdSource ids(core::sequential_id_source());
  testing::EditingEditor f;
  EditorState& e = f.editor();
  struct Command {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Command> commands = {
      {"split the recording at 9,000 ms", [&] { e.playhead_ms = 9000; split_at_playhead(e); }},
      {"split the selected take at 3,700 ms",
       [&] {
         e.selected_voice_over = "m";
         e.playhead_ms = 3700;
         split_at_playhead(e);
       }},
      {"split the selected music at 2,000 ms",
       [&] {
         e.selected_music_clip = "s";
         e.playhead_ms = 2000;
         split_at_playhead(e);
       }},
      {"split an audio clip to a new layer", [&] { split_audio_clip_at_playhead(e, "c0", 2000, true); }},
      {"delete the chapter", [&] { e.selected_chapter = "ch"; delete_selection(e); }},
      {"delete the only music clip", [&] { e.selected_music_clip = "s"; delete_selection(e); }},
      {"delete a take", [&] { e.selected_voice_over = "b"; delete_selection(e); }},
      {"delete an audio clip", [&] { e.selected_audio_clip = "c0"; delete_selection(e); }},
      {"delete the zoom", [&] { e.selected_zoom = "z"; delete_selection(e); }},
      {"delete the title", [&] { e.selected_layer_item = "t"; delete_selection(e); }},
      {"delete the title card's cut", [&] { e.selected_cut = 1; delete_selection(e); }},
      {"delete the last piece's cut", [&] { e.selected_cut = 2; delete_selection(e); }},
      {"remove the background music", [&] { remove_background_music(e); }},
      {"move a take down a layer", [&] { move_item_to_adjacent_layer(e, "vo:a", +1); }},
      {"set an audio clip's speed", [&] { set_clip_speed(e, "c1", 2); }},
      {"insert a title at 2,000 ms", [&] { e.playhead_ms = 2000; run_insert_command(e, InsertEntry::TitleOverVideo); }},
      {"insert a title card at 9,000 ms", [&] { e.playhead_ms = 9000; run_insert_command(e, InsertEntry::TitleCard); }},
      {"insert a transition near 4,900 ms", [&] { e.playhead_ms = 4900; run_insert_command(e, InsertEntry::Transition); }},
      {"insert a transition where one is", [&] { e.playhead_ms = 8100; run_insert_command(e, InsertEntry::Transition); }},
      {"insert automatic zooms", [&] { run_insert_command(e, InsertEntry::AutomaticZooms); }},
  };
  const double start_playhead = e.playhead_ms;
  const std::string before = saved_document(e);
  const std::vector<std::string> before_lines = lines_of(before);
  std::string report;
  for (const Command& command : commands) {
    SCOPED_TRACE(command.name);
    const std::string bytes = testing::written(e);
    e.notice.reset();
    command.run();
    const std::size_t steps = e.undo_history.size();
    report += "## " + std::string(command.name) + ": \"" + f.notice() + "\", " + std::to_string(steps) + " step\n";
    // Undo gives the document back byte for byte; redo brings the change
    // back to be saved.
    for (std::size_t i = 0; i < steps; ++i) editor_undo(e);
    EXPECT_EQ(testing::written(e), bytes);
    for (std::size_t i = 0; i < steps; ++i) editor_redo(e);
    report += line_changes(before_lines, lines_of(saved_document(e)));
    for (std::size_t i = 0; i < steps; ++i) editor_undo(e);
    e.redo_history.clear();
    e.playhead_ms = start_playhead;
    EXPECT_EQ(saved_document(e), before);
    e.selected_zoom.reset();
    e.selected_mask.reset();
    e.selected_chapter.reset();
    e.selected_layer_item.reset();
    e.selected_audio_clip.reset();
    e.selected_music_clip.reset();
    e.selected_voice_over.reset();
    e.selected_cut.reset();
  }
  const std::filesystem::path golden = KR_SOURCE_DIR "/tests/fixtures/app/edit-commands.txt";
  if (std::getenv("KR_WRITE_GOLDEN")) {
    ASSERT_TRUE(core::atomic_write(golden, report));
  }
  const auto expected = core::read_file(golden);
  ASSERT_TRUE(expected) << golden.string();
  EXPECT_EQ(report, *expected);
}

}  // namespace
}  // namespace kr::app
