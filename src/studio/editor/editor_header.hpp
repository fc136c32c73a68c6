#pragma once
// The header's rename state. GUI thread only.

#include <optional>
#include <string>

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// The rename field's text while the user renames the open project; none
// while the header shows the name. Kept in the toolkit's per-id memory under
// the package's folder, so it ends with the editor's toolkit context and a
// project opened later starts showing its name.
std::optional<std::string>& header_rename_text(const app::EditorState& editor);

}  // namespace kr::studio
