#include "app/layers/item_inspector_rules.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/layers/layer_edit.hpp"
#include "app/editor/edit_rules.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {

constexpr double kMinSpeed = 0.01;
constexpr double kDefaultAnimationSeconds = 0.45;
constexpr double kPositionTolerance = 0.02;

double item_speed(const project::Clip& item) { return std::max(item.speed, kMinSpeed); }

}  // namespace

std::size_t key_choice_index(std::span<const KeyEntry> entries, std::string_view current) {
  const auto found =
      std::find_if(entries.begin(), entries.end(), [&](const KeyEntry& entry) { return entry.key == current; });
  return found == entries.end() ? 0 : static_cast<std::size_t>(found - entries.begin());
}

double align_position_x(std::string_view align) {
  if (align == "center") return 0.5;
  if (align == "right") return 0.94;
  return 0.06;
}

std::optional<std::size_t> position_segment(double y) {
  for (std::size_t i = 0; i < kPositionY.size(); ++i) {
    if (std::abs(kPositionY[i] - y) < kPositionTolerance) return i;
  }
  return std::nullopt;
}

std::string_view placement_choice_key(const std::optional<std::string>& placement) {
  if (!placement) return "center";
  if (is_corner_placement(placement)) return "pip-br";
  return *placement;
}

bool is_corner_placement(const std::optional<std::string>& placement) {
  return placement && placement->starts_with("pip-");
}

bool offers_shows_for(const project::Clip& item, std::span<const project::MediaItem> media) {
  if (item.text || !item.media) return true;
  const auto found = std::find_if(media.begin(), media.end(),
                                  [&](const project::MediaItem& entry) { return entry.id == *item.media; });
  return found != media.end() && found->kind == project::MediaKind::Image;
}

double shows_for_seconds(const project::Clip& item) {
  return std::max(item.sourceEndMs - item.sourceStartMs, 0.0) / item_speed(item) / 1000;
}

void set_shows_for(project::Clip& item, double seconds) {
  item.sourceEndMs = item.sourceStartMs + item_speed(item) * std::max(seconds * 1000, project::kMinClipMs);
}

bool has_animation(const project::Clip& item) { return item.animIn || item.animOut; }

double animation_length_seconds(const project::Clip& item) {
  if (item.animIn) return item.animIn->durationMs / 1000;
  if (item.animOut) return item.animOut->durationMs / 1000;
  return kDefaultAnimationSeconds;
}

void set_animation_length(project::Clip& item, double seconds) {
  if (item.animIn) item.animIn->durationMs = seconds * 1000;
  if (item.animOut) item.animOut->durationMs = seconds * 1000;
}

std::optional<core::Rect> laid_out_rect01(const std::unordered_map<std::string, render::Rect>& rects,
                                          std::string_view id, std::uint32_t width, std::uint32_t height) {
  if (rects.empty()) return std::nullopt;
  const auto found = rects.find(std::string(id));
  if (found == rects.end()) return std::nullopt;
  const double w = width == 0 ? 1 : width;
  const double h = height == 0 ? 1 : height;
  const render::Rect& r = found->second;
  return core::Rect{r.x / w, r.y / h, r.w / w, r.h / h};
}

std::optional<project::Clip> selected_layer_item_entry(EditorState& editor) {
  if (!editor.selected_layer_item) return std::nullopt;
  project::Project& project = editor.session.package.project;
  if (project.scenes.empty()) return std::nullopt;
  // The selected item's entry alone is read: all lanes of a long project
  // would take most of the frame.
  if (const project::Json* stored = stored_layer_item(project.scenes.front(), *editor.selected_layer_item)) {
    if (auto item = project::parse_clip(project::Json(*stored))) return std::move(*item);
  }
  editor.selected_layer_item.reset();
  return std::nullopt;
}

bool change_layer_item(EditorState& editor, std::string_view id, const std::function<void(project::Clip&)>& change) {
  project::Project& project = editor.session.package.project;
  if (project.scenes.empty()) return false;
  project::Json* stored = stored_layer_item(project.scenes.front(), id);
  if (stored == nullptr) return false;
  auto item = project::parse_clip(project::Json(*stored));
  if (!item) return false;
  change(*item);
  *stored = project::serialize_clip(*item);
  return true;
}

void edit_layer_item(EditorState& editor, std::string_view id, const std::function<void(project::Clip&)>& change) {
  edit_scene_tracks(editor, [&](std::vector<project::Track>& tracks) {
    if (project::Clip* item = project::find_track_clip(tracks, id)) change(*item);
  });
}

void choose_placement(EditorState& editor, std::string_view id, std::string_view key) {
  const std::optional<core::Rect> laid_out =
      laid_out_rect01(editor.session.tracks.item_rects, id, editor.preview_width, editor.preview_height);
  const std::string placement(key);
  edit_layer_item(editor, id, [&](project::Clip& item) {
    item.placement = placement;
    if (placement == "custom" && !item.rect01 && laid_out) item.rect01 = *laid_out;
  });
}

void set_layer_item_animation(EditorState& editor, std::string_view id, bool entrance,
                              const std::optional<project::ClipAnim>& anim) {
  edit_layer_item(editor, id, [&](project::Clip& item) { (entrance ? item.animIn : item.animOut) = anim; });
}

void edit_layer_item_text(EditorState& editor, std::string_view id, std::string content, std::string subtitle) {
  if (editor.pending_text_snapshot && editor.pending_text_snapshot->item_id != id) commit_layer_text_edit(editor);
  if (!editor.pending_text_snapshot) {
    editor.pending_text_snapshot = PendingTextSnapshot{std::string(id), editor.session.package.project};
  }
  change_layer_item(editor, id, [&](project::Clip& item) {
    if (!item.text) return;
    item.text->content = std::move(content);
    item.text->subtitle = std::move(subtitle);
  });
  live_refresh(editor, LiveAudio::Skip);
}

void commit_layer_text_edit(EditorState& editor) {
  if (!editor.pending_text_snapshot) return;
  project::Project before = std::move(editor.pending_text_snapshot->before);
  editor.pending_text_snapshot.reset();
  commit_project_edit(editor, std::move(before));
}

void commit_layer_text_edit_unless(EditorState& editor, std::optional<std::string_view> drawn_id) {
  if (!editor.pending_text_snapshot) return;
  if (drawn_id && editor.pending_text_snapshot->item_id == *drawn_id) return;
  commit_layer_text_edit(editor);
}

}  // namespace kr::app
