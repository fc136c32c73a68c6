#pragma once
// The editor's opening for tests that are not about sound: `open_editor`
// with a speaker that has no device (so no sound server is reached and the
// editor stays silent), a microphone memory of its own rather than the
// process's, and no share setting file.

#include "session/edit_session.hpp"
#include "app/editor/editor_state_ptr.hpp"

namespace kr::app::testing {

EditorStatePtr open_quiet_editor(session::EditSession session);

}  // namespace kr::app::testing
