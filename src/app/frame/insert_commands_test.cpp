#include "app/timeline/insert_commands.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/gui_wakes.hpp"
#include "engine/auto_zooms.hpp"
#include "engine/slice_edit.hpp"
#include "media/media_test_support.hpp"
#include "platform/fake/dialogs.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/frame/editor_frame.hpp"
#include "app/layers/layer_items.hpp"
#include "app/testing/layer_test_support.hpp"
#include "app/testing/polling.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

// An editor on a ten-second recording, cut at 5,000 and 8,000 ms.
class InsertEditor : public testing::LayerEditor {
 public:
  InsertEditor() : LayerEditor(10000) {
    scene().slices = engine::split_slices_at(engine::split_slices_at(scene().slices, 5000), 8000);
    settle();
  }

  project::Scene& first_scene() { return scene(); }
  std::string notice() { return editor().notice ? editor().notice->text : ""; }
  // The selected layer item.
  project::Clip selected_item() {
    if (!editor().selected_layer_item) {
      ADD_FAILURE() << "no layer item selected";
      return {};
    }
    return item(*editor().selected_layer_item);
  }
};

std::vector<std::string> labels(const std::vector<InsertEntry>& entries) {
  std::vector<std::string> out;
  for (const InsertEntry entry : entries) out.emplace_back(insert_entry_look(entry, false).label);
  return out;
}

TEST(InsertMenu, ListsTheGroupsFromThePositionOn) {
  EXPECT_EQ(labels(insert_menu_list(0)),
            (std::vector<std::string>{"Title over the video", "Title card", "Image or video", "Transition", "Blur mask",
                                      "Automatic zooms", "Voice-over"}));
  EXPECT_EQ(labels(insert_menu_list(4)), (std::vector<std::string>{"Automatic zooms", "Voice-over"}));
  EXPECT_TRUE(insert_menu_list(6).empty());
  EXPECT_EQ(labels({kTextInsertEntries.begin(), kTextInsertEntries.end()}),
            (std::vector<std::string>{"Title over the video", "Title card"}));
  EXPECT_EQ(insert_entry_look(InsertEntry::VoiceOver, false).hover, "Voice-over (R)");
  EXPECT_EQ(insert_entry_look(InsertEntry::VoiceOver, true).hover, "Stop voice-over (Space)");
  EXPECT_EQ(insert_entry_look(InsertEntry::ImageOrVideo, false).icon, 53);
}

// Where a new title or media item goes and how long it lasts.
TEST(InsertCommands, NewItemsStartBeforeTheLastMomentsAndFitTheVideo) {
  InsertEditor f;
  ASSERT_EQ(f.editor().timeline_end_ms(), 10000);
  struct Case {
    double playhead;
    double wanted;
    double start;
    double length;
  };
  for (const Case& c : std::vector<Case>{{9950, 3000, 9800, 200},   // a title near the end
                                         {9950, 4000, 9800, 200},   // a picture there
                                         {2000, 3000, 2000, 3000},  // a title
                                         {2000, 5000, 2000, 5000},  // a 5 s video
                                         {2000, 4000, 2000, 4000},  // a picture
                                         {2000, 12000, 2000, 8000},  // a 12 s video
                                         {0, 100, 0, 200}}) {
    SCOPED_TRACE(c.playhead);
    SCOPED_TRACE(c.wanted);
    project::Clip clip = project::new_text_clip(0, 3000, "x");
    clip.speed = 2;
    place_new_layer_item(clip, f.editor().session.segments, c.playhead, c.wanted);
    EXPECT_EQ(clip.outputStartMs, c.start);
    EXPECT_EQ(clip.sourceEndMs - clip.sourceStartMs, 2 * c.length);
    ASSERT_TRUE(clip.link);
  }
  project::Clip none = project::new_text_clip(0, 3000, "x");
  place_new_layer_item(none, engine::SegmentList{}, 500, 3000);
  EXPECT_EQ(none.outputStartMs, 0);
  EXPECT_EQ(none.sourceEndMs, 200);
  EXPECT_FALSE(none.link);
}

TEST(InsertCommands, ATitleOverTheVideoIsPinnedUnlessOnACard) {
  InsertEditor f;
  const std::string before = f.written();
  f.editor().playhead_ms = 6000;
  run_insert_command(f.editor(), InsertEntry::TitleOverVideo);
  EXPECT_EQ(f.notice(), "Added a title: write it in the sidebar, drag it on the preview");
  project::Clip title = f.selected_item();
  EXPECT_EQ(title.outputStartMs, 6000);
  EXPECT_EQ(title.sourceEndMs - title.sourceStartMs, 3000);
  ASSERT_TRUE(title.text);
  ASSERT_TRUE(title.link);
  EXPECT_NEAR(title.link->sourceMs, *engine::timeline_source_time(f.editor().session.segments, 6000), 1e-9);
  EXPECT_EQ(f.editor().undo_history.size(), 1u);
  // The playhead stands where the title's entrance has ended: it shows.
  ASSERT_TRUE(title.animIn);
  EXPECT_DOUBLE_EQ(f.editor().playhead_ms, 6000 + title.animIn->durationMs);
  editor_undo(f.editor());
  EXPECT_EQ(f.written(), before);

  f.editor().playhead_ms = 6000;
  run_insert_command(f.editor(), InsertEntry::TitleCard);  // before the slice at 5,000: 5,000 to 8,000
  EXPECT_EQ(f.first_scene().slices.size(), 4u);
  EXPECT_TRUE(f.first_scene().slices[1].krCard);
  f.editor().playhead_ms = 6000;
  run_insert_command(f.editor(), InsertEntry::TitleOverVideo);
  EXPECT_FALSE(f.selected_item().link);
  EXPECT_EQ(f.editor().undo_history.size(), 2u);
}

TEST(InsertCommands, TransitionsGoToTheNearestCut) {
  struct Case {
    double playhead;
    std::size_t slice;
    const char* kind;
    const char* notice;
  };
  for (const Case& c : std::vector<Case>{{4990, 1, "crossfade", "Added a crossfade at the cut"},
                                         {2500, 0, "fade-black", "The video now fades in from black"},
                                         {9999, 2, "crossfade", "Added a crossfade at the cut"}}) {
    SCOPED_TRACE(c.playhead);
    InsertEditor f;
    const std::string before = f.written();
    f.editor().selected_zoom = "z";
    f.editor().selected_chapter = "ch";
    f.editor().playhead_ms = c.playhead;
    run_insert_command(f.editor(), InsertEntry::Transition);
    EXPECT_EQ(f.editor().selected_cut, c.slice);
    EXPECT_FALSE(f.editor().selected_zoom);
    EXPECT_EQ(f.editor().selected_chapter, "ch");
    EXPECT_EQ(f.editor().sidebar_section, SidebarSection::General);
    EXPECT_TRUE(f.editor().sidebar_open);
    ASSERT_TRUE(f.first_scene().slices[c.slice].krTransition);
    EXPECT_EQ(f.first_scene().slices[c.slice].krTransition->kind, c.kind);
    EXPECT_EQ(f.first_scene().slices[c.slice].krTransition->durationMs, 500);
    EXPECT_EQ(f.notice(), c.notice);

    // A second run only selects the cut.
    const std::string with = f.written();
    f.editor().selected_cut.reset();
    run_insert_command(f.editor(), InsertEntry::Transition);
    EXPECT_EQ(f.editor().selected_cut, c.slice);
    EXPECT_EQ(f.notice(), "This cut has a transition: change it in the sidebar");
    EXPECT_EQ(f.written(), with);
    EXPECT_EQ(f.editor().undo_history.size(), 1u);
    editor_undo(f.editor());
    EXPECT_EQ(f.written(), before);
  }
}

TEST(InsertCommands, AutomaticZoomsReplaceEveryZoom) {
  InsertEditor f;
  f.first_scene().zooms.push_back(project::new_manual_zoom(100, 900, 2, 0.5, 0.5));
  f.settle();
  const std::vector<project::Zoom> from_clicks = engine::auto_zooms(
      f.editor().session.input_timeline, f.editor().session.sources.duration_ms, 2, true);
  run_insert_command(f.editor(), InsertEntry::AutomaticZooms);
  EXPECT_EQ(f.notice(), "Generated automatic zooms");
  ASSERT_EQ(f.first_scene().zooms.size(), from_clicks.size());
  for (const project::Zoom& zoom : f.first_scene().zooms) EXPECT_NE(zoom.type, "manual");

  // Without clicks or typing no zoom is left.
  f.editor().session.input_timeline = {};
  run_insert_command(f.editor(), InsertEntry::AutomaticZooms);
  EXPECT_TRUE(f.first_scene().zooms.empty());
  EXPECT_EQ(f.editor().undo_history.size(), 2u);
}

TEST(InsertCommands, TheVoiceOverEntryClosesAnOpenRecorderWindow) {
  InsertEditor f;
  f.editor().voice_over_window_open = true;
  run_insert_command(f.editor(), InsertEntry::VoiceOver);
  EXPECT_FALSE(f.editor().voice_over_window_open);
  EXPECT_TRUE(f.editor().undo_history.empty());
}

// Waits for the import job and applies its result as the editor frame does.
bool finish_import(EditorState& editor) {
  return testing::poll_while(
      [&] {
        poll_media_import(editor);
        return editor.media_import.has_value();
      },
      std::chrono::seconds(20));
}

TEST(InsertCommands, ImportsAPictureAndAVideoPickedInTheDialog) {
  InsertEditor f;
  const fs::path in = f.shell.folder / "in";
  fs::create_directories(in);
  media::testing_support::make_media({"-f", "lavfi", "-i", "color=c=blue:s=64x36", "-frames:v", "1",
                                      (in / "logo.png").string()});
  media::testing_support::make_media({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=10:duration=12", "-c:v",
                                      "libx264", "-preset", "ultrafast", (in / "long.mp4").string()});
  const std::string before = f.written();
  platform::FakeDialogs dialogs;
  dialogs.answers.push_back(in / "logo.png");
  dialogs.answers.push_back(in / "long.mp4");

  f.editor().playhead_ms = 9950;
  run_insert_command(f.editor(), InsertEntry::ImageOrVideo, dialogs);
  ASSERT_EQ(dialogs.file_dialogs.size(), 1u);
  ASSERT_EQ(dialogs.file_dialogs[0].filters.size(), 1u);
  EXPECT_EQ(dialogs.file_dialogs[0].filters[0].name, "Images and videos");
  EXPECT_EQ(dialogs.file_dialogs[0].filters[0].extensions,
            (std::vector<std::string>{"png", "jpg", "jpeg", "webp", "gif", "mp4", "mov", "m4v", "webm"}));
  // A second import while the first runs is refused before any dialog.
  run_insert_command(f.editor(), InsertEntry::ImageOrVideo, dialogs);
  EXPECT_EQ(f.notice(), "An import is already running");
  EXPECT_EQ(dialogs.file_dialogs.size(), 1u);
  f.editor().playhead_ms = 2000;  // the picture goes where the playhead was when it was picked
  ASSERT_TRUE(finish_import(f.editor()));
  EXPECT_EQ(f.notice(), "Added over the recording: place it in the sidebar or drag it on the preview");
  const project::Clip picture = f.selected_item();
  EXPECT_EQ(picture.outputStartMs, 9800);
  EXPECT_EQ(picture.sourceEndMs - picture.sourceStartMs, 200);
  ASSERT_TRUE(picture.media);

  // The job's end wakes the GUI, and the frame it brings applies the result
  // and asks for the frame of the quiet save: no input is needed.
  kr::test::GuiWakes wakes;
  run_insert_command(f.editor(), InsertEntry::ImageOrVideo, dialogs);
  for (int seen = 0; f.editor().media_import;) {
    ASSERT_TRUE(wakes.wait_for_more_than(seen)) << "the import's end was not taken, and nothing woke the GUI again";
    seen = wakes.count();
    f.shell.frame();
  }
  ASSERT_TRUE(f.shell.host.repaint_after);
  // Due within the quiet save's delay; how much of it is left depends on how
  // long the frame took, which a busy machine stretches.
  EXPECT_GT(*f.shell.host.repaint_after, std::chrono::milliseconds{0});
  EXPECT_LE(*f.shell.host.repaint_after, kAutosaveDelay);
  const project::Clip video = f.selected_item();
  EXPECT_EQ(video.outputStartMs, 2000);
  EXPECT_NEAR(video.sourceEndMs - video.sourceStartMs, 8000, 1e-9);
  EXPECT_TRUE(video.link);
  const std::vector<project::MediaItem> media = project::read_scene_media(f.first_scene());
  ASSERT_EQ(media.size(), 2u);
  EXPECT_TRUE(fs::exists(f.editor().package_path() / media[1].path));
  EXPECT_EQ(f.editor().undo_history.size(), 2u);
  editor_undo(f.editor());
  editor_undo(f.editor());
  EXPECT_EQ(f.written(), before);
}

TEST(InsertCommands, ACancelledOrFailedPickChangesNothing) {
  InsertEditor f;
  const std::string before = f.written();
  platform::FakeDialogs dialogs;
  dialogs.answers.push_back(std::nullopt);
  dialogs.answers.push_back(fail_with(std::string(platform::kNoDialogProgram)));
  const fs::path notes = f.shell.folder / "notes.txt";
  dialogs.answers.push_back(notes);
  run_insert_command(f.editor(), InsertEntry::ImageOrVideo, dialogs);
  run_insert_command(f.editor(), InsertEntry::ImageOrVideo, dialogs);
  EXPECT_FALSE(f.editor().media_import);
  EXPECT_EQ(f.notice(), "");
  run_insert_command(f.editor(), InsertEntry::ImageOrVideo, dialogs);
  ASSERT_TRUE(finish_import(f.editor()));
  EXPECT_EQ(f.notice(), notes.string() + " is not an image or a video");
  EXPECT_EQ(f.written(), before);
  EXPECT_TRUE(f.editor().undo_history.empty());
}

}  // namespace
}  // namespace kr::app
