#pragma once
// What the Narration tab's My voice section and its recorder form show and
// do, apart from drawing: the selected own voice, the rename, the making
// job's progress line, the recorder's level history, bars and take flags,
// its status line, the recordings it lists with their total, the sentence of
// missing steps, and the section's part of an editor frame (the job polls
// and closing an idle meter). GUI thread; the state is
// `EditorState::my_voice` and `EditorState::studio_voice_job`.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/editor_state.hpp"
#include "library/voices/my_voice.hpp"
#include "library/voices/studio_voice.hpp"
#include "platform/audio_devices.hpp"

namespace kr::app {

using SteadyTime = std::chrono::steady_clock::time_point;

// ---------------------------------------------------------------------------
// The section

// The own voice shown as selected for the voice id `selected`: the voice
// with that id; for exactly "my_voice" that one or else the first voice;
// none otherwise (also with no voices).
std::optional<std::size_t> selected_own_voice(const std::vector<library::MyVoice>& voices, std::string_view selected);

// While a make job runs whose stage is not the finished mark (2), the
// section's list and voice actions wait.
inline constexpr std::uint8_t kMakingDoneStage = 2;
bool my_voice_busy(const MyVoiceState& form);

// The making job's progress line: the bar's fraction (not clamped) and the
// text "Making your voice… N% · <stage>". None while no job runs.
struct MakingProgress {
  double fraction = 0;
  std::string text;
};
std::optional<MakingProgress> making_progress(const library::MyVoiceJob& job);

// Renames the own voice `id` to `typed` (trimmed, at most 40 characters,
// "My voice" when blank): its record is saved, and when the studio voice was
// made from it the studio record, the catalogue entry and the name at the
// provider follow. A voice that cannot be read keeps its name and sets the
// making error "Could not rename your voice."; a failed save sets it to the
// save's message; a success clears it. A background rename that cannot start
// puts its reason into the studio job's error.
void rename_own_voice(MyVoiceState& form, library::StudioVoiceJob& studio, std::string_view id,
                      std::string_view typed,
                      const library::VoiceBackend& backend = library::process_voice_backend());

// The meter of a recorder not drawn for longer than this closes.
inline constexpr std::chrono::milliseconds kRecorderIdleClose{500};

// The section's part of an editor frame (the editor frame calls it each
// frame): the form's poll (a 60 s take ends, the make
// job drains), the studio job's result, and the recorder's meter closed
// once the form was not drawn for more than 500 ms. Gives the make job's
// result when it came in this call.
std::optional<Result<std::string>> poll_my_voice(EditorState& editor, SteadyTime now);

// ---------------------------------------------------------------------------
// The recorder

inline constexpr std::size_t kLevelHistoryLength = 48;
inline constexpr std::size_t kLevelBarCount = 14;
inline constexpr std::chrono::milliseconds kLevelSampleEvery{50};

// Appends `shown` (0..1) to `history` and sets `sampled_at` to `now` unless
// a value went in less than 50 ms before `now`; beyond `limit` values the
// oldest go. Every level meter's history (this recorder's, the voice-over
// recorder window's) fills this way.
void push_level_sample(std::vector<float>& history, std::optional<SteadyTime>& sampled_at, float shown,
                       SteadyTime now, std::size_t limit);

// `push_level_sample` into the form's history of at most 48 values.
void sample_recorder_level(MyVoiceState& form, float shown, SteadyTime now);

// What the 14 bars show, oldest first: the newest history values at the
// right, 0 where the history holds fewer.
std::array<float, kLevelBarCount> level_bar_values(const std::vector<float>& history);

// What the running take says about itself: silent once it has run for more
// than 2 s with fewer than 4 voiced windows; too loud for 1.5 s after each
// clip.
struct TakeFlags {
  bool silent = false;
  bool too_loud = false;
};
TakeFlags take_flags(SteadyTime started_at, std::uint32_t voiced_windows, std::optional<SteadyTime> last_clip_at,
                     SteadyTime now);
// The same, reading the take's counters under its lock.
TakeFlags take_flags(const audio::MicrophoneTake& take, SteadyTime now);

// The microphone name the recorder shows: the chosen one's, else the system
// default's label among the editor's microphones (listed once from `devices`
// when missing).
std::string recorder_microphone_name(EditorState& editor,
                                     const platform::AudioDeviceService& devices = platform::system_audio_devices());

// The line under the level row and whether it is an error.
struct RecorderLine {
  std::string text;
  bool error = false;
};
RecorderLine recorder_status_line(const TakeFlags& flags, bool recording, std::string_view microphone_name);

// Starts a sample take on `chosen` (none: the system default): the meter is
// closed first and the recorder's message cleared; a microphone that does not
// open gives "Could not start the microphone: <reason>".
void start_sample_take(MyVoiceState& form, const std::optional<audio::MicrophoneInfo>& chosen,
                       std::string microphone_name,
                       const recording::AudioServices& services = recording::AudioServices::system());

// One row of "Choose recordings".
struct RecordingEntry {
  std::filesystem::path path;
  std::string label;
  double duration_ms = 0;
  bool can_throw_away = false;  // a take recorded in the form
};

// The length of a voice-over file as decoded by the player, if it is.
using DecodedLength = std::function<std::optional<double>(std::string_view file_name)>;
// Where a voice-over file lies in the package (none for a name that is no
// plain file name).
using VoiceOverPath = std::function<std::optional<std::filesystem::path>(std::string_view file_name)>;

// The form's samples ("Recording N" for its own takes, " · silent" or
// " · too loud" after a judged one), then the recorded voice-overs of
// `voice_overs` ("Voice-over <title>"), leaving out read narration and
// files already listed.
std::vector<RecordingEntry> recording_entries(const std::vector<VoiceSample>& samples,
                                              const std::vector<project::VoiceOver>& voice_overs,
                                              const VoiceOverPath& path_of, const DecodedLength& decoded);
// The same for the editor's first scene and player.
std::vector<RecordingEntry> recording_entries(EditorState& editor);

// Drops every sample with `path` from the form, and from the chosen list.
void throw_away_recording(MyVoiceState& form, const std::filesystem::path& path);

// The summed length of the chosen entries, each path once.
double chosen_total_ms(const std::vector<RecordingEntry>& entries, const std::vector<std::filesystem::path>& chosen);

// The hint under the total's bar.
std::string chosen_total_hint(double total_ms);

// "Stop the recording, and record N more seconds (step 1), and tick … to make
// your voice.": what is still missing before a voice can be made; none when
// nothing is.
std::optional<std::string> missing_steps_text(bool recording, double total_ms, bool consent);

}  // namespace kr::app
