#include "app/editor/crop_view_rules.hpp"

#include <gtest/gtest.h>

#include "platform/fake/audio_devices.hpp"
#include "app/testing/agent_run_test_support.hpp"
#include "app/editor/canvas_rules.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {
namespace {

using testing::AgentEditorFixture;

project::Rect& crop(EditorState& editor) { return editor.session.package.project.config.crop.rect01; }

TEST(CropDialog, DoneAfterResetRemovesTheCropInOneStep) {
  AgentEditorFixture f;
  EditorState& editor = f.editor();
  crop(editor) = {0.1, 0.1, 0.5, 0.5};
  editor.playing = true;
  open_crop_dialog(editor);
  EXPECT_FALSE(editor.playing) << "opening stops playback";
  ASSERT_TRUE(editor.crop_dialog);
  EXPECT_EQ(editor.crop_dialog->rect.width, 0.5);
  reset_crop_dialog(editor);
  EXPECT_EQ(crop(editor).width, 0.5) << "the project waits for Done";
  set_crop(editor);
  EXPECT_FALSE(editor.crop_dialog);
  EXPECT_EQ(crop(editor).width, 1);
  EXPECT_EQ(editor.undo_history.size(), 1u);
  EXPECT_EQ(editor.notice->text, "Crop removed");
  editor_undo(editor);
  EXPECT_EQ(crop(editor).width, 0.5);
}

TEST(CropDialog, UnchangedCancelledNarrowAndClosed) {
  AgentEditorFixture f;
  EditorState& editor = f.editor();
  open_crop_dialog(editor);
  set_crop(editor);
  EXPECT_TRUE(editor.undo_history.empty()) << "no change records nothing";
  EXPECT_FALSE(editor.notice);
  open_crop_dialog(editor);
  editor.crop_dialog->rect = {0.2, 0.2, 0.02, 0.5};
  set_crop(editor);
  EXPECT_EQ(crop(editor).width, 0.05);
  EXPECT_EQ(editor.notice->text, "Cropped");
  open_crop_dialog(editor);
  editor.crop_dialog->rect = {0, 0, 0.3, 0.3};
  editor.rendered_preview_time = 0;
  cancel_crop_dialog(editor);
  EXPECT_EQ(crop(editor).width, 0.05);
  EXPECT_FALSE(editor.rendered_preview_time);
  const std::size_t steps = editor.undo_history.size();
  set_crop(editor);
  EXPECT_EQ(editor.undo_history.size(), steps) << "without a dialog nothing happens";
}

TEST(CropDialog, TheOpenDialogRendersTheRawRecordingAtItsOwnShape) {
  AgentEditorFixture f;
  EditorState& editor = f.editor();
  editor.session.package.project.config.output.aspectRatio = project::AspectRatio::of(1);
  editor_after_edit(editor);
  EXPECT_EQ(canvas_render_size(editor), (std::pair<std::uint32_t, std::uint32_t>{1080, 1080}));
  open_crop_dialog(editor);
  EXPECT_EQ(canvas_render_size(editor), (std::pair<std::uint32_t, std::uint32_t>{1920, 1080})) << "160 x 90";
  ASSERT_TRUE(render_canvas_frame(editor));
  EXPECT_EQ(editor.compositor->target().width(), 1920u);
}

TEST(AspectRatioMenu, LabelsTicksAndOneStepPerClick) {
  AgentEditorFixture f;
  EditorState& editor = f.editor();
  EXPECT_EQ(aspect_button_label(project::AspectRatio::automatic()), "Auto");
  EXPECT_EQ(aspect_button_label(project::AspectRatio::of(16.0 / 9.0)), "Wide");
  EXPECT_EQ(aspect_button_label(project::AspectRatio::of(2.0)), "2.000");
  for (const AspectRatioChoice& choice : aspect_ratio_choices) {
    EXPECT_FALSE(aspect_choice_ticked(project::AspectRatio::of(2.0), choice)) << choice.label;
  }
  EXPECT_TRUE(aspect_choice_ticked(project::AspectRatio::automatic(), aspect_ratio_choices[0]));
  EXPECT_TRUE(aspect_choice_ticked(project::AspectRatio::of(9.0 / 16.0), aspect_ratio_choices[4]));
  choose_aspect_ratio(editor, aspect_ratio_choices[2]);
  choose_aspect_ratio(editor, aspect_ratio_choices[2]);
  EXPECT_EQ(editor.undo_history.size(), 2u) << "the ticked row still records a step";
  EXPECT_EQ(editor.session.package.project.config.output.aspectRatio.ratio, 1.0);
  EXPECT_EQ(canvas_render_size(editor).first, 1080u);
}

TEST(PreviewView, SizeSteppedWithinItsLimitsAndQualityMarksDirty) {
  AgentEditorFixture f;
  EditorState& editor = f.editor();
  for (int i = 0; i < 7; ++i) grow_preview_scale(editor);
  EXPECT_LT(editor.preview_scale, 3);
  grow_preview_scale(editor);
  EXPECT_EQ(editor.preview_scale, 3) << "eight steps stop at 3";
  editor.preview_scale = 1;
  for (int i = 0; i < 5; ++i) shrink_preview_scale(editor);
  EXPECT_EQ(editor.preview_scale, 0.5f);
  editor.preview_performance = true;
  editor.rendered_preview_time = 10;
  editor.dirty = false;
  choose_preview_quality(editor, true);
  EXPECT_TRUE(editor.dirty) << "the ticked row too";
  EXPECT_FALSE(editor.rendered_preview_time);
  EXPECT_TRUE(editor.last_edit_at);
  EXPECT_TRUE(editor.undo_history.empty());
  choose_preview_quality(editor, false);
  EXPECT_EQ(canvas_render_height(editor), 1080u);
}

TEST(MicrophoneMenu, ListedOnceSystemDefaultFirst) {
  AgentEditorFixture f;
  EditorState& editor = f.editor();
  platform::fake::FakeAudioDeviceService devices;
  const auto source = [](const char* name, const char* description) {
    platform::AudioSource s;
    s.name = name;
    s.description = description;
    return s;
  };
  devices.devices.sources.push_back(source("usb-a", "Desk mic"));
  const auto choices = microphone_menu_choices(editor, devices);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].id, "default");
  EXPECT_EQ(choices[1].name, "Desk mic");
  devices.devices.sources.push_back(source("usb-b", "Second mic"));
  EXPECT_EQ(microphone_menu_choices(editor, devices).size(), 2u) << "read once per editor";
}

}  // namespace
}  // namespace kr::app
