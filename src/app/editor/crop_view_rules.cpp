#include "app/editor/crop_view_rules.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "recording/capture_targets.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_playback.hpp"
#include "app/editor/unit_rect.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {
namespace {

constexpr float kScaleStep = 1.15f;
constexpr float kLargest = 3.0f;
constexpr float kSmallest = 0.5f;
constexpr double kWholeFrameSlack = 0.0001;

project::Rect& project_crop(EditorState& editor) { return editor.session.package.project.config.crop.rect01; }

bool same_rect(const project::Rect& a, const project::Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool whole_frame(const project::Rect& r) {
  return std::abs(r.x) < kWholeFrameSlack && std::abs(r.y) < kWholeFrameSlack &&
         std::abs(r.width - 1) < kWholeFrameSlack && std::abs(r.height - 1) < kWholeFrameSlack;
}

}  // namespace

std::string aspect_button_label(const project::AspectRatio& ratio) {
  std::string label = project::aspect_ratio_label(ratio);
  return label.substr(0, label.find(' '));
}

bool aspect_choice_ticked(const project::AspectRatio& current, const AspectRatioChoice& choice) {
  if (!choice.ratio) return current.is_auto();
  return !current.is_auto() &&
         current.ratio == static_cast<double>(choice.ratio->first) / static_cast<double>(choice.ratio->second);
}

void choose_aspect_ratio(EditorState& editor, const AspectRatioChoice& choice) {
  undoable_edit(editor, [&] {
    project::AspectRatio& ratio = editor.session.package.project.config.output.aspectRatio;
    ratio = choice.ratio ? project::AspectRatio::of(static_cast<double>(choice.ratio->first) /
                                                    static_cast<double>(choice.ratio->second))
                         : project::AspectRatio::automatic();
  });
}

void open_crop_dialog(EditorState& editor) {
  if (editor.playing) {
    editor.playing = false;
    if (editor.audio.player) audio::player_pause(*editor.audio.player);
  }
  editor.crop_dialog = CropDialog{clamp_unit_rect(project_crop(editor))};
  editor.rendered_preview_time.reset();
}

void reset_crop_dialog(EditorState& editor) {
  if (editor.crop_dialog) editor.crop_dialog->rect = {0, 0, 1, 1};
}

void cancel_crop_dialog(EditorState& editor) {
  editor.crop_dialog.reset();
  editor.rendered_preview_time.reset();
}

void set_crop(EditorState& editor) {
  std::optional<CropDialog> dialog = std::exchange(editor.crop_dialog, std::nullopt);
  if (!dialog) return;
  editor.rendered_preview_time.reset();
  const project::Rect rect = clamp_unit_rect(dialog->rect);
  if (same_rect(rect, project_crop(editor))) return;
  undoable_edit(editor, [&] { project_crop(editor) = rect; });
  show_notice(editor, whole_frame(rect) ? "Crop removed" : "Cropped");
}

void grow_preview_scale(EditorState& editor) {
  editor.preview_scale = std::min(editor.preview_scale * kScaleStep, kLargest);
}

void shrink_preview_scale(EditorState& editor) {
  editor.preview_scale = std::max(editor.preview_scale / kScaleStep, kSmallest);
}

void choose_preview_quality(EditorState& editor, bool performance) {
  editor.preview_performance = performance;
  editor.rendered_preview_time.reset();
  note_unsaved_edit(editor);
}

std::vector<audio::MicrophoneInfo> microphone_menu_choices(EditorState& editor,
                                                           const platform::AudioDeviceService& devices) {
  if (!editor.microphones) editor.microphones = recording::list_microphones(devices);
  return audio::capture_device_choices(*editor.microphones);
}

}  // namespace kr::app
