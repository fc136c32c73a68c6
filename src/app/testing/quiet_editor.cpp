#include "app/testing/quiet_editor.hpp"

#include <utility>

#include "audio/microphone.hpp"
#include "platform/fake/audio_output.hpp"
#include "app/editor/editor_open.hpp"

namespace kr::app::testing {

EditorStatePtr open_quiet_editor(session::EditSession session) {
  static const platform::fake::FakeAudioOutputService speaker;
  static audio::CaptureDeviceMemory microphones;
  return open_editor(std::move(session), EditorOpenServices{speaker, microphones, std::nullopt, {}});
}

}  // namespace kr::app::testing
