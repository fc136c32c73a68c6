#include "project/flat/migrate.hpp"

#include <algorithm>
#include <utility>

#include "core/id.hpp"
#include "project/document/items.hpp"
#include "project/flat/loose.hpp"
#include "project/flat/migrate_config.hpp"

namespace kr::project {

namespace {

std::string id_or_new(const Json& entry) {
  auto id = loose::string(loose::key(entry, "id"));
  return id ? std::move(*id) : core::new_id();
}

// An entry's own identifier replaces the fresh one its constructor drew.
void keep_own_id(const Json& entry, std::string& id) {
  if (auto own = loose::string(loose::key(entry, "id"))) id = std::move(*own);
}

bool flag_or(const Json& entry, std::string_view name, bool fallback) {
  return loose::boolean(loose::key(entry, name)).value_or(fallback);
}

double number_or(const Json& entry, std::string_view name, double fallback) {
  return loose::number(loose::key(entry, name)).value_or(fallback);
}

std::optional<double> first_number(const Json& entry, std::string_view a, std::string_view b) {
  if (auto value = loose::number(loose::key(entry, a))) return value;
  return loose::number(loose::key(entry, b));
}

std::optional<Zoom> migrate_zoom(const Json& entry) {
  auto range = read_time_range(entry);
  if (!range) return std::nullopt;
  Zoom zoom;
  zoom.id = id_or_new(entry);
  zoom.type = loose::string(loose::key(entry, "type")).value_or("follow-click-groups");
  zoom.sourceStartMs = range->first;
  zoom.sourceEndMs = range->second;
  zoom.zoom = number_or(entry, "zoom", 2);
  zoom.manualTargetPoint = loose::point(loose::key(entry, "manualTargetPoint"));
  if (!zoom.manualTargetPoint) {
    if (auto area = loose::rect(loose::key(entry, "manualZoomArea"))) {
      zoom.manualTargetPoint = Point{area->x + area->width * 0.5, area->y + area->height * 0.5};
    }
  }
  zoom.isDisabled = flag_or(entry, "isDisabled", false);
  zoom.hasInstantAnimation = flag_or(entry, "hasInstantAnimation", false);
  return zoom;
}

// "only-screen" and "only-camera" are the flat names of two layout kinds;
// everything else shows the camera over the screen.
std::string migrate_layout_type(const Json& entry) {
  auto type = loose::string(loose::key(entry, "type"));
  if (type == "only-screen") return "screen-only";
  if (type == "only-camera") return "fullscreen-camera";
  return "camera-overlay";
}

std::optional<Layout> migrate_layout(const Json& entry) {
  auto range = read_time_range(entry);
  if (!range) return std::nullopt;
  Layout layout = new_layout(range->first, range->second, migrate_layout_type(entry));
  keep_own_id(entry, layout.id);
  layout.isDisabled = flag_or(entry, "isDisabled", false);
  Point position = loose::point(loose::key(entry, "cameraPositionPoint")).value_or(Point{1, 1});
  layout.cameraOverlay["overlayCameraPosition01"] = point_to_json(snap_camera_position(position));
  return layout;
}

// Every element must read as a rectangle, or the mask has none.
std::vector<Rect> migrate_bounds(const Json& entry) {
  const Json* bounds = loose::key(entry, "bounds");
  const auto* array = bounds ? bounds->get_ptr<const Json::array_t*>() : nullptr;
  if (!array) return {};
  std::vector<Rect> rects;
  rects.reserve(array->size());
  for (const Json& element : *array) {
    auto rect = loose::rect(&element);
    if (!rect) return {};
    rects.push_back(*rect);
  }
  return rects;
}

std::optional<Mask> migrate_mask(const Json& entry) {
  auto range = read_time_range(entry);
  if (!range) return std::nullopt;
  const bool highlight = loose::string(loose::key(entry, "type")) == "highlight";
  Mask mask = new_mask(range->first, range->second, highlight ? "highlight" : "sensitive-data",
                       migrate_bounds(entry));
  keep_own_id(entry, mask.id);
  mask.isDisabled = flag_or(entry, "isDisabled", false);
  mask.blur = number_or(entry, "blur", mask.blur);
  mask.highlightMaskOpacity = number_or(entry, "highlightMaskOpacity", mask.highlightMaskOpacity);
  return mask;
}

std::optional<VoiceOver> migrate_voice_over(const Json& entry) {
  auto start = first_number(entry, "startTime", "sourceStartMs");
  if (!start) return std::nullopt;
  VoiceOver take;
  take.id = id_or_new(entry);
  take.sourceStartMs = *start;
  take.voiceoverDurationMs = number_or(entry, "voiceoverDurationMs", 0);
  take.isDisabled = flag_or(entry, "isDisabled", false);
  take.fileName = loose::string(loose::key(entry, "fileName")).value_or("");
  take.timeScale = number_or(entry, "timeScale", 1);
  take.volume = number_or(entry, "volume", 1);
  const Json* source = loose::key(entry, "source");
  take.source = source ? *source : Json{{"type", "microphone"}};
  take.attachMode = loose::string(loose::key(entry, "attachMode")).value_or("first-frame");
  take.hideRecording = flag_or(entry, "hideRecording", true);
  take.krFileOffsetMs = 0;
  take.krBoostDb = 0;
  take.krLayer = 0;
  return take;
}

template <class T, class Migrate>
std::vector<T> migrate_entries(const std::vector<Json>& entries, Migrate migrate) {
  std::vector<T> out;
  out.reserve(entries.size());
  for (const Json& entry : entries) {
    if (auto item = migrate(entry)) out.push_back(std::move(*item));
  }
  return out;
}

Scene migrate_scene(FlatScene flat) {
  Scene scene;
  scene.type = "recording";
  scene.id = std::move(flat.id);
  scene.name = std::move(flat.name);
  scene.index = flat.sessionIndex;
  scene.zooms = migrate_flat_zooms(flat.zoomRanges);
  scene.slices = std::move(flat.slices);
  if (flat.layouts) {
    scene.layouts = migrate_flat_layouts(*flat.layouts);
  } else if (flat.cameraModes) {
    scene.layouts = migrate_flat_layouts(*flat.cameraModes);
  }
  scene.masks = migrate_flat_masks(flat.masks);
  scene.voiceOvers = migrate_flat_voice_overs(flat.voiceOvers);
  // The flat scene's own keys are carried over, but never one the current
  // scene names (a flat "zooms" or "index" would replace the migrated value
  // when the scene is written, and come back typed on the next read).
  for (auto& [key, value] : flat.extra) {
    if (!scene_declares_key(key)) scene.extra[key] = std::move(value);
  }
  auto& suggestions = flat.resolvedTypingSpeedIncreaseSuggestions;
  if (!suggestions.empty()) {
    scene.extra["resolvedTypingSpeedIncreaseSuggestions"] = Json(Json::array_t(
        std::make_move_iterator(suggestions.begin()), std::make_move_iterator(suggestions.end())));
  }
  return scene;
}

}  // namespace

std::optional<std::pair<double, double>> read_time_range(const Json& entry) {
  auto start = first_number(entry, "startTime", "sourceStartMs");
  if (!start) return std::nullopt;
  auto end = first_number(entry, "endTime", "sourceEndMs");
  return std::pair{*start, end.value_or(*start)};
}

std::vector<Zoom> migrate_flat_zooms(const std::vector<Json>& entries) {
  return migrate_entries<Zoom>(entries, migrate_zoom);
}
std::vector<Layout> migrate_flat_layouts(const std::vector<Json>& entries) {
  return migrate_entries<Layout>(entries, migrate_layout);
}
std::vector<Mask> migrate_flat_masks(const std::vector<Json>& entries) {
  return migrate_entries<Mask>(entries, migrate_mask);
}
std::vector<VoiceOver> migrate_flat_voice_overs(const std::vector<Json>& entries) {
  return migrate_entries<VoiceOver>(entries, migrate_voice_over);
}

Project migrate_flat_project(FlatProject flat) {
  Project project;
  project.config = migrate_flat_config(std::move(flat.config));
  project.scenes.reserve(std::max<std::size_t>(flat.scenes.size(), 1));
  for (FlatScene& scene : flat.scenes) project.scenes.push_back(migrate_scene(std::move(scene)));
  if (project.scenes.empty()) project.scenes.push_back(new_recording_scene("Default", 0));
  project.version = std::string(kCurrentProjectVersion);
  project.id = std::move(flat.id);
  project.name = std::move(flat.name);
  project.createdAt = flat.createdAt;
  project.updatedAt = flat.updatedAt;
  project.lastSavedAt = flat.lastSavedAt;
  const Json* flags = flat.meta.find_value("recordingFlags");
  project.data["recordingFlags"] = flags ? *flags : Json::array();
  for (auto& [key, value] : flat.extra) {
    if (key != "version" && key != "data") project.extra.emplace_back(key, std::move(value));
  }
  return project;
}

}  // namespace kr::project
