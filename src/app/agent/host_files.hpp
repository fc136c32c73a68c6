#pragma once
// Files of this computer as the agent's host brings them into the open
// package.
//
// Paths come from the model (the user's words): "~" at the start stands for
// the home folder, and only regular files are taken (a named pipe would block
// the request for good, a device would never end).

#include <filesystem>
#include <string>
#include <string_view>

#include "agent/text_result.hpp"

namespace kr::app {

// `text` trimmed of Unicode white space at both ends; when its first
// component is exactly "~" ("~/x.png", "~\x.png" or "~" alone) and HOME is
// set and not empty, HOME joined with the rest. A tilde anywhere else, or
// followed by more letters ("~user/x.png"), stays as it is, and so does
// everything without HOME.
std::filesystem::path expand_user_path(std::string_view text);

// The regular file (links followed) at `path`, already expanded. Errors: "no
// file at " + the path when nothing is there, it is a folder or its
// attributes cannot be read; "not a file" for another kind of entry (a named
// pipe, a device, a socket) or a path without a last component.
agent::TextResult<void> check_local_file(const std::filesystem::path& path);

// Copies the local file `source` (already expanded and checked) into the
// package's `assets` folder and returns its name there: the source's last
// component (lossily UTF-8), or, when another file already holds that name,
// the first "<stem> <n>.<ext>" that holds the same bytes or is free
// (project::place_incoming_file): a file of the same bytes is kept and
// nothing is copied, and nothing is ever replaced. Files over
// library::kMusicFileLimit (150 MB) are refused. The package folder must be
// there; only `assets` is made. Errors: "the project folder no longer
// exists"; the folder's text when `assets` cannot be made; "that file is too
// large (over 150 MB)"; "could not copy it into the project: " + the cause.
agent::TextResult<std::string> import_file_into_assets(const std::filesystem::path& package_dir,
                                                       const std::filesystem::path& source);

}  // namespace kr::app
