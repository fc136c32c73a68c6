#pragma once
// The project document: the `json` member of a package's `project.json`. It
// holds the whole edit of one project: identity and dates, the editing
// configuration and the scenes.
//
// This is the current form (format version 4). A stored document of either
// form, the older flat one included, is read by `deserialize_project`
// (project/package/project_document.hpp), so the rest of the program only
// ever sees Project.

#include <optional>
#include <string>
#include <vector>

#include "core/instant.hpp"
#include "project/config/config.hpp"
#include "project/document/scene.hpp"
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

// Reads a document of the current form: an object (anything else fails
// expecting "struct Project"). "version", "id", "name" (strings),
// "createdAt", "updatedAt" (RFC 3339 strings) are required, "lastSavedAt" may
// be missing or null, "config" is read by deserialize_config, "scenes" by
// deserialize_scene per element, "data" must be an object and reads as empty
// when missing. Other keys are kept in order. No version check and no
// normalize_loaded_project, so a value written by serialize_project reads
// back equal to what was written. Errors carry the reader's message, no
// position.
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

// True when `a` and `b` would be written alike: `serialize_project` of both
// compared with `core::json_identical` (number kinds and key order count).
// The project has no `==`; this is its equality.
bool projects_identical(const Project& a, const Project& b);

}  // namespace kr::project
