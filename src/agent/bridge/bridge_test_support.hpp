#pragma once
// Helpers for the bridge's tests: a small project with one item of every
// kind in its first scene, its JSON view, and edits of that view by JSON
// pointer (the way the agent's patch tool changes it).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "agent/bridge/project_value.hpp"
#include "core/json/json_pointer.hpp"
#include "project/config/config.hpp"
#include "project/test_support.hpp"

namespace kr::agent::testing {

using core::Json;
using project::testing::compact;
using project::testing::parse;

// The first scene's items in their smallest valid forms.
inline constexpr const char* kMinimalSlice =
    R"({"id": "s1", "timeScale": 1, "sourceStartMs": 0, "sourceEndMs": 1000, "volume": 1,
        "systemAudioVolume": 1, "externalDeviceAudioVolume": 1, "hideCursor": false,
        "disableSmoothMouseMovement": false})";
inline constexpr const char* kMinimalZoom =
    R"({"id": "z1", "zoom": 2, "type": "manual", "sourceStartMs": 0, "sourceEndMs": 1000})";
inline constexpr const char* kMinimalLayout =
    R"({"id": "l1", "sourceStartMs": 0, "sourceEndMs": 1000, "type": "split-screen"})";
inline constexpr const char* kMinimalMask =
    R"({"id": "m1", "sourceStartMs": 0, "sourceEndMs": 1000, "type": "sensitive-data"})";
inline constexpr const char* kMinimalVoiceOver =
    R"({"id": "v1", "sourceStartMs": 0, "voiceoverDurationMs": 2500, "fileName": "take.wav"})";

// A project with the default configuration and one scene "sc1" holding one
// minimal slice, zoom, layout, mask and voice-over.
inline project::Project base_project() {
  project::Project p;
  p.version = "4.0.0";
  p.id = "p1";
  p.name = "Demo";
  p.createdAt = core::Instant{1740823200, 0};  // 2025-03-01T10:00:00Z
  p.updatedAt = p.createdAt;
  p.config = project::default_config();
  project::Scene scene;
  scene.type = "recording";
  scene.id = "sc1";
  scene.name = "Default";
  scene.slices.push_back(project::deserialize_slice(parse(kMinimalSlice)).value());
  scene.zooms.push_back(project::deserialize_zoom(parse(kMinimalZoom)).value());
  scene.layouts.push_back(project::deserialize_layout(parse(kMinimalLayout)).value());
  scene.masks.push_back(project::deserialize_mask(parse(kMinimalMask)).value());
  scene.voiceOvers.push_back(project::deserialize_voice_over(parse(kMinimalVoiceOver)).value());
  p.scenes.push_back(std::move(scene));
  return p;
}

// One change of a view: the value at `pointer` is set to the JSON text
// `value` (a new member is appended, an existing one replaced in its place,
// "-" appends to an array), or removed when `value` is kRemove. The empty
// pointer replaces the whole view.
struct Edit {
  std::string pointer;
  std::optional<std::string> value;
};
inline constexpr std::nullopt_t kRemove = std::nullopt;

inline void apply(Json& view, const Edit& edit) {
  const std::string_view pointer = edit.pointer;
  if (pointer.empty()) {
    view = edit.value ? parse(*edit.value) : Json(nullptr);
    return;
  }
  const std::size_t slash = pointer.rfind('/');
  Json* parent = core::json_pointer_find(view, pointer.substr(0, slash));
  ASSERT_NE(parent, nullptr) << "no parent for " << pointer;
  const std::string token = core::decode_json_pointer_token(pointer.substr(slash + 1));
  if (auto* array = parent->get_ptr<Json::array_t*>()) {
    if (token == "-") {
      array->push_back(parse(edit.value.value_or("null")));
      return;
    }
    const std::size_t index = std::stoul(token);
    ASSERT_LT(index, array->size()) << pointer;
    if (edit.value) (*array)[index] = parse(*edit.value);
    else array->erase(array->begin() + static_cast<std::ptrdiff_t>(index));
    return;
  }
  auto* object = parent->get_ptr<Json::object_t*>();
  ASSERT_NE(object, nullptr) << pointer;
  if (edit.value) (*object)[token] = parse(*edit.value);
  else object->erase(token);
}

inline Json edited_view(const project::Project& project, const std::vector<Edit>& edits) {
  Json view = project_to_value(project);
  for (const Edit& edit : edits) apply(view, edit);
  return view;
}

// The compact JSON text at `pointer`, or "absent". With the prefix "keys:"
// the keys of the object there, joined by ",".
inline std::string at(const Json& view, std::string_view pointer) {
  const bool keys = pointer.starts_with("keys:");
  if (keys) pointer.remove_prefix(5);
  const Json* found = core::json_pointer_find(view, pointer);
  if (!found) return "absent";
  if (!keys) return compact(*found);
  std::string out;
  for (const auto& [key, value] : found->items()) {
    if (!out.empty()) out += ",";
    out += key;
  }
  return out;
}

}  // namespace kr::agent::testing
