// The sidebar driven headless as a user does: sections shown for the
// selection, a slider dragged, a button clicked, the card's length applied
// on release.

#include "studio/sidebar/sidebar_host.hpp"

#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "engine/title_cards.hpp"
#include "project/timeline/scene_lists.hpp"
#include "project/document/zoom.hpp"
#include "app/editor/editor_edit.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio {
namespace {

using testing::inspector_item_id;
using testing::inspector_item_rect;
using ui::testing::WidgetDriver;

class SidebarHost : public ::testing::Test, public testing::SidebarFixture {
 protected:
  void frame() { gui.frame([&] { draw(); }); }
  std::optional<ImRect> rect_of(std::initializer_list<testing::IdPart> path) {
    frame();
    return inspector_item_rect(inspector_item_id(path), [&] { frame(); });
  }
  // Presses at `from`, moves to `to` over a few frames and lets go there.
  void drag(ImVec2 from, ImVec2 to, const std::function<void()>& before_release = [] {}) {
    gui.io().MousePos = from;
    gui.io().MouseDown[0] = true;
    frame();
    for (int i = 1; i <= 4; ++i) {
      gui.io().MousePos = {from.x + (to.x - from.x) * static_cast<float>(i) / 4, to.y};
      frame();
    }
    before_release();
    gui.io().MouseDown[0] = false;
    frame();
    frame();
  }
  void add_zoom(const char* id, double level) {
    project::Zoom zoom = project::new_click_zoom(1000, 3000, level);
    zoom.id = id;
    scene().zooms.push_back(zoom);
  }
  // The x of `value` on a slider over [min, max] drawn in `rect` with the
  // style's 12-point grab.
  static float x_of(const ImRect& rect, double value, double min, double max) {
    const float grab = 12;
    const float left = rect.Min.x + grab * 0.5f + 2;
    const float right = rect.Max.x - grab * 0.5f - 2;
    return left + static_cast<float>((value - min) / (max - min)) * (right - left);
  }

  WidgetDriver gui;
};

TEST_F(SidebarHost, SectionsFollowTheSelection) {
  const std::initializer_list<testing::IdPart> level = {"zoom-inspector", "Level", "##value"};
  // Nothing selected: no section, nothing changes.
  EXPECT_FALSE(rect_of(level));
  EXPECT_TRUE(editor().undo_history.empty());
  EXPECT_FALSE(editor().dirty);

  add_zoom("z", 2);
  app::select_zoom(editor(), "z");
  EXPECT_TRUE(rect_of(level));

  // The zoom undone away: the selection is cleared in the frame.
  app::undoable_edit(editor(), [&] { scene().zooms.clear(); });
  frame();
  EXPECT_FALSE(editor().selected_zoom);
  EXPECT_FALSE(rect_of(level));

  // A slice index past the end draws no cut section and keeps it.
  editor().selected_cut = scene().slices.size() + 3;
  frame();
  EXPECT_EQ(editor().selected_cut, scene().slices.size() + 3);
  EXPECT_EQ(editor().undo_history.size(), 1u);
}

TEST_F(SidebarHost, DraggingTheLevelIsOneStep) {
  add_zoom("z", 1);
  app::select_zoom(editor(), "z");
  const std::optional<ImRect> slider = rect_of({"zoom-inspector", "Level", "##value"});
  ASSERT_TRUE(slider);
  const float y = (slider->Min.y + slider->Max.y) * 0.5f;
  drag({x_of(*slider, 1, 1, 4), y}, {x_of(*slider, 2.5, 1, 4), y});
  EXPECT_NEAR(scene().zooms[0].zoom, 2.5, 0.05);
  EXPECT_EQ(editor().undo_history.size(), 1u);
  EXPECT_FALSE(editor().slider_gesture);
  app::editor_undo(editor());
  EXPECT_DOUBLE_EQ(scene().zooms[0].zoom, 1);
}

TEST_F(SidebarHost, ManualAimAndMaskAreas) {
  add_zoom("z", 2);
  app::select_zoom(editor(), "z");
  const std::optional<ImRect> manual = rect_of({"zoom-inspector", "Manual"});
  ASSERT_TRUE(manual);
  gui.click({manual->Min.x + 4, (manual->Min.y + manual->Max.y) * 0.5f}, [&] { draw(); });
  EXPECT_EQ(scene().zooms[0].type, "manual");
  EXPECT_EQ(scene().zooms[0].manualTargetPoint, (core::Point{0.5, 0.5}));
  EXPECT_TRUE(rect_of({"zoom-inspector", "Target X", "##value"}));

  project::Mask mask = project::new_mask(0, 4000, "sensitive-data", {core::Rect{0, 0, 10, 10}});
  mask.id = "m";
  scene().masks.push_back(mask);
  app::select_mask(editor(), "m");
  EXPECT_FALSE(rect_of({"mask-inspector", "Remove last"}));
  const std::optional<ImRect> add = rect_of({"mask-inspector", "Add area"});
  ASSERT_TRUE(add);
  gui.click({add->Min.x + 4, (add->Min.y + add->Max.y) * 0.5f}, [&] { draw(); });
  ASSERT_EQ(scene().masks[0].bounds.size(), 2u);
  const std::optional<ImRect> remove = rect_of({"mask-inspector", "Remove last"});
  ASSERT_TRUE(remove);
  gui.click({remove->Min.x + 4, (remove->Min.y + remove->Max.y) * 0.5f}, [&] { draw(); });
  EXPECT_EQ(scene().masks[0].bounds.size(), 1u);
  EXPECT_EQ(editor().undo_history.size(), 3u);
}

TEST_F(SidebarHost, TheCardLengthIsAppliedOnRelease) {
  engine::insert_blank_card(scene(), 0, 3000);
  app::editor_after_edit(editor());
  editor().undo_history.clear();
  editor().selected_cut = 0;
  const double end_before = editor().timeline_end_ms();
  frame();
  // The card's Length is the first item of the section: find it along a
  // line down the sidebar, then its ends along its row.
  std::optional<ImRect> slider;
  const auto hovered_at = [&](float x, float y) {
    gui.hover({x, y}, [&] { draw(); });
    return ImGui::GetCurrentContext()->HoveredId;
  };
  for (float y = testing::kSidebarAt.y; y < testing::kSidebarAt.y + 400 && !slider; y += 3) {
    const ImGuiID id = hovered_at(testing::kSidebarAt.x + 150, y);
    if (id == 0) continue;
    slider = ImRect{testing::kSidebarAt.x + 150, y, testing::kSidebarAt.x + 150, y + 6};
    while (hovered_at(slider->Min.x - 1, y) == id) slider->Min.x -= 1;
    while (hovered_at(slider->Max.x + 1, y) == id) slider->Max.x += 1;
  }
  ASSERT_TRUE(slider);
  const float y = (slider->Min.y + slider->Max.y) * 0.5f;
  drag({x_of(*slider, 3, 1, 10), y}, {x_of(*slider, 7, 1, 10), y}, [&] {
    EXPECT_DOUBLE_EQ(scene().slices[0].krCard->durationMs, 3000) << "applied before the release";
    EXPECT_TRUE(editor().undo_history.empty());
  });
  EXPECT_NEAR(scene().slices[0].krCard->durationMs, 7000, 60);
  EXPECT_NEAR(editor().timeline_end_ms() - end_before, scene().slices[0].krCard->durationMs - 3000, 1);
  EXPECT_EQ(editor().undo_history.size(), 1u);
  // "Reset", right of the slider, is a step of its own back to 3 s.
  gui.click({slider->Max.x + 30, y}, [&] { draw(); });
  frame();
  EXPECT_DOUBLE_EQ(scene().slices[0].krCard->durationMs, 3000);
  EXPECT_NEAR(editor().timeline_end_ms(), end_before, 1);
  EXPECT_EQ(editor().undo_history.size(), 2u);
}

TEST_F(SidebarHost, ACardsFillCanBecomeTheVideosBackground) {
  engine::insert_blank_card(scene(), 0, 3000);
  scene().slices[0].krCard->background = "#123456";
  app::editor_after_edit(editor());
  editor().undo_history.clear();
  editor().selected_cut = 0;
  const std::initializer_list<testing::IdPart> use = {"cut-inspector", 0, "Use behind the whole video"};
  const std::optional<ImRect> button = rect_of(use);
  ASSERT_TRUE(button);
  gui.click({button->Min.x + 4, (button->Min.y + button->Max.y) * 0.5f}, [&] { draw(); });
  const project::Background& background = editor().session.package.project.config.styles.background;
  EXPECT_EQ(background.type, "color");
  EXPECT_EQ(background.color, "#123456");
  ASSERT_TRUE(editor().notice);
  EXPECT_EQ(editor().notice->text, "The video's background now matches the title card");
  EXPECT_EQ(editor().undo_history.size(), 1u);
  // The fill in another case is the same colour: the note replaces the button.
  scene().slices[0].krCard->background = "#0F1220";
  editor().session.package.project.config.styles.background.color = "#0f1220";
  EXPECT_FALSE(rect_of(use));
}

TEST_F(SidebarHost, AnAudioClipsSpeedAndBoostChips) {
  project::AudioClip clip;
  clip.id = "clip";
  clip.sourceEndMs = 4000;
  clip.speed = 1.5;
  project::write_scene_audio_clips(scene(), std::vector<project::AudioClip>{clip});
  editor().session.package.project.config.audio.krMicrophoneBoostDb = 30;
  app::editor_after_edit(editor());
  editor().undo_history.clear();
  editor().selected_audio_clip = "clip";
  const auto click = [&](std::initializer_list<testing::IdPart> path) {
    const std::optional<ImRect> chip = rect_of(path);
    ASSERT_TRUE(chip);
    gui.click({chip->Min.x + 6, (chip->Min.y + chip->Max.y) * 0.5f}, [&] { draw(); });
  };
  const auto stored = [&] { return project::read_scene_audio_clips(scene())->front(); };
  // 1.5 shows the 1x chip lit: a click on it changes nothing.
  click({"audio-clip-inspector", "speed", 2, "chip"});
  EXPECT_EQ(stored().speed, 1.5);
  EXPECT_TRUE(editor().undo_history.empty());
  click({"audio-clip-inspector", "speed", 4, "chip"});
  EXPECT_EQ(stored().speed, 1.4);
  // The project's 30 dB are shown as 24, which no chip is near; "+6 dB".
  click({"audio-clip-inspector", "boost", 1, "chip"});
  EXPECT_EQ(stored().krBoostDb, 6);
  EXPECT_EQ(stored().speed, 1.4);
  EXPECT_EQ(editor().undo_history.size(), 2u);
}

}  // namespace
}  // namespace kr::studio
