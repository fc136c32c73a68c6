#pragma once
// What the sidebar's Narration tab and voice-over take inspector derive from
// the project and the narration job each frame, and the edits they commit.
// The derived values are never written back: a stored voice that no list
// knows, a speed out of range or a language that is no code stay in the
// project until the user picks something else. Headless; GUI thread only.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/narration/narration_commands.hpp"
#include "library/narration/narration_job.hpp"
#include "library/voices/enhance.hpp"
#include "project/config/audio.hpp"
#include "engine/audio_lanes.hpp"
#include "project/document/items.hpp"
#include "speech/cloud_voices.hpp"

namespace kr::app {

struct EditorState;

// The voice read with when none is stored or the stored one is gone.
inline constexpr std::string_view kDefaultNarrationVoice = "am_fenrir";

// The stored narration voice when a list knows it: an on-device voice, an
// own voice ("my_voice" or "my_voice:<key>") that exists, or a cloud voice
// of `catalogue`; otherwise "am_fenrir".
std::string narration_voice_id(const project::AudioConfig& audio,
                               const speech::CloudVoiceCatalogue& catalogue = speech::process_cloud_voices());

// True when `catalogue` knows `voice` as a cloud voice.
bool is_cloud_voice(std::string_view voice,
                    const speech::CloudVoiceCatalogue& catalogue = speech::process_cloud_voices());

// A slider value as the project stores it: rounded to steps of 0.05.
double stored_narration_speed(double value);

// The English name of `code` in the language table, the code itself when
// the table lacks it, "English" for none.
std::string narration_language_name(const std::optional<std::string>& code);

// What picking a language in the menu stores: the language (none for
// English) and, when the current voice does not suit it, the voice to switch
// to (the first voice offered for the language, else the first voice of the
// built-in catalogue).
struct LanguagePick {
  std::optional<std::string> language;
  std::optional<std::string> voice;
};
LanguagePick narration_language_pick(std::string_view current_voice, std::string_view picked_code,
                                     const speech::CloudVoiceCatalogue& catalogue = speech::process_cloud_voices());

// Applies `narration_language_pick` in one undo step.
void pick_narration_language(EditorState& editor, std::string_view picked_code,
                             const speech::CloudVoiceCatalogue& catalogue = speech::process_cloud_voices());

// Stores `voice` as the narration voice in one undo step.
void pick_narration_voice(EditorState& editor, std::string voice);

// What a voice picker remembers of the last engine click: the voice current
// then and whether the click chose the cloud engine.
struct VoiceEngineChoice {
  std::string voice;
  bool cloud = false;
};

// Whether the picker shows the cloud engine: the remembered click while the
// current voice is still the one it was made with, else whether `current`
// is a cloud voice.
bool picker_shows_cloud(const VoiceEngineChoice* remembered, std::string_view current,
                        const speech::CloudVoiceCatalogue& catalogue = speech::process_cloud_voices());

// The voice an engine click switches to: the first cloud voice offered for
// `language` (else the built-in catalogue's first), or "am_fenrir".
std::string engine_switch_voice(bool cloud, const std::optional<std::string>& language,
                                const speech::CloudVoiceCatalogue& catalogue = speech::process_cloud_voices());

// The hint under the language menu for the derived `code`.
std::string narration_language_hint(const std::optional<std::string>& code,
                                    const speech::CloudVoiceCatalogue& catalogue = speech::process_cloud_voices());

// The hint under the voice picker: what the engine of `voice` costs and
// where it reads; for a voice on this computer with a language set, a second
// line saying it reads English.
std::vector<std::string> narration_engine_hints(std::string_view voice, const std::optional<std::string>& code,
                                                const speech::CloudVoiceCatalogue& catalogue =
                                                    speech::process_cloud_voices());

// The job's model files are coming in: a model download, or a job whose
// progress is still short of a known total.
bool narration_job_downloading(const library::NarrationJob& job);

// The status line of the running job, none while no job runs: while model
// files come in, "Downloading the voice model… 36% of 335 MB" (the total
// left out under half a megabyte).
std::optional<std::string> narration_status_text(const library::NarrationJob& job);

// The fill of the status row's bar, none when it shows no bar.
std::optional<float> narration_status_bar(const library::NarrationJob& job);

// Where the Narration tab shows the status row.
enum class StatusRowPlace { Nowhere, VoiceModel, Preview, ReadButton, Takes };
StatusRowPlace narration_status_place(const library::NarrationJob& job,
                                      const std::optional<std::string>& selected_voice_over);

// Whether the take inspector of `take_id` shows the status row: the job
// reads that take again and is not fetching model files toward a known
// total.
bool take_status_row_shown(const library::NarrationJob& job, std::string_view take_id);

// The voice-overs read from a script, in scene order.
std::vector<library::TakeToReread> narration_takes(const std::vector<project::VoiceOver>& voice_overs);

// The hint over the takes of `voice`.
std::string narration_takes_hint(const std::vector<library::TakeToReread>& takes, std::string_view voice,
                                 const speech::CloudVoiceCatalogue& catalogue = speech::process_cloud_voices());

// The placement of the selected voice-over in the first scene; a selection
// that names no placement (the take deleted, its anchor cut away) is
// cleared, giving none.
std::optional<engine::VoiceOverPlacement> selected_take_placement(EditorState& editor);

// The first scene's voice-over `id`, or null.
project::VoiceOver* find_take(EditorState& editor, std::string_view id);

// The script stored with a take read from a script; empty for others.
std::string take_script(const project::VoiceOver& take);

// The take inspector's script buffer follows the selected take: another
// take resets it to that take's stored script.
void sync_take_script(EditorState& editor, const project::VoiceOver& take);

// The running enhancement's status text for `voice` (none: Clean up), with
// "n of total" when the job reports more than one part.
std::string enhance_status_text(const std::optional<std::string>& voice,
                                const std::optional<library::EnhanceProgress>& progress,
                                const speech::CloudVoiceCatalogue& catalogue = speech::process_cloud_voices());

// The notice for a finished reading job's `takes`, of which `applied` found
// their place in the project: "Added the narration" for new takes, "Read the
// take again" or "Read N narration takes again" for takes read again, and
// "The take was deleted while it was being read" when every take read again
// had been deleted meanwhile.
std::string narration_result_notice(const std::vector<library::NarrationTake>& takes, std::size_t applied);

// Drains the narration job once: applies finished takes in one undo step,
// selects the last take added or read again and says what happened in the
// notice line. The editor frame calls it every frame.
void poll_narration(EditorState& editor);

}  // namespace kr::app
