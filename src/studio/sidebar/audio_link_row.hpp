#pragma once
// The Link tab's input row of the music panel: an "Import" button and the
// field for the address of an audio file.

#include <string>
#include <string_view>

namespace kr::studio {

// The placeholder of the address field.
inline constexpr std::string_view kAudioLinkHint = "https://\xE2\x80\xA6/track.mp3";

// Draws, in a strip 38 points high across the available width, a
// `ui::secondary_button` "Import" (disabled, and never clicked, while
// `enabled` is false) and beside it a `ui::text_field` over `link_text`
// with `kAudioLinkHint`. The field stays editable while disabled; the text
// is edited in place and neither trimmed, checked nor cleared. True when the
// user asked to import in this frame: the button was clicked, or Enter left
// the field while `enabled` (Enter while disabled does nothing and keeps the
// text). The panel passes enabled = false while a track download or a link
// import runs. Keeps no state; the field's identity is the address of
// `link_text`.
bool audio_link_row(bool enabled, std::string& link_text);

}  // namespace kr::studio
