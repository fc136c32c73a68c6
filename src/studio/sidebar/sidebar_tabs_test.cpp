// The sidebar's settings tabs driven headless as a user does: tiles and
// choices clicked, a chapter jumped to and renamed, and the tab left while a
// title is being typed.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "audio/audio_player.hpp"
#include "project/timeline/scene_lists.hpp"
#include "ui/icons.hpp"
#include "app/editor/editor_edit.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio {
namespace {

using testing::inspector_item_id;
using testing::inspector_item_rect;
using ui::testing::WidgetDriver;
using Tab = app::SidebarSection;

class SidebarTabs : public ::testing::Test, public testing::SidebarFixture {
 protected:
  project::Config& config() { return editor().session.package.project.config; }
  void frame() { gui.frame([&] { draw(); }); }
  std::optional<ImRect> rect_of(std::initializer_list<testing::IdPart> path) {
    frame();
    return rect_of_id(inspector_item_id(path));
  }
  std::optional<ImRect> rect_of_id(ImGuiID id) {
    return inspector_item_rect(id, [&] { frame(); });
  }
  // Clicks the item `path`; false when it was not drawn.
  bool click(std::initializer_list<testing::IdPart> path) {
    const std::optional<ImRect> rect = rect_of(path);
    if (!rect) return false;
    gui.click({rect->Min.x + 6, (rect->Min.y + rect->Max.y) * 0.5f}, [&] { draw(); });
    return true;
  }
  void show(Tab tab) {
    editor().sidebar_section = tab;
    editor().undo_history.clear();
  }

  WidgetDriver gui;
};

TEST_F(SidebarTabs, CursorTilesTakeAStepOnEveryClick) {
  show(Tab::Cursor);
  const std::initializer_list<testing::IdPart> regular = {"cursor-tab", "cursor-tiles", "macos-tahoe", "tile"};
  config().cursor.set.id = "someone-elses";
  ASSERT_TRUE(click(regular));
  EXPECT_EQ(config().cursor.set.id, "macos-tahoe");
  ASSERT_TRUE(click(regular)) << "the tile shown selected";
  EXPECT_EQ(editor().undo_history.size(), 2u);
  ASSERT_TRUE(click({"cursor-tab", "cursor-tiles", "touch", "tile"}));
  EXPECT_EQ(config().cursor.set.id, "touch");
  // A click on the choice shown selected changes nothing.
  ASSERT_TRUE(click({"cursor-tab", "click-effect", 0, "None"}));
  EXPECT_EQ(editor().undo_history.size(), 3u);
  ASSERT_TRUE(click({"cursor-tab", "click-effect", 2, "Ripple"}));
  EXPECT_TRUE(config().cursor.clickEffect);
  EXPECT_EQ(editor().undo_history.size(), 4u);
}

TEST_F(SidebarTabs, PickingNoDeviceFrameHidesTheFinishFromTheNextFrame) {
  show(Tab::Device);
  config().device.enableMockup = true;
  config().device.frameKey = "phone-white";
  const std::initializer_list<testing::IdPart> white = {"device-tab", "finish", 3, "White"};
  EXPECT_TRUE(rect_of(white));
  ASSERT_TRUE(click({"device-tab", "frame", 2, "Punch-hole phone"}));
  EXPECT_EQ(config().device.frameKey, "punch-hole-white");
  ASSERT_TRUE(click({"device-tab", "frame", 0, "None"}));
  EXPECT_TRUE(config().device.enableMockup);
  EXPECT_FALSE(config().device.frameKey);
  EXPECT_FALSE(rect_of(white));
  EXPECT_EQ(editor().undo_history.size(), 2u);
}

TEST_F(SidebarTabs, TheLayoutShownWithoutATypeIsTheOverlay) {
  show(Tab::CameraLayout);
  config().defaultLayout.type.clear();
  ASSERT_TRUE(click({"camera-layout-tab", "layout", 1, "Camera overlay"}));
  EXPECT_TRUE(editor().undo_history.empty());
  EXPECT_EQ(config().defaultLayout.type, "");
  ASSERT_TRUE(click({"camera-layout-tab", "layout", 2, "Split screen"}));
  EXPECT_EQ(config().defaultLayout.type, "split-screen");
  EXPECT_EQ(editor().undo_history.size(), 1u);
  // The fixture has no camera: the overlay's rows are drawn all the same; a
  // slider's reset is a step of its own.
  ASSERT_FALSE(editor().session.camera);
  frame();
  EXPECT_TRUE(rect_of_id(testing::labeled_slider_id({"camera-layout-tab"}, "Camera Size")));
  config().styles.cameraBorderRadiusRatio01 = 0.4;
  frame();
  const std::optional<ImRect> reset =
      rect_of_id(testing::labeled_slider_id({"camera-layout-tab"}, "Camera rounded corners", "Reset"));
  ASSERT_TRUE(reset);
  gui.click(reset->GetCenter(), [&] { draw(); });
  EXPECT_EQ(config().styles.cameraBorderRadiusRatio01, 0.15);
  EXPECT_EQ(editor().undo_history.size(), 2u);
}

TEST_F(SidebarTabs, SpringChoices) {
  show(Tab::Animations);
  ASSERT_TRUE(click({"animations-tab", "cursor-spring", 3, "None"}));
  EXPECT_FALSE(config().animations.mouseMovementSpring);
  ASSERT_TRUE(click({"animations-tab", "cursor-spring", 2, "Rapid"}));
  ASSERT_TRUE(config().animations.mouseMovementSpring);
  EXPECT_EQ(config().animations.mouseMovementSpring->stiffness, 530);
  ASSERT_TRUE(click({"animations-tab", "screen-spring", 0, "Focused"}));
  EXPECT_EQ(config().animations.screenMovementSpring.damping, 40);
}

TEST_F(SidebarTabs, SpringSlidersDragAndReset) {
  show(Tab::Animations);
  ASSERT_TRUE(click({"animations-tab", "cursor-spring", 2, "Rapid"}));
  frame();
  const std::optional<ImRect> rigidity =
      rect_of_id(testing::labeled_slider_id({"animations-tab", "cursor-spring-sliders"}, "Rigidity"));
  ASSERT_TRUE(rigidity);
  // The x of a stiffness on the slider (a 12-point grab, 2 of padding).
  const auto x_of = [&](double value) {
    return rigidity->Min.x + 8 + static_cast<float>((value - 5) / 595) * (rigidity->GetWidth() - 16);
  };
  const float y = rigidity->GetCenter().y;
  gui.press_at({x_of(530), y}, [&] { draw(); });
  for (const double to : {480.0, 430.0, 400.0}) gui.move_to({x_of(to), y}, [&] { draw(); });
  gui.release_at({x_of(400), y}, [&] { draw(); });
  frame();
  const project::Spring& spring = *config().animations.mouseMovementSpring;
  EXPECT_NEAR(spring.stiffness, 400, 2);
  EXPECT_EQ(spring.damping, 40);
  EXPECT_EQ(editor().undo_history.size(), 2u) << "the pick and the drag";
  EXPECT_FALSE(editor().slider_gesture);

  // The screen's Rigidity reset: 125, one step of its own.
  config().animations.screenMovementSpring.stiffness = 300;
  frame();
  const std::optional<ImRect> reset =
      rect_of_id(testing::labeled_slider_id({"animations-tab", "screen-spring-sliders"}, "Rigidity", "Reset"));
  ASSERT_TRUE(reset);
  gui.click(reset->GetCenter(), [&] { draw(); });
  EXPECT_EQ(config().animations.screenMovementSpring.stiffness, 125);
  EXPECT_EQ(editor().undo_history.size(), 3u);
  app::editor_undo(editor());
  EXPECT_EQ(config().animations.screenMovementSpring.stiffness, 300);
}

TEST_F(SidebarTabs, ShortcutSwitchesFollowTheKeystrokes) {
  show(Tab::Shortcuts);
  const auto click_switch = [&](const char* label) {
    frame();
    const std::optional<ImRect> at = rect_of_id(testing::toggle_switch_id({"shortcuts-tab"}, label));
    ASSERT_TRUE(at) << label;
    gui.click(at->GetCenter(), [&] { draw(); });
  };
  // The fixture's one key press is a plain key: a label only with single
  // keys on.
  ASSERT_FALSE(editor().session.input_timeline.keystrokes.empty());
  EXPECT_TRUE(editor().session.shortcut_labels.labels.empty());
  click_switch("Show single key shortcuts");
  EXPECT_TRUE(config().captions.showShortcutsWithSingleLetters);
  EXPECT_EQ(editor().session.shortcut_labels.labels.size(), 1u);
  EXPECT_EQ(editor().undo_history.size(), 1u);
  // Without keystrokes the switches are disabled.
  editor().session.input_timeline.keystrokes.clear();
  const bool shown = config().captions.enableShortcuts;
  click_switch("Show shortcuts");
  EXPECT_EQ(config().captions.enableShortcuts, shown);
  EXPECT_EQ(editor().undo_history.size(), 1u);
}

// Three chapters on the fixture's eight seconds, the last inside a cut
// (6-7 s of the recording).
class ChaptersTab : public SidebarTabs {
 protected:
  ChaptersTab() {
    project::Slice& whole = scene().slices.front();
    project::Slice tail = whole;
    tail.id = "tail";
    tail.sourceStartMs = 7000;
    whole.sourceEndMs = 6000;
    scene().slices.push_back(tail);
    project::write_scene_chapters(scene(), {{"c1", "Intro", 0, std::nullopt, {}},
                                            {"c2", "Demo", 3000, std::nullopt, {}},
                                            {"c3", "Gone", 6500, std::nullopt, {}}});
    app::editor_after_edit(editor());
    show(Tab::Chapters);
  }
  std::string title(std::size_t i) { return project::read_scene_chapters(scene()).at(i).title; }
  // The middle of the title field of chapter `id`: between its time and its
  // trash button.
  std::optional<ImVec2> title_field(const char* id, const char* time) {
    const std::optional<ImRect> left = rect_of({"chapters-tab", id, "row", time});
    const std::optional<ImRect> right =
        rect_of({"chapters-tab", id, "row", static_cast<int>(ui::IconKind::Trash), "Remove this chapter"});
    if (!left || !right) return std::nullopt;
    return ImVec2{(left->Max.x + right->Min.x) * 0.5f, (left->Min.y + left->Max.y) * 0.5f};
  }
};

TEST_F(ChaptersTab, AJumpWhilePlayingStopsOnTheChapter) {
  EXPECT_FALSE(rect_of({"chapters-tab", "c3", "row", "00:06"})) << "inside the cut";
  editor().playing = true;
  audio::player_play(editor().audio, 0, editor().timeline_end_ms());
  ASSERT_TRUE(click({"chapters-tab", "c2", "row", "00:03"}));
  EXPECT_FALSE(editor().playing);
  EXPECT_EQ(editor().playhead_ms, 3000);
  EXPECT_EQ(editor().selected_chapter, "c2");
  ASSERT_TRUE(click({"chapters-tab", "c2", "row", static_cast<int>(ui::IconKind::Trash), "Remove this chapter"}));
  EXPECT_EQ(project::read_scene_chapters(scene()).size(), 2u);
  EXPECT_EQ(editor().undo_history.size(), 1u);
}

TEST_F(ChaptersTab, ATitleTypedThenAnotherTabIsOneStep) {
  const std::optional<ImVec2> field = title_field("c2", "00:03");
  ASSERT_TRUE(field);
  gui.click(*field, [&] { draw(); });
  gui.type("!!", [&] { draw(); });
  frame();
  EXPECT_EQ(title(1), "Demo!!");
  EXPECT_TRUE(editor().undo_history.empty()) << "no step while the field has the focus";
  EXPECT_EQ(editor().selected_chapter, "c2");
  editor().sidebar_section = Tab::General;  // the field never loses the focus in its own tab
  frame();
  EXPECT_FALSE(editor().chapter_title_snapshot);
  ASSERT_EQ(editor().undo_history.size(), 1u);
  app::editor_undo(editor());
  EXPECT_EQ(title(1), "Demo");
}

TEST_F(ChaptersTab, TheYouTubeTextIsAtMostTwelveRowsTall) {
  const auto box_height = [&] {
    const std::optional<ImRect> box = rect_of({"chapters-tab", "##youtube"});
    return box ? box->GetHeight() : 0.0f;
  };
  std::vector<project::Chapter> chapters;
  for (int i = 0; i < 20; ++i) {
    chapters.push_back({"k" + std::to_string(i), "Part", i * 250.0, std::nullopt, {}});
  }
  const auto with = [&](std::size_t n) {
    project::write_scene_chapters(scene(), std::vector<project::Chapter>(chapters.begin(), chapters.begin() + n));
    app::editor_after_edit(editor());
    return box_height();
  };
  const float one = with(1);
  const float twelve = with(12);
  EXPECT_GT(one, 0);
  EXPECT_GT(twelve, one * 5);
  EXPECT_EQ(with(20), twelve);
  EXPECT_EQ(with(0), 0) << "no text without chapters";
}

}  // namespace
}  // namespace kr::studio
