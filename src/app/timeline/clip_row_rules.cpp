#include "app/timeline/clip_row_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/timeline/clip_menu_actions.hpp"
#include "app/timeline/gestures.hpp"
#include "app/timeline/numbers.hpp"
#include "app/editor/editor_state.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::app {
namespace {

// How far left of the panel a transition badge's clip edge may lie: the
// badge (20 px from x0 + 4) still shows in part.
constexpr float kTransitionBadgeReachPx = 12;

std::string seconds_text(double seconds, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*fs", decimals, seconds);
  return text;
}

}  // namespace

std::vector<ClipBox> clip_row_boxes(const EditorState& editor, const TimelineAxis& axis, const TimelineScale& scale,
                                    float left, float right) {
  std::vector<ClipBox> boxes;
  const engine::SegmentList& segments = editor.session.segments;
  const std::vector<project::Slice>& slices = editor.session.package.project.scenes.front().slices;
  for (std::size_t i = 0; i < segments.size() && i < axis.pieces.size(); ++i) {
    ClipBox box;
    box.x0 = axis_x(scale, axis.pieces[i].axis_start_ms);
    box.x1 = axis_x(scale, axis.axis_ends_ms[i]);
    box.vx0 = std::max(box.x0, left);
    box.vx1 = std::min(box.x1, right);
    const float visible = box.vx1 - box.vx0;
    if (!(visible > 0)) continue;
    const engine::Segment& segment = segments[i];
    box.segment = i;
    box.slice = segment.slice_index;
    box.card = segment.held;
    box.selected = editor.selected_cut == segment.slice_index;
    box.label = !box.card && visible > kClipLabelMinPx;
    box.card_texts = box.card && visible > kCardTextMinPx;
    box.transition = segment.slice_index < slices.size() && slices[segment.slice_index].krTransition &&
                     box.x0 >= left - kTransitionBadgeReachPx && box.x0 <= right;
    box.cut_badge = segment.slice_index != 0 && box.x0 >= left && box.x0 <= right;
    box.handles = !box.card && box.x1 - box.x0 > kClipHandleMinBoxPx;
    boxes.push_back(box);
  }
  return boxes;
}

std::vector<float> clip_divider_xs(const ClipBox& box, float left, float right) {
  std::vector<float> xs;
  // The dividers left of the panel are passed over in one step and the walk
  // ends at its right edge, so a clip far longer than the view (or one of a
  // length no recording has) costs only the dividers on screen.
  const double first = static_cast<double>(box.x0) + kClipDividerOffsetPx;
  const double passed = first < left ? std::floor((left - first) / kClipDividerPitchPx) : 0;
  const float end = std::min(box.x1 - kClipDividerEndPx, right);
  for (float x = static_cast<float>(first + passed * kClipDividerPitchPx); x < end; x += kClipDividerPitchPx) {
    if (x > left) xs.push_back(x);
  }
  return xs;
}

std::string clip_duration_text(double duration_ms) {
  const double seconds = duration_ms / 1000;
  return seconds_text(seconds, seconds >= 10 ? 0 : 1);
}

std::string clip_label_text(const engine::Segment& segment) {
  return clip_duration_text(segment.length_ms()) + "  \u23F1 " + format_number_trimmed(1 / segment.time_scale) +
         "\u00D7";
}

std::string card_duration_text(double duration_ms) { return seconds_text(duration_ms / 1000, 1); }

ClipRowSound clip_row_sound(const std::vector<project::AudioTrackKind>& recorded, bool audio_clips_listed,
                            const project::AudioConfig& audio) {
  ClipRowSound sound;
  if (recorded.empty()) return sound;
  sound.waveform_allowed = !audio_clips_listed;
  sound.track = waveform_track_kind(recorded);
  if (sound.track == project::AudioTrackKind::Microphone) {
    sound.gain = audio.muteMicrophone ? 0 : audio.volume;
  } else {
    sound.gain = audio.muteSystemAudio ? 0 : 1;
  }
  return sound;
}

ClipRowSound clip_row_sound_of_frame(TimelineState& state, const EditorState& editor) {
  const std::uint64_t revision = editor.session.revision;
  if (!state.clip_row_sources || state.clip_row_sources->revision != revision) {
    const project::Scene& scene = editor.session.package.project.scenes.front();
    state.clip_row_sources = TimelineState::ClipRowSources{
        revision, recorded_audio_tracks(editor), project::read_scene_audio_clips(scene).has_value()};
  }
  return clip_row_sound(state.clip_row_sources->tracks, state.clip_row_sources->audio_clips_listed,
                        editor.session.package.project.config.audio);
}

std::vector<WaveformBar> clip_waveform_bars(const ClipBox& box, const engine::SegmentList& segments,
                                            const TimelineAxis& axis, const TimelineScale& scale,
                                            const WaveformCache& cache, double gain) {
  std::vector<WaveformBar> bars;
  if (!(gain > 0) || !cache.ready()) return bars;
  const float end = std::min(box.vx1, box.x1 - kWaveformInsetPx);
  const auto source_at = [&](float x) {
    return engine::timeline_source_time(segments, output_ms_from_axis(axis, axis_ms_at_x(scale, x)));
  };
  // Each bar shows the loudest of the source time up to the next bar's.
  std::optional<double> source_ms = source_at(std::max(box.vx0, box.x0 + kWaveformInsetPx));
  for (float x = std::max(box.vx0, box.x0 + kWaveformInsetPx); x < end; x += kWaveformStepPx) {
    const std::optional<double> next_ms = source_at(x + kWaveformStepPx);
    if (source_ms) {
      const double to_ms = next_ms && *next_ms > *source_ms ? *next_ms : *source_ms;
      const std::optional<float> peak = waveform_peak_over(cache, *source_ms, to_ms);
      if (peak) {
        const double level = std::min(static_cast<double>(*peak) * gain, 1.0);
        bars.push_back({x, static_cast<float>(level * kWaveformHalfHeightPx)});
      }
    }
    source_ms = next_ms;
  }
  return bars;
}

void select_clip_from_row(EditorState& editor, std::size_t slice, bool card, bool primary) {
  editor.selected_cut = slice;
  editor.selected_zoom.reset();
  editor.selected_mask.reset();
  editor.selected_layer_item.reset();
  editor.selected_audio_clip.reset();
  if (!card || !primary) return;
  if (editor.sidebar_section == SidebarSection::Agent) editor.sidebar_section = SidebarSection::General;
  editor.sidebar_open = true;
}

}  // namespace kr::app
