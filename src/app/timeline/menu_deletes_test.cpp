// A thing deleted from its menu and by the Delete key goes by one command:
// the same project, notice, undo step and selection either way.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/timeline/scene_lists.hpp"
#include "app/testing/editing_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/timeline_commands.hpp"
#include "app/timeline/audio_clip_menu_actions.hpp"
#include "app/timeline/clip_menu_actions.hpp"
#include "app/timeline/zoom_mask_menu_actions.hpp"

namespace kr::app {
namespace {

using testing::EditingEditor;

// The editing fixture with a blur mask "k" beside its zoom "z".
void add_mask(EditingEditor& f) {
  project::Mask mask;
  mask.id = "k";
  mask.sourceStartMs = 3000;
  mask.sourceEndMs = 4000;
  mask.type = "sensitive-data";
  f.first_scene().masks = {mask};
  f.editor().undo_history.clear();
}

// What a delete may change, in words: the detached clips with their lanes,
// the zooms, the masks and the slices' source ranges (the fixture's own ids
// and save times differ from one editor to the next).
std::string summary(EditingEditor& f) {
  std::string text = "clips";
  for (const project::AudioClip& clip : f.clips()) text += " " + clip.id + "@" + std::to_string(clip.layer);
  text += " | zooms";
  for (const project::Zoom& zoom : f.first_scene().zooms) text += " " + zoom.id;
  text += " | masks";
  for (const project::Mask& mask : f.first_scene().masks) text += " " + mask.id;
  text += " | slices";
  for (const project::Slice& slice : f.first_scene().slices) {
    text += " " + std::to_string(int(slice.sourceStartMs)) + "-" + std::to_string(int(slice.sourceEndMs)) +
            (slice.krCard ? "card" : "");
  }
  return text;
}

struct Outcome {
  std::string project;
  std::string notice;
  std::size_t steps = 0;
  bool selected = false;
};

TEST(MenuDeletes, EachThingGoesAsTheDeleteKeyTakesIt) {
  struct Case {
    const char* what;
    std::function<void(EditorState&)> select;  // what the Delete key acts on
    std::function<void(EditorState&)> menu;    // the same thing's menu row
    std::function<bool(const EditorState&)> selected;
    std::function<bool(EditingEditor&)> holds;
  };
  const std::vector<Case> cases = {
      {"a detached audio clip: the lanes below close up",
       [](EditorState& e) { e.selected_audio_clip = "c0"; },
       [](EditorState& e) { run_audio_clip_menu_action(e, "c0", 0, LaneMenuAction::Delete); },
       [](const EditorState& e) { return e.selected_audio_clip.has_value(); },
       [](EditingEditor& f) { return f.clips().size() == 1 && f.clips()[0].id == "c1" && f.clips()[0].layer == 0; }},
      {"a zoom", [](EditorState& e) { e.selected_zoom = "z"; },
       [](EditorState& e) { run_zoom_mask_menu_action(e, false, "z", LaneMenuAction::Delete); },
       [](const EditorState& e) { return e.selected_zoom.has_value(); },
       [](EditingEditor& f) { return f.first_scene().zooms.empty(); }},
      {"a mask", [](EditorState& e) { e.selected_mask = "k"; },
       [](EditorState& e) { run_zoom_mask_menu_action(e, true, "k", LaneMenuAction::Delete); },
       [](const EditorState& e) { return e.selected_mask.has_value(); },
       [](EditingEditor& f) { return f.first_scene().masks.empty(); }},
      {"a recording clip", [](EditorState& e) { e.selected_cut = 0; },
       [](EditorState& e) { run_clip_menu_action(e, 0, 0, ClipMenuAction::Delete); },
       [](const EditorState& e) { return e.selected_cut.has_value(); },
       [](EditingEditor& f) { return f.first_scene().slices.size() == 2; }},
  };
  for (const Case& c : cases) {
    std::vector<Outcome> outcomes;
    for (const bool by_menu : {false, true}) {
      EditingEditor f;
      add_mask(f);
      ASSERT_EQ(f.first_scene().slices.size(), 3u) << "two recording pieces and a title card";
      EditorState& e = f.editor();
      const std::string before = summary(f);
      // The thing is selected either way: the menu lets the selection go too.
      c.select(e);
      if (by_menu) {
        c.menu(e);
      } else {
        delete_selection(e);
      }
      EXPECT_TRUE(c.holds(f)) << c.what << (by_menu ? ", menu" : ", key");
      outcomes.push_back({summary(f), f.notice(), e.undo_history.size(), c.selected(e)});
      editor_undo(e);
      EXPECT_EQ(summary(f), before) << c.what << ": one undo step brings it back";
    }
    EXPECT_EQ(outcomes[1].project, outcomes[0].project) << c.what;
    EXPECT_EQ(outcomes[1].notice, outcomes[0].notice) << c.what;
    EXPECT_FALSE(outcomes[0].notice.empty()) << c.what;
    EXPECT_EQ(outcomes[0].steps, 1u) << c.what;
    EXPECT_EQ(outcomes[1].steps, 1u) << c.what;
    EXPECT_FALSE(outcomes[0].selected || outcomes[1].selected) << c.what;
  }
}

}  // namespace
}  // namespace kr::app
