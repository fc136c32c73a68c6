#include "app/sidebar/inspector_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/number_text.hpp"
#include "core/unicode_case.hpp"
#include "project/document/scene.hpp"
#include "project/timeline/scene_lists.hpp"
#include "session/session_queries.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {


template <class Item>
Item* find_by_id(std::vector<Item>& items, std::string_view id) {
  auto found = std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == id; });
  return found == items.end() ? nullptr : &*found;
}

// The entry of `items` that `selected` names, clearing `selected` when none
// has that id.
template <class Item>
std::optional<Item> selected_entry(std::optional<std::string>& selected, std::vector<Item>& items) {
  if (!selected) return std::nullopt;
  if (Item* item = find_by_id(items, *selected)) return *item;
  selected.reset();
  return std::nullopt;
}

std::string fixed(double value, const char* format) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

double round_half_away(double value) { return std::round(value); }

}  // namespace

std::optional<project::Zoom> selected_zoom_entry(EditorState& editor) {
  return selected_entry(editor.selected_zoom, first_scene(editor)->zooms);
}

std::optional<project::Mask> selected_mask_entry(EditorState& editor) {
  return selected_entry(editor.selected_mask, first_scene(editor)->masks);
}

std::optional<project::AudioClip> selected_audio_clip_entry(EditorState& editor) {
  if (!editor.selected_audio_clip) return std::nullopt;
  std::optional<std::vector<project::AudioClip>> clips = detail::first_scene_audio_clips(editor);
  if (!clips) {
    editor.selected_audio_clip.reset();
    return std::nullopt;
  }
  return selected_entry(editor.selected_audio_clip, *clips);
}

std::optional<project::Slice> selected_slice_entry(const EditorState& editor) {
  const std::vector<project::Slice>& slices = first_scene(editor)->slices;
  if (!editor.selected_cut || *editor.selected_cut >= slices.size()) return std::nullopt;
  return slices[*editor.selected_cut];
}

project::Zoom* find_zoom(EditorState& editor, std::string_view id) { return find_by_id(first_scene(editor)->zooms, id); }
project::Mask* find_mask(EditorState& editor, std::string_view id) { return find_by_id(first_scene(editor)->masks, id); }

std::string zoom_source_line(const project::Zoom& zoom) {
  const double length = std::max(zoom.sourceEndMs - zoom.sourceStartMs, 0.0) / 1000;
  return "Source " + core::format_minutes_seconds(zoom.sourceStartMs, 2) + " \u2013 " +
         core::format_minutes_seconds(zoom.sourceEndMs, 2) + " (" + fixed(length, "%.2f") + "s)";
}

std::string zoom_timeline_line(const project::Zoom& zoom, const engine::SegmentList& segments) {
  const std::optional<double> start = engine::timeline_output_time(segments, zoom.sourceStartMs);
  const std::optional<double> end = engine::timeline_output_time(segments, zoom.sourceEndMs - 0.001);
  if (!start || !end) return "Partly inside a cut region";
  return "Timeline " + core::format_minutes_seconds(*start, 2) + " \u2013 " + core::format_minutes_seconds(*end, 2);
}

void set_zoom_manual(EditorState& editor, std::string_view id, bool manual) {
  undoable_edit(editor, [&] {
    project::Zoom* zoom = find_zoom(editor, id);
    if (zoom == nullptr) return;
    zoom->type = manual ? "manual" : "follow-click-groups";
    if (manual && !zoom->manualTargetPoint) zoom->manualTargetPoint = core::Point{0.5, 0.5};
  });
}

core::Point moved_target(const std::optional<core::Point>& point, std::optional<double> x, std::optional<double> y) {
  const core::Point was = point.value_or(core::Point{0.5, 0.5});
  return core::Point{x.value_or(was.x), y.value_or(was.y)};
}

std::string mask_area_count_text(std::size_t areas) {
  return areas == 1 ? "1 area" : std::to_string(areas) + " areas";
}

core::Rect new_mask_area(std::pair<std::uint32_t, std::uint32_t> picture) {
  const double w = picture.first;
  const double h = picture.second;
  return core::Rect{round_half_away(0.35 * w), round_half_away(0.4 * h), round_half_away(0.3 * w),
                    round_half_away(0.2 * h)};
}

void add_mask_area(EditorState& editor, std::string_view id) {
  const core::Rect area = new_mask_area(session::session_picture_size_at(editor.session, editor.playhead_ms));
  undoable_edit(editor, [&] {
    if (project::Mask* mask = find_mask(editor, id)) mask->bounds.push_back(area);
  });
}

void remove_last_mask_area(EditorState& editor, std::string_view id) {
  undoable_edit(editor, [&] {
    project::Mask* mask = find_mask(editor, id);
    if (mask != nullptr && mask->bounds.size() > 1) mask->bounds.pop_back();
  });
}

std::optional<std::string> card_fill_colour(std::size_t choice) {
  static constexpr const char* kColours[] = {"#0f1220", "#000000", "#ffffff"};
  if (choice < std::size(kColours)) return std::string(kColours[choice]);
  return std::nullopt;
}

std::size_t card_fill_choice(const std::optional<std::string>& background) {
  if (!background) return 3;
  if (*background == "#000000") return 1;
  if (*background == "#ffffff") return 2;
  return 0;
}

bool background_is_colour(const project::Background& background, std::string_view fill) {
  return background.type == "color" && core::ascii_iequals(background.color, fill);
}

std::size_t transition_choice_index(
    std::span<const std::pair<std::optional<std::string>, std::string>> choices, const project::Slice& slice) {
  const std::optional<std::string> kind =
      slice.krTransition ? std::optional<std::string>(slice.krTransition->kind) : std::nullopt;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].first == kind) return i;
  }
  return 0;
}

std::size_t speed_preset_choice(double speed) {
  for (std::size_t i = 0; i < std::size(kClipSpeedPresets); ++i) {
    if (std::abs(kClipSpeedPresets[i] - speed) <= 1e-6) return i;
  }
  return 2;
}

std::string audio_clip_line(const project::AudioClip& clip) {
  const double speed = std::isfinite(clip.speed) && clip.speed > 0 ? clip.speed : 1;
  const double end = clip.outputStartMs + std::max(clip.sourceEndMs - clip.sourceStartMs, 0.0) / speed;
  const char* track = clip.track == project::AudioTrackKind::Microphone ? "Microphone" : "System audio";
  return std::string(track) + " \u00b7 " + core::format_minutes_seconds(clip.outputStartMs, 1) + " \u2013 " +
         core::format_minutes_seconds(end, 1) + " on the timeline";
}

double audio_clip_boost_db(const project::AudioClip& clip, const project::AudioConfig& audio) {
  if (clip.krBoostDb) return *clip.krBoostDb;
  if (clip.track != project::AudioTrackKind::Microphone) return 0;
  const double project_boost = audio.krMicrophoneBoostDb.value_or(0);
  return std::isfinite(project_boost) ? std::clamp(project_boost, 0.0, 24.0) : 0;
}

std::optional<std::size_t> boost_choice_index(double boost_db) {
  for (std::size_t i = 0; i < std::size(kBoostChoices); ++i) {
    if (std::abs(kBoostChoices[i] - boost_db) <= 0.5) return i;
  }
  return std::nullopt;
}

namespace detail {

std::optional<std::vector<project::AudioClip>> first_scene_audio_clips(const EditorState& editor) {
  return project::read_scene_audio_clips(*first_scene(editor));
}

void store_first_scene_audio_clips(EditorState& editor, std::vector<project::AudioClip> clips) {
  project::write_scene_audio_clips(*first_scene(editor), std::move(clips));
}

}  // namespace detail

}  // namespace kr::app
