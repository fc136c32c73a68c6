#pragma once
// The project document: the `json` member of a package's `project.json`. It
// holds the whole edit of one project: identity and dates, the editing
// configuration and the scenes.
//
// Two stored forms exist. The current form (format version 4) reads straight
// into a Project. The older flat form (format version 3) keeps its settings in
// one flat configuration object; it is read into a FlatProject and migrated at
// once, so the rest of the program only ever sees Project.

#include <optional>
#include <string>
#include <vector>

#include "core/instant.hpp"
#include "core/project_error.hpp"
#include "core/result.hpp"
#include "project/config/config.hpp"
#include "project/document/scene.hpp"
#include "project/flat/flat_config.hpp"
#include "project/record.hpp"

namespace kr::project {

// The version of documents this program creates or migrates.
inline constexpr std::string_view kCurrentProjectVersion = "4.0.0";

struct Project {
  std::string version;  // a read document keeps the text it was read with
  std::string id;       // any text is accepted on reading
  std::string name;
  core::Instant createdAt;
  core::Instant updatedAt;  // as stored; nothing here changes it
  std::optional<core::Instant> lastSavedAt;  // set by the package saver
  Config config;
  std::vector<Scene> scenes;
  JsonMap data;   // free-form, carried unchanged
  JsonMap extra;  // other top-level keys, never a named one when read
};

// A document of the flat form, as read; only ever handed to
// `migrate_flat_project` (project/flat/migrate.hpp).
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

// The format version text of a stored document (never fails):
// - an object whose "version" is a string: that string, unchanged;
// - else an object whose "config" is an object: "3.0.0" when it has the key
//   "recordingCrop", "4.0.0" when it has "crop", "3.0.0" otherwise (a key
//   counts whatever its value, null included);
// - anything else: "3.0.0".
std::string project_version(const Json& document);

// Reads a stored document in either form. The text before the first "." of
// its version (the whole text when there is none) picks the road: "3" the
// flat road (read, then migrated to version "4.0.0"), "4" the current road;
// anything else fails with UnsupportedVersion carrying the version text.
// A document that is no object counts as flat.
// Every reading problem fails with SuperJson carrying the reader's message
// (a document that is no object: "invalid type: ..., expected struct
// Project"). The result is normalised (normalize_loaded_project). Nothing
// partial is returned.
//
// Current form: "version", "id", "name" (strings), "createdAt", "updatedAt"
// (RFC 3339 strings) are required, "lastSavedAt" may be missing or null,
// "config" is read by deserialize_config, "scenes" by deserialize_scene per
// element, "data" must be an object and reads as empty when missing. Other
// keys are kept in order.
//
// Flat form: "id", "name", "createdAt", "updatedAt" are required (checked in
// this order), "lastSavedAt" may be missing or null, "config" is read by
// deserialize_flat_config, "meta" must be an object and reads as empty when
// missing, "scenes" is read by deserialize_flat_scenes. Other keys, "version"
// among them, are kept in order.
Result<Project, core::ProjectError> deserialize_project(Json document);

// Reads a document of the current form exactly as it stands: the
// current-form table above, with no version check and without
// normalize_loaded_project (a value written by serialize_project reads back
// equal to what was written). Errors carry the reader's message, no position.
ReadResult<Project> deserialize_current_project(Json document);

// Run on every freshly read document:
// 1. a cursor size above 0.75 and at most 12 is multiplied by 16 (older
//    documents store a scale; the result is above 12, so a document read
//    again keeps its size, and other sizes stay as they are);
// 2. every layout whose `cutoutCamera` lacks "cutoutCameraPositionX01" gets
//    it appended with the integer 1.
void normalize_loaded_project(Project& project);

// The document: version, id, name, createdAt, updatedAt, lastSavedAt (null
// when absent), config, scenes, data ({} when empty), then the extras. Dates
// are written in UTC with 0, 3, 6 or 9 fraction digits.
Json serialize_project(const Project& project);

}  // namespace kr::project
