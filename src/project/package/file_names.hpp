#pragma once
// Two text rules on file names: the kind of media a file holds, judged by its
// extension, and a safe file or folder name made from a name the user typed.
// Pure functions; they never touch the file system.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "project/timeline/media.hpp"

namespace kr::project {

// The kind of a media file by the extension of the path's file name (the text
// after its last ".", ASCII letters compared without case):
//   image: png jpg jpeg gif bmp webp tif tiff
//   video: mp4 mov m4v mkv webm
//   audio: mp3 wav m4a aac flac ogg
// None for any other extension, and for a path without one: no file name
// (".." or a root), no ".", a "." only at the start (".mp4"), a name ending
// in ".", or an extension that is not valid UTF-8.
std::optional<MediaKind> media_kind_of_path(const std::filesystem::path& path);

// A name typed by the user made fit for a file or folder name: every
// ? / \ * " ' ` < > | : removed, then Unicode White_Space trimmed from both
// ends, then cut to its first 100 characters (code points), then trimmed
// again at the end, so sanitizing a result again changes nothing. The result
// may be empty.
// Ill-formed UTF-8 in `text` is first replaced by U+FFFD.
std::string sanitize_file_name(std::string_view text);

}  // namespace kr::project
