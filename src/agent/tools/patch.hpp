#pragma once
// patch_project: changing any value of the project through its JSON view.
//
// The model sends operations in the manner of JSON Patch (RFC 6902),
// "replace", "add" and "remove", each addressing a place in the project's JSON
// view (project_to_value) by a JSON Pointer (RFC 6901). The operations apply
// one after another to one copy of the view, which is then read back into a
// project and checked; only then does the new project take the old one's
// place. The first failure of an operation, of the read-back or of the check
// is the tool's error and leaves the project exactly as it was.
//
// Paths address the stored form: times are source times, the zoom list is
// "zooms", the program's own timeline lists are a scene's "krTracks",
// "krMedia", "krAudioClips", "krMusicClips" and "krChapters".

#include <span>
#include <string>
#include <string_view>

#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"
#include "project/document/project.hpp"

namespace kr::agent {

// Applies `ops` to the JSON view of `project` and, when every operation
// applied and the result reads back as a project whose first scene has a
// clip, replaces `project` with it. Each operation is an object with a text
// `op` and a text `path` and, for "add" and "replace", a `value` (null is a
// value). Besides the read-back of the document, every timeline list of a
// scene that an operation reached into must read entry by entry (and be a
// list), so that no patch leaves an entry behind that a later write of that
// list would drop. {"ok": true}, "Changed cursor/size" for one operation,
// "Changed 3 settings" for any other number; an edit.
//
// Errors, for the first failing operation in list order:
//   each op needs `op`                each op needs `path`
//   /version cannot be changed        (also /createdAt and /id)
//   `config` is not a JSON pointer (it starts with /)
//   nothing at /scenes/9              (the parent of the path)
//   `add` at /config/cursor needs a value
//   bad array index in /scenes/0/zooms/x
//   index 5 is past the end of /scenes/0/zooms
//   /name is not an object or a list
//   nothing at /config/nope           (remove)
//   nothing at /config/nope to replace (use add)
//   unsupported op `move` (use replace, add or remove)
// then "the patched project is not valid: " + the reader's message ("aspect
// ratio must be ...", "input is out of range" for a date outside the
// years 0000-9999), "the project needs a scene with at least one clip",
// and the errors of settle_edit, which runs on the new project before it
// takes the old one's place (a `timeScale` of 1e308 under background music
// is refused there).
ToolAnswer patch_project_json(project::Project& project, std::span<const core::Json> ops);

// What a one-operation summary says of `path`: without every leading
// "/config/" (repeatedly), then without leading "/": "/config/cursor/size"
// gives "cursor/size", "/name" gives "name".
std::string summarize_config_change(std::string_view path);

// patch_project: `ops` (read_patch_ops), then patch_project_json on the
// context's project.
ToolAnswer patch_project_tool(ToolContext& context, const core::Json& input);

}  // namespace kr::agent
