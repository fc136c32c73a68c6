#pragma once
// The row under the photo browser that credits the photographer of the
// background photo: "Photo by <author> on Unsplash", the author and
// "Unsplash" as links to their pages with the referral query.

#include "core/json/json.hpp"
#include "platform/shell_open.hpp"

namespace kr::studio {

// Draws one row at the cursor with 4 points between its parts, from
// `library::photo_credit(value)` (`value` is the background's `unsplash`
// member, as `photo_to_json` writes it, so the row and the copied credit line
// agree): "Photo by", then the author as a link to the photographer's page
// when both are given, as plain text without a page, or "an Unsplash
// photographer" without a link when no author is named (whatever page there
// is); then "on" and "Unsplash" as a link to the photo's page, or to the
// Unsplash home page without one. Links open through `ui::link_label`, so
// only http(s) addresses reach `opener`; anything else shows as plain text.
// Keeps no state. The browser draws it only while the background has a photo.
void photo_credit_row(const core::Json& value, platform::ShellOpener& opener = platform::system_shell_opener());

}  // namespace kr::studio
