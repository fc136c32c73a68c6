#pragma once
// Opening a loaded package into the editor.

#include <filesystem>
#include <optional>
#include <string_view>

#include "audio/audio_player.hpp"
#include "audio/microphone.hpp"
#include "engine/timeline.hpp"
#include "platform/audio_output.hpp"
#include "project/document/project.hpp"
#include "session/edit_session.hpp"
#include "app/editor/editor_state_ptr.hpp"
#include "app/editor/export_panel_state.hpp"

namespace kr::app {

struct EditorState;

// The project's `data` entry that holds where the playhead was at the last
// save, in source milliseconds (a number, or null).
inline constexpr std::string_view kPlaybackPositionKey = "last-playback-position-source-time-ms";

// What opening reaches beyond the package; `system()` is the program's own.
struct EditorOpenServices {
  // The speaker the editor plays through.
  const platform::AudioOutputService& speaker;
  // Where the microphone chosen last in this process is remembered.
  audio::CaptureDeviceMemory& microphone_memory;
  // The "Make a share link too" setting file (none: off).
  std::optional<std::filesystem::path> share_setting_file;
  // Decodes the project's sound files; empty: `media::decode_audio`.
  audio::AudioDecodeFunction decode;

  static EditorOpenServices system();
};

// Makes the editor's state for the opened package `session` (taken over), on
// the GUI thread. Never fails: what does not work is logged or left empty and
// the editor opens regardless. In order:
//  - re-packs the audio lanes (`normalize_lanes`); the project is not marked
//    as edited for it;
//  - sets the preview size from the output size (`set_preview_size`);
//  - makes the compositor on the session's GPU (a failure, or a session
//    without a GPU, is kept in `compositor_error`; a failure is logged);
//  - opens the speaker stream on the speaker's default device (without one:
//    the warning "audio output unavailable: <error>", and the editor stays
//    silent) and starts decoding the project's sound (`audio_decode_clips`);
//  - puts the playhead where the last save left it (`restored_playhead_ms`);
//  - takes the remembered microphone as the voice-over microphone;
//  - makes the export panel's state (`open_export_panel_state`);
//  - applies the start-up variables: KR_START_SECTION names the sidebar
//    section by its exact key (anything else, or unset: the agent's);
//    KR_MY_VOICE_FORM, with any value, opens the own-voice form;
//    KR_START_CROP, with any value, opens the crop dialog on the project's
//    crop (`clamp_unit_rect`).
// Everything else starts as `EditorState`'s constructor leaves it.
EditorStatePtr open_editor(session::EditSession session,
                           const EditorOpenServices& services = EditorOpenServices::system());

// The recording's input events of a package opened before they were read
// (`session::InputEventsRead::Later`): once they are (at once with `wait`,
// for a command that works from them, such as the automatic zooms), the
// session takes them (`session_apply_input_events`) and the preview is drawn
// anew (`rendered_preview_time` cleared), so that nothing shown or made
// without them stays. True when they were taken now; cheap when nothing
// waits. GUI thread only.
bool editor_take_input_events(EditorState& editor, bool wait = false);

// The playhead for a stored position: when `project.data` holds
// kPlaybackPositionKey as a number t (integer or float), the output time of
// the first segment whose source range holds t (`engine::timeline_output_time`);
// 0 when the key is missing, holds anything else, or t lies in no segment (cut
// away, past the recording, no segments).
double restored_playhead_ms(const project::Project& project, const engine::SegmentList& segments);

}  // namespace kr::app
