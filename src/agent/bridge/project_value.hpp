#pragma once
// The project as the agent's tools see it: one JSON value, and the way back.
//
// The value is the document part of `project.json` as the package writer
// would store it, built by the very same field tables (project/record.hpp),
// so that a JSON pointer into it ("/config/cursor/size") names the same field
// as the same path under `json` in the file. It differs from the file in
// exactly three points:
//   - it is the bare document, without the envelope and its date annotations;
//   - "lastSavedAt" is the document's stored save time, null when it has
//     none (the file holds the time of that save);
//   - floating-point fields stay floats (1920 is 1920.0), where the file
//     writes whole numbers as integers.
// Dates are UTC RFC 3339 texts ending in "Z"; a number that is not finite is
// null; every key the document kept without knowing it comes back in its
// place.
//
// The way back (the read-back of a patched value) is the reader of the
// current document form, record by record, with the same error texts the
// file reader gives, but never the adjustments made to freshly opened files:
// a cursor size of 10 set through the view stays 10.
//
// Both ways run on the record tables of src/project: a record the view must
// show differently changes there, never in a second field list here.

#include <string>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "project/document/project.hpp"

namespace kr::agent {

// The project's JSON view: "version", "id", "name", "createdAt", "updatedAt",
// "lastSavedAt", "config", "scenes", "data", then the extra top-level keys.
// A fresh value owned by the caller; building it changes nothing and cannot
// fail. Every call builds the whole document.
core::Json project_to_value(const project::Project& project);

// Reads a (patched) JSON view back into a project. The value must be an
// object; "version", "id", "name", "createdAt", "updatedAt", "config" and
// "scenes" are required, "lastSavedAt" may be missing or null, "data" missing
// (empty); other keys are kept in order. The first fault ends the read and
// its message is the error, one line without position, such as
//   missing field `config`
//   invalid type: null, expected struct CaptionsConfig
// For every project p, project_from_value(project_to_value(p)) writes back
// identically to p.
Result<project::Project, std::string> project_from_value(core::Json value);

}  // namespace kr::agent
