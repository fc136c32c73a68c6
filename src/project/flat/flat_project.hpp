#pragma once
// The project document of the older flat form (format version 3), as read:
// its top-level record and its scenes. Such a document is only read, then
// migrated at once (project/flat/migrate.hpp); nothing stores the flat form.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/instant.hpp"
#include "project/document/slice.hpp"
#include "project/flat/flat_config.hpp"
#include "project/record.hpp"

namespace kr::project {

// A scene of the flat form; the flat-project migration turns it into a
// Scene. The loose lists hold their entries exactly as read (numbers keep
// their integer or float kind).
struct FlatScene {
  std::string id;
  std::string name;
  std::string type;
  std::uint32_t sessionIndex = 0;
  std::vector<Json> zoomRanges;
  std::vector<Slice> slices;
  // Absent differs from empty: the migration takes the layouts from `layouts`
  // whenever it is present.
  std::optional<std::vector<Json>> layouts;
  std::optional<std::vector<Json>> cameraModes;
  std::vector<Json> masks;
  std::vector<Json> resolvedTypingSpeedIncreaseSuggestions;
  std::vector<Json> voiceOvers;
  JsonMap extra;
};

// A document of the flat form, as read; only ever handed to
// `migrate_flat_project`.
struct FlatProject {
  std::string id;
  std::string name;
  core::Instant createdAt;
  core::Instant updatedAt;
  std::optional<core::Instant> lastSavedAt;
  FlatConfig config;
  JsonMap meta;  // free-form data of the flat form; empty when missing
  std::vector<FlatScene> scenes;
  JsonMap extra;  // other top-level keys; the flat form's "version" lands here
};

// Reads the value of a flat document's `scenes` key: an array ("a sequence")
// of objects ("struct Scene"). In each, `id`, `name` and `type` are required
// in this order; `sessionIndex` reads as 0 when missing; the lists read as
// empty when missing and refuse null ("a sequence"), except `layouts` and
// `cameraModes`, which are absent when missing or null.
ReadResult<std::vector<FlatScene>> deserialize_flat_scenes(Json value);

// Reads a flat document: an object (anything else fails expecting "struct
// Project"). "id", "name", "createdAt", "updatedAt" are required (checked in
// this order), "lastSavedAt" may be missing or null, "config" is read by
// deserialize_flat_config, "meta" must be an object and reads as empty when
// missing, "scenes" is read by deserialize_flat_scenes. Other keys, "version"
// among them, are kept in order.
ReadResult<FlatProject> deserialize_flat_project(Json document);

}  // namespace kr::project
