#pragma once
// The stored project document (the `json` member of a package's
// `project.json`) in either of its two forms: which format version it is,
// and reading it into the current Project.
//
// The current form (format version 4) reads straight into a Project
// (project/document/project.hpp). The older flat form (format version 3)
// keeps its settings in one flat configuration object; it is read into a
// FlatProject (project/flat/flat_project.hpp) and migrated at once.

#include <optional>
#include <string>

#include "core/project_error.hpp"
#include "core/result.hpp"
#include "project/document/project.hpp"

namespace kr::project {

// The format version text of a stored document (never fails):
// - an object whose "version" is a string: that string, unchanged;
// - else an object whose "config" is an object: "3.0.0" when it has the key
//   "recordingCrop", "4.0.0" when it has "crop", "3.0.0" otherwise (a key
//   counts whatever its value, null included);
// - anything else: "3.0.0".
std::string project_version(const Json& document);

// The first value of a stored document (either form) that no recording
// can give, as words naming the field and its place ("the field
// `sourceEndMs` of scenes.0.slices.0 is 1e+15 ms, longer than any
// recording (...)"): a timeline time (`sourceStartMs`, `sourceEndMs`,
// `outputStartMs`, `durationMs`, ...) beyond 1e10 ms (about 115 days)
// either way, a `timeScale` above 1e4 or a positive `speed` below 1e-4.
// Nothing when it holds none. Whatever writes a document checks it too, so
// that what it saves opens again.
std::optional<std::string> impossible_recording_value(const Json& document);

// Reads a stored document in either form. The text before the first "." of
// its version (the whole text when there is none) picks the road: "3" the
// flat road (deserialize_flat_project, then migrate_flat_project to version
// "4.0.0"), "4" the current road (deserialize_current_project); anything else
// fails with UnsupportedVersion carrying the version text. A document that is
// no object counts as flat.
// Every reading problem fails with SuperJson carrying the reader's message
// (a document that is no object: "invalid type: ..., expected struct
// Project"). A document that reads but holds a value no recording can
// give (impossible_recording_value) fails with SuperJson: those words and
// "; the project was not opened". The result is normalised
// (normalize_loaded_project).
// Nothing partial is returned.
Result<Project, core::ProjectError> deserialize_project(Json document);

}  // namespace kr::project
