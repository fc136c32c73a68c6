#pragma once
// A safe file or folder name made from a name the user typed. A pure
// function; it never touches the file system.

#include <string>
#include <string_view>

namespace kr::project {

// A name typed by the user made fit for a file or folder name: every
// ? / \ * " ' ` < > | : removed, then Unicode White_Space trimmed from both
// ends, then cut to its first 100 characters (code points), then trimmed
// again at the end, so sanitizing a result again changes nothing. The result
// may be empty.
// Ill-formed UTF-8 in `text` is first replaced by U+FFFD.
std::string sanitize_file_name(std::string_view text);

}  // namespace kr::project
