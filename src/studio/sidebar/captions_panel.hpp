#pragma once
// The sidebar's Captions tab: the local transcription that makes the
// transcript (started, followed and cancelled here), the captions style, and
// the caption export.

#include "platform/dialogs.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// One frame of the tab. Without a microphone session or voice-overs it shows
// only a hint; with narration takes alone a hint and, when there are
// captions, the style section; otherwise the transcript section (the model
// and language, Generate or the running job's progress with Cancel, the last
// result) and, when there are captions, the style section with the export.
// Style choices and switches are one undo step each, the size slider a live
// gesture of one step; the transcription and the export take none. The
// export asks `dialogs` for the file. Keeps no state of its own.
void captions_panel(app::EditorState& editor, platform::Dialogs& dialogs = platform::system_dialogs());

}  // namespace kr::studio
