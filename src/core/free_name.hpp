#pragma once
// Free names in a folder: "name.ext", then "name 2.ext", "name 3.ext", ...
// A new file (a take, an imported file, a download) is created under the
// first free one exclusively, so two writers can never end up in one file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/posix_file.hpp"
#include "core/project_error.hpp"
#include "core/result.hpp"

namespace kr::core {

// The n-th name of the sequence: `stem + extension` for n = 1, else
// `stem + " " + n + extension` ("Take.wav", "Take 2.wav", ...). `extension`
// includes its "." (or is empty).
std::string numbered_name(std::string_view stem, std::uint64_t n, std::string_view extension);

// A file just created under a free name, open for writing.
struct ClaimedFile {
  std::filesystem::path path;
  FileDescriptor file;
};

// Creates the first file of the sequence that does not exist in `folder`
// (which must exist), with O_CREAT | O_EXCL, so a name taken in the meantime
// by anyone else is skipped, never overwritten; names held by folders or
// links count as taken. The file is empty, open write-only, with mode 0644
// before the umask. Errors: Io with the candidate path for any failure other
// than the name being taken (a missing folder, no permission, a full disk).
Result<ClaimedFile, ProjectError> claim_free_file(const std::filesystem::path& folder, std::string_view stem,
                                                  std::string_view extension);

}  // namespace kr::core
