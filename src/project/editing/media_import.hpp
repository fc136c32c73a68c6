#pragma once
// Bringing an image, video or audio file into a package's `media` folder, so
// that overlay clips can show it.

#include <filesystem>
#include <optional>

#include "core/result.hpp"
#include "project/timeline/media.hpp"

namespace kr::project {

// Copies `source` into `package_dir`/media as "<hash>-<file name>", where the
// hash is the first 8 lowercase hex digits of the file's SHA-256 digest (the
// name "media" stands in for a file name that is missing or not UTF-8), and
// returns a new media item: id "m_<hash>", path "media/<hash>-<file name>",
// the kind from the file's extension, the given duration and audio flag,
// `alpha` false and origin "import". The caller probes the file beforehand
// and adds the item to the scene's media list.
//
// The file is read once, in chunks, hashed while it is copied into a
// temporary file in the media folder, and renamed into place only when
// complete, so an interrupted import never leaves a partial file under a
// name a later import would reuse. When a file of the target name is already
// there (the same content imported under the same name), it is kept and the
// copy dropped. Blocks for the whole file.
//
// Errors (complete sentences): "not an image, video or audio file: <path>"
// for a file of another kind; "the project folder no longer exists" when
// `package_dir` is gone (the media folder is made inside an existing package
// only: project/package_folder.hpp); otherwise the failure to read the
// source, to make the media folder, or to write or rename the copy, with its
// path and the system's reason. A media folder made before a failure stays.
Result<MediaItem> import_media_file(const std::filesystem::path& package_dir,
                                    const std::filesystem::path& source,
                                    std::optional<double> duration_ms, bool has_audio);

}  // namespace kr::project
