// The voice-over take and audio clip rows on an open project, headless:
// clicks on their buttons change the project in one undo step, disabled
// buttons ignore clicks and keep their hover texts.

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>

#include "engine/audio_lanes.hpp"
#include "project/editing/audio_clips.hpp"
#include "project/timeline/voice_settings.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/voice_over/audio_clip_actions.hpp"
#include "app/voice_over/take_commands.hpp"
#include "app/testing/voice_over_test_support.hpp"
#include "studio/voice_over/audio_clip_rows.hpp"
#include "studio/voice_over/take_rows.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

using app::testing::VoiceOverEditor;
using ui::testing::centre_of;
using ui::testing::WidgetDriver;

engine::VoiceOverPlacement placement_of(app::EditorState& editor, std::string_view id) {
  for (const auto& p : engine::voice_over_placements(editor.session.package.project.scenes.front(),
                                                     editor.session.segments)) {
    if (p.id == id) return p;
  }
  ADD_FAILURE() << "no placement of " << id;
  return {};
}

// The inspector of the selected take `id`: both take rows, as the sidebar
// lays them out, with what they answered in the last frame.
struct TakeInspector {
  TakeInspector(VoiceOverEditor& f, std::string id) : f(f), id(std::move(id)) {
    app::select_voice_over(f.editor(), this->id);
  }
  std::function<void()> body() {
    return [this] {
      // Takes that have gone (a deleted one) show no rows.
      bool found = false;
      for (const auto& v : f.first_scene().voiceOvers) found = found || v.id == id;
      if (!found) return;
      const project::VoiceOver take = f.take_of(id);
      if (app::shows_enhanced_take_row(take)) {
        use_original = enhanced_take_row(app::enhanced_take_label(take), ui::widget_colours().muted_text,
                                         project::voice_over_original_file(take), f.editor(), id);
      }
      actions = voice_over_action_row(placement_of(f.editor(), id), f.editor(), id);
    };
  }
  VoiceOverEditor& f;
  std::string id;
  ui::Response use_original;
  VoiceOverActionRow actions;
};

TEST(TakeRows, UseOriginalOnASplitHalfRevertsBothInOneStep) {
  VoiceOverEditor f;
  TakeInspector inspector(f, "a2");
  WidgetDriver driver;
  const auto body = inspector.body();
  driver.frame(body);
  driver.hover(centre_of(inspector.use_original.min, inspector.use_original.max), body);
  EXPECT_TRUE(driver.tooltip_shown());
  driver.click(centre_of(inspector.use_original.min, inspector.use_original.max), body);
  EXPECT_EQ(f.take_of("a").fileName, "a.wav");
  EXPECT_EQ(f.take_of("a2").fileName, "a.wav");
  EXPECT_EQ(f.editor().undo_history.size(), 1u);
  app::editor_undo(f.editor());
  EXPECT_EQ(f.take_of("a").fileName, "a-clean.wav");
  EXPECT_EQ(f.take_of("a2").fileName, "a-clean.wav");
}

TEST(TakeRows, MoveToPlayheadAndDelete) {
  VoiceOverEditor f;
  TakeInspector inspector(f, "m");
  WidgetDriver driver;
  const auto body = inspector.body();
  f.editor().playhead_ms = 10000;  // source 12 s
  driver.frame(body);
  driver.click(centre_of(inspector.actions.move.min, inspector.actions.move.max), body);
  EXPECT_DOUBLE_EQ(f.take_of("m").sourceStartMs, 12000);
  EXPECT_EQ(f.editor().undo_history.size(), 1u);

  driver.click(centre_of(inspector.actions.remove.min, inspector.actions.remove.max), body);
  EXPECT_EQ(f.first_scene().voiceOvers.size(), 4u);
  EXPECT_EQ(f.editor().notice->text, "Removed voice-over");
  EXPECT_EQ(f.editor().undo_history.size(), 2u);
}

TEST(TakeRows, SplitAtPlayheadTakesClicksOnlyInsideTheTake) {
  // "m" plays from output 3000 to 4500.
  struct Case {
    double playhead;
    const char* notice;  // none: the click did nothing
    std::size_t takes;
  };
  const Case cases[] = {
      {2999, nullptr, 5},
      {3000, "Move the playhead inside the voice-over to split it", 5},  // on, but too near the start
      {3700, "Split voice-over", 6},
      {4500, nullptr, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playhead);
    VoiceOverEditor f;
    TakeInspector inspector(f, "m");
    WidgetDriver driver;
    const auto body = inspector.body();
    f.editor().playhead_ms = c.playhead;
    driver.frame(body);
    const ImVec2 split = centre_of(inspector.actions.split.min, inspector.actions.split.max);
    driver.hover(split, body);
    EXPECT_TRUE(driver.tooltip_shown()) << "the hover text shows, enabled or not";
    driver.click(split, body);
    EXPECT_EQ(f.first_scene().voiceOvers.size(), c.takes);
    if (c.notice == nullptr) {
      EXPECT_FALSE(f.editor().notice);
    } else {
      ASSERT_TRUE(f.editor().notice);
      EXPECT_EQ(f.editor().notice->text, c.notice);
    }
  }
}

// The clip rows of the selected clip `id` with the layer label between them.
struct ClipInspector {
  ClipInspector(VoiceOverEditor& f, std::string id) : f(f), id(std::move(id)) {
    f.editor().selected_audio_clip = this->id;
  }
  std::uint32_t lane() {
    for (const auto& c : f.clips()) {
      if (c.id == id) return c.layer;
    }
    return 0;
  }
  std::function<void()> body() {
    return [this] {
      actions = audio_clip_action_row(f.editor(), id);
      ImGui::TextUnformatted(app::audio_clip_layer_label(lane()).c_str());
      layers = audio_clip_layer_buttons(f.editor(), id, lane());
    };
  }
  VoiceOverEditor& f;
  std::string id;
  AudioClipActionRow actions;
  AudioClipLayerButtons layers;
};

TEST(AudioClipRows, SplitToNewLayerAndMovesEachTakeOneStep) {
  VoiceOverEditor f;
  ClipInspector inspector(f, "c0");
  WidgetDriver driver;
  const auto body = inspector.body();
  f.editor().playhead_ms = 2500;
  driver.frame(body);
  const auto click = [&](const ui::Response& r) { driver.click(centre_of(r.min, r.max), body); };

  click(inspector.actions.split_to_new_layer);
  auto clips = f.clips();
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips[0].id, "c0");
  EXPECT_DOUBLE_EQ(project::audio_clip_output_end(clips[0]), 2500);
  EXPECT_DOUBLE_EQ(clips[1].outputStartMs, 2500);
  EXPECT_GT(clips[1].layer, clips[0].layer);
  EXPECT_EQ(f.editor().undo_history.size(), 1u);

  // "c0" stays on the top lane: "Move up" is off.
  EXPECT_EQ(app::audio_clip_layer_label(inspector.lane()), "Layer 1");
  click(inspector.layers.up);
  EXPECT_EQ(f.editor().undo_history.size(), 1u);

  click(inspector.layers.down);
  EXPECT_EQ(f.editor().undo_history.size(), 2u);
  EXPECT_EQ(inspector.lane(), 1u);
  EXPECT_EQ(f.editor().notice->text, "Moved to layer 2");
  click(inspector.layers.up);
  EXPECT_EQ(f.editor().undo_history.size(), 3u);
  EXPECT_EQ(inspector.lane(), 0u);

  click(inspector.actions.remove);
  EXPECT_EQ(f.editor().notice->text, "Removed audio clip");
  EXPECT_EQ(f.editor().undo_history.size(), 4u);
}

TEST(AudioClipRows, LayerLabelsAndTheUpRule) {
  EXPECT_EQ(app::audio_clip_layer_label(0), "Layer 1");
  EXPECT_FALSE(app::can_move_audio_clip_up(0));
  EXPECT_EQ(app::audio_clip_layer_label(2), "Layer 3");
  EXPECT_TRUE(app::can_move_audio_clip_up(2));
}

}  // namespace
}  // namespace kr::studio
