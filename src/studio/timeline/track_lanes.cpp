#include "studio/timeline/track_lanes.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/timeline/audio_clip_menu_actions.hpp"
#include "app/timeline/audio_drags.hpp"
#include "app/timeline/audio_lane_rules.hpp"
#include "app/timeline/clip_menu_actions.hpp"
#include "app/timeline/gestures.hpp"
#include "app/timeline/panel_frame.hpp"
#include "app/timeline/waveform.hpp"
#include "app/editor/editor_state.hpp"
#include "engine/audio_lanes.hpp"
#include "project/timeline/scene_lists.hpp"
#include "studio/timeline/lane_box.hpp"
#include "studio/timeline/lane_drawing.hpp"
#include "ui/hit_area.hpp"
#include "ui/kept_shapes.hpp"
#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

constexpr float kLaneLabelPoints = 10;
constexpr float kDropTextPoints = 11;
constexpr float kClipLabelPoints = 10.5f;

bool moving_an_item(const app::TimelineState& state) {
  return (state.audio_clip_drag && state.audio_clip_drag->mode == app::ItemDragMode::Move) ||
         (state.lane_item_drag && state.lane_item_drag->mode == app::ItemDragMode::Move);
}

void paint_lane_backgrounds(const AudioLanesView& view, bool drop_lane) {
  const LaneBackground plain = lane_background();
  const ImU32 label = ui::scaled_colour(palette_colour(ui::kMutedText), 0.7f);
  for (std::uint32_t i = 0; i < view.lane_count; ++i) {
    const float top = view.top + app::kAudioLanePitch * static_cast<float>(i);
    const ImVec2 min{view.area.left + 1.5f, top};
    const ImVec2 max{view.area.right - 1.5f, top + app::kAudioLaneHeight};
    const bool drop = drop_lane && i + 1 == view.lane_count;
    LaneBackground look = plain;
    look.border_radius = 9.5f;
    if (drop) {
      look.fill = ui::scaled_colour(plain.fill, 0.5f);
      look.border = ui::scaled_colour(palette_colour(ui::kAccent), 0.5f);
    }
    paint_lane_background(view.painter, min, max, look);
    const float middle = top + app::kAudioLaneHeight / 2;
    if (drop) {
      constexpr std::string_view kDrop = "Drop here for a new layer";
      const float width = ui::text_width(kDrop, kDropTextPoints);
      paint_lane_text(view.painter, kDrop, kDropTextPoints, (view.area.left + view.area.right - width) / 2, middle,
                      palette_colour(ui::kMutedText), min, max);
      continue;
    }
    const std::string text = app::lane_label(i, view.lane_count);
    if (text.empty()) continue;
    const float width = ui::text_width(text, kLaneLabelPoints);
    paint_lane_text(view.painter, text, kLaneLabelPoints, view.area.right - 8 - width, middle, label, min, max);
  }
}

// Where a detached clip's box lies this frame.
struct ClipBoxPlace {
  ImVec2 min;
  ImVec2 max;
  float left = 0;   // the box cut to the lanes' area
  float right = 0;
  std::uint32_t lane = 0;  // the shown lane
};

std::optional<ClipBoxPlace> clip_box_place(const AudioLanesView& view, const engine::AudioClipPlacement& clip) {
  const float x0 = app::timeline_time_to_x(view.scale, *view.axis, clip.output_start_ms).first;
  const float x1 = app::timeline_time_to_x(view.scale, *view.axis, clip.output_end_ms).first;
  const std::uint32_t lane = app::shown_lane(clip.layer, view.lane_count);
  const float lane_top = view.top + app::kAudioLanePitch * static_cast<float>(lane);
  ClipBoxPlace place{{x0 + 1.5f, lane_top + 3}, {x1 - 1.5f, lane_top + 41}, 0, 0, lane};
  place.left = std::max(place.min.x, view.area.left);
  place.right = std::min(place.max.x, view.area.right);
  if (place.right <= place.left) return std::nullopt;
  return place;
}

// Whether the rows [top, bottom) reach the part of the lanes the panel's
// window shows: the lanes below its bottom edge are painted only once it is
// scrolled to them.
bool rows_shown(const AudioLanesView& view, float top, float bottom) {
  return bottom >= view.painter->GetClipRectMin().y && top <= view.painter->GetClipRectMax().y;
}

ImU32 clip_colour(const engine::AudioClipPlacement& clip) {
  const ImU32 base = palette_colour(clip.track == project::AudioTrackKind::SystemAudio ? ui::kSuccess : ui::kAccentLight);
  return clip.muted ? ui::scaled_colour(base, 0.4f) : base;
}

// The recording's waveform over the frame's clips: at most one bar per pixel
// column of each shown lane, the highest of the clips that reach the column,
// so that clips stacked on a lane cost no more than one clip across it. Every
// bar has one colour (only unmuted clips of the waveform's track have bars).
// The bars are kept in `kept` with what they were worked out from, and taken
// from there while that stays the same: a playing editor moves its playhead
// alone, and the peaks under every column would cost the frame again.
class LaneWaveform {
 public:
  LaneWaveform(const AudioLanesView& view, const app::WaveformCache& cache, std::uint64_t clips_revision,
               app::TimelineState::LaneBars& kept)
      : view_(view), cache_(cache), origin_(std::floor(view.area.left)),
        columns_(static_cast<std::size_t>(std::max(std::ceil(view.area.right) - origin_, 0.0f))), kept_(kept) {
    std::vector<double> key{view.area.left, view.area.right, view.scale.origin_x, view.scale.px_per_second,
                            view.scale.scroll_x, static_cast<double>(view.lane_count),
                            static_cast<double>(clips_revision), view.axis->total_ms,
                            static_cast<double>(view.axis->pieces.size()), static_cast<double>(cache.kind),
                            cache.duration_ms};
    std::vector<const void*> peaks;
    for (const app::WaveformFile& file : cache.files) {
      key.push_back(file.start_ms);
      key.push_back(file.end_ms);
      peaks.push_back(file.peaks.get());
    }
    kept_again_ = key == kept_.key && peaks == kept_.peaks;
    if (kept_again_) return;
    kept_.key = std::move(key);
    kept_.peaks = std::move(peaks);
    kept_.heights.clear();
    ++kept_.generation;
  }

  bool shows(const engine::AudioClipPlacement& clip) const {
    return cache_.ready() && cache_.kind == clip.track && !clip.muted;
  }

  // Takes the bars of `clip` every 2 pixels across its box.
  void add(const engine::AudioClipPlacement& clip, const ClipBoxPlace& place) {
    if (kept_again_ || !shows(clip) || columns_ == 0) return;
    const float amplitude = std::max((place.max.y - place.min.y) / 2 - 3, 1.0f);
    std::vector<float>& heights = lane_heights(place.lane);
    const auto source_at = [&](float x) {
      return (lanes_time_at_x(view_, x) - clip.output_start_ms) * clip.speed + clip.source_start_ms;
    };
    for (float x = place.left; x < place.right; x += 2) {
      const auto column = static_cast<std::size_t>(std::floor(x) - origin_);
      if (column >= columns_) break;
      // The loudest of the source time up to the next bar's.
      const float peak = app::waveform_peak_over(cache_, source_at(x), source_at(x + 2)).value_or(0);
      const float h = std::min(static_cast<float>(clip.volume) * peak, 1.0f) * amplitude;
      // A quiet stretch still shows its bar as a one-pixel mark.
      heights[column] = std::max({heights[column], h, kLeastHalfHeight});
    }
  }

  // Draws every lane's bars, a plain rectangle each, in the colour of the
  // waveform's track.
  void paint() const {
    const ImU32 colour = ui::scaled_colour(
        palette_colour(cache_.kind == project::AudioTrackKind::SystemAudio ? ui::kSuccess : ui::kAccentLight), kBarInk);
    for (std::size_t lane = 0; lane < kept_.heights.size(); ++lane) {
      const float top = view_.top + app::kAudioLanePitch * static_cast<float>(lane);
      const float centre = top + 22;
      if (!rows_shown(view_, top, top + app::kAudioLaneHeight)) continue;
      const std::vector<float>& heights = kept_.heights[lane];
      for (std::size_t column = 0; column < heights.size(); ++column) {
        const float h = heights[column];
        if (!(h > 0)) continue;  // no clip reaches the column
        const float x = origin_ + static_cast<float>(column);
        view_.painter->AddRectFilled({x, centre - h}, {x + 1, centre + h}, colour);
      }
    }
  }

 private:
  // A bar one pixel wide in the clip's colour at this share of its alpha
  // inks its column about as much as a 1.5-pixel anti-aliased line at 0.75.
  static constexpr float kBarInk = 1.0f;
  static constexpr float kLeastHalfHeight = 0.5f;

  std::vector<float>& lane_heights(std::uint32_t lane) {
    std::vector<std::vector<float>>& lanes = kept_.heights;
    if (lanes.size() <= lane) lanes.resize(lane + 1);
    if (lanes[lane].empty()) lanes[lane].assign(columns_, 0.0f);
    return lanes[lane];
  }

  const AudioLanesView& view_;
  const app::WaveformCache& cache_;
  float origin_;
  std::size_t columns_;
  app::TimelineState::LaneBars& kept_;
  bool kept_again_ = false;
};

// One detached clip's box, and its bars into `waveform`.
void paint_track_clip_box(const app::EditorState& editor, const AudioLanesView& view,
                          const engine::AudioClipPlacement& clip, LaneWaveform& waveform) {
  const std::optional<ClipBoxPlace> place = clip_box_place(view, clip);
  if (!place) return;
  if (rows_shown(view, place->min.y, place->max.y))
    paint_lane_item_box(view.painter, place->min, place->max, clip_colour(clip), editor.selected_audio_clip == clip.id);
  waveform.add(clip, *place);
}

// One detached clip's label, hit area and trim handles, over every box and
// bar of the lanes.
void track_clip(app::TimelineState& state, app::EditorState& editor, const AudioLanesView& view,
                const engine::AudioClipPlacement& clip, std::optional<double>& seek) {
  const std::optional<ClipBoxPlace> place = clip_box_place(view, clip);
  if (!place) return;
  const ImVec2 box_min = place->min;
  const ImVec2 box_max = place->max;
  const float left = place->left;
  const float right = place->right;

  if (right - left > app::kTrackClipLabelMinPx && rows_shown(view, box_min.y, box_max.y)) {
    paint_lane_text(view.painter, app::track_clip_label(clip.track, clip.muted, clip.speed), kClipLabelPoints,
                    left + 8, box_min.y + 9, palette_colour(ui::kMutedText), {left, box_min.y}, {right, box_max.y});
  }

  const float top = std::max(box_min.y, view.area.top);
  const float bottom = std::min(box_max.y, view.area.bottom);
  if (bottom <= top) return;
  const ui::HitResponse area = ui::hit_area(ImGui::GetID(("clip" + clip.id).c_str()), {left, top}, {right, bottom});
  ui::request_grab_cursor_for(area);
  const bool pointer = ImGui::IsMousePosValid();
  const float press_x = ImGui::GetIO().MouseClickedPos[0].x;
  if (pointer && area.clicked) {
    app::select_audio_clip_by_click(editor, clip.id);
    seek = lanes_time_at_x(view, area.pointer.x);
  }
  if (pointer && area.secondary_clicked) {
    editor.selected_audio_clip = clip.id;
    app::open_timeline_menu(state, {std::string(app::kAudioClipMenu), clip.id, std::nullopt},
                            lanes_time_at_x(view, area.pointer.x));
  }
  if (pointer && area.drag_started) {
    editor.selected_audio_clip = clip.id;
    if (auto drag = app::begin_audio_clip_drag(editor, clip.id, app::ItemDragMode::Move, press_x)) {
      state.audio_clip_drag = std::move(drag);
    }
  }

  if (box_max.x - box_min.x <= app::kClipHandleMinBoxPx) return;
  const ImU32 handle_fill = ui::scaled_colour(palette_colour(ui::kAccent), 0.7f);
  for (const bool start : {true, false}) {
    const float l = start ? box_min.x : box_max.x - app::kClipHandleWidthPx;
    const float r = start ? box_min.x + app::kClipHandleWidthPx : box_max.x;
    const ImGuiID id = ImGui::GetID(("h" + clip.id + (start ? "1" : "0")).c_str());
    const auto handle = paint_trim_handle(view.painter, id, {l, top}, {r, bottom}, view.area.left, view.area.right, handle_fill);
    if (!handle || !handle->drag_started || !pointer) continue;
    const app::ItemDragMode mode = start ? app::ItemDragMode::TrimStart : app::ItemDragMode::TrimEnd;
    if (auto drag = app::begin_audio_clip_drag(editor, clip.id, mode, press_x)) {
      editor.selected_audio_clip = clip.id;
      state.audio_clip_drag = std::move(drag);
    }
  }
}

}  // namespace

void track_lanes_ui(app::TimelineState& state, app::EditorState& editor, const AudioLanesView& view,
                    std::optional<double>& seek) {
  const project::Project& project = editor.session.package.project;
  ImGui::PushID("track-lanes");
  view.painter->PushClipRect({view.area.left, view.area.top}, {view.area.right, view.area.bottom}, true);
  paint_lane_backgrounds(view, moving_an_item(state));

  const float bottom = view.top + app::kAudioLanePitch * static_cast<float>(view.lane_count) - app::kLanePitchGap;
  const ui::HitResponse background =
      ui::hit_area(ImGui::GetID("background"), {view.area.left, std::max(view.top, view.area.top)},
                   {view.area.right, std::min(bottom, view.area.bottom)});
  if (ImGui::IsMousePosValid()) {
    if (background.clicked || background.dragging) seek = lanes_time_at_x(view, background.pointer.x);
    if (background.secondary_clicked) {
      app::open_timeline_menu(state, {std::string(app::kTrackLanesMenu), "", std::nullopt},
                              lanes_time_at_x(view, background.pointer.x));
    }
  }

  const std::vector<engine::AudioClipPlacement>& clips = view.clips->placed;
  if (!project.scenes.empty() && !clips.empty()) {
    const std::vector<project::AudioTrackKind>& present = view.clips->tracks;
    app::waveform_peaks(state.waveform_cache, editor.audio, app::waveform_track_kind(present));
    // Boxes, then the waveform over them, then labels and handles.
    LaneWaveform waveform(view, state.waveform_cache, view.clips->revision, state.lane_bars);
    // The boxes are placed from what the bars are (view, zoom, scroll,
    // clips), and painted with the selection and the palette's colours.
    if (!state.lane_shapes) state.lane_shapes = std::make_shared<ui::KeptShapes>();
    ui::KeptShapes& shapes = *static_cast<ui::KeptShapes*>(state.lane_shapes.get());
    std::vector<double> key{static_cast<double>(state.lane_bars.generation), view.top,
                            static_cast<double>(palette_colour(ui::kSuccess)),
                            static_cast<double>(palette_colour(ui::kAccentLight))};
    std::string selected = editor.selected_audio_clip ? "clip " + *editor.selected_audio_clip : "none";
    shapes.paint(*view.painter, std::move(key), std::move(selected), [&] {
      for (const engine::AudioClipPlacement& clip : clips) paint_track_clip_box(editor, view, clip, waveform);
      waveform.paint();
    });
    for (const engine::AudioClipPlacement& clip : clips) track_clip(state, editor, view, clip, seek);
  }
  view.painter->PopClipRect();
  ImGui::PopID();
}

}  // namespace kr::studio
