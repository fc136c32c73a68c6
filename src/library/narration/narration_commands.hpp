#pragma once
// The work behind the narration panel's commands, for the buttons that the
// sidebar's narration and voice-over clip panels draw: the labels, hover
// texts and enabled rules of the controls, the reading requests they start,
// the reading speed, the language menu's choice, and the job that downloads
// the local voice model. No drawing here; everything but the download job
// runs on the GUI thread and returns at once.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/jobs.hpp"
#include "engine/timeline.hpp"
#include "speech/model_store.hpp"
#include "library/narration/narration_job.hpp"
#include "library/narration/narration_read.hpp"

namespace kr::library {

inline constexpr std::string_view kReadScriptHover = "Read the script into a voice-over take starting at the playhead";
inline constexpr std::string_view kReadAllHover =
    "Read every narration take again with this voice and speed, in the same places";
inline constexpr std::string_view kReadAgainHover = "Replace this take with the new script, in the same place";
inline constexpr std::string_view kReadAgainDisabledHover = "Change the script to read it again";
inline constexpr std::string_view kRemoveVoiceModelLabel = "Remove download";
inline constexpr std::string_view kRemoveVoiceModelHover =
    "Free the space; it is downloaded again when you next narrate";

// The reading speed of the panel: `stored` (the project's narration speed)
// limited to 0.7 .. 1.3, or 1.0 when there is none or it is not finite.
double narration_speed(std::optional<double> stored);

// "Add at " and the playhead (output ms, negative counts as 0) as m:ss.ss,
// rounded to hundredths of a second first: 65,250 ms is "Add at 1:05.25",
// 59,999 ms "Add at 1:00.00".
std::string read_script_label(double playhead_ms);

// No job runs and the script holds more than white space.
bool read_script_enabled(const NarrationJob& job, std::string_view script);

// The request of "Add at": the script trimmed of Unicode white space, read
// from the source time shown at the playhead (0 without segments).
NarrationRequest read_script_request(double playhead_ms, const engine::SegmentList& segments,
                                     std::string_view script, std::string voice,
                                     std::optional<std::string> language, double speed);

// Starts the reading of `read_script_request` in the slot.
void read_script_at_playhead(NarrationJob& job, const std::filesystem::path& package_folder, double playhead_ms,
                             const engine::SegmentList& segments, std::string_view script, std::string voice,
                             std::optional<std::string> language, double speed, NarrationServices services = {});

// "Read all with " and the voice's display name.
std::string read_all_label(std::string_view voice_label);

// A voice-over read from a script, as the narration panel lists it.
struct TakeToReread {
  std::string id;
  std::string voice;  // what it was read with; a new reading ignores it
  std::string text;
  double start_ms = 0.0;
};

// One request per take, in list order: its text as stored, the panel's
// voice, language and speed, replacing the take in its place.
std::vector<NarrationRequest> read_all_requests(std::vector<TakeToReread> takes, const std::string& voice,
                                                const std::optional<std::string>& language, double speed);

// Starts one reading job of all `takes` (nothing for an empty list).
void read_all_takes(NarrationJob& job, const std::filesystem::path& package_folder, std::vector<TakeToReread> takes,
                    const std::string& voice, const std::optional<std::string>& language, double speed,
                    NarrationServices services = {});

// No job runs, the edited script holds more than white space, and it differs
// from the take's script once both are trimmed.
bool read_again_enabled(const NarrationJob& job, std::string_view edited, std::string_view original);

// The hover text of "Read again" for its enabled state.
std::string_view read_again_hover(bool enabled);

// What "Read again" leaves for the voice-over clip panel in the same frame.
struct PendingRead {
  std::string voice;
  std::string script;  // as typed
};

// The request of a pending read of the take `take_id` that starts at
// `take_start_ms`: the script as typed, the project's narration language
// (none for English) and speed (`narration_speed`).
NarrationRequest read_again_request(PendingRead pending, std::string take_id, double take_start_ms,
                                    std::optional<std::string> project_language,
                                    std::optional<double> project_speed);

// One entry of the narration language menu.
struct LanguageMenuEntry {
  std::string_view code;
  std::string_view name;  // in English
  bool ticked = false;
};

// The 14 narration languages in menu order (en, es, fr, de, it, pt, nl, pl,
// tr, ar, hi, ja, ko, zh), the one of `current` ticked (none: English).
std::vector<LanguageMenuEntry> narration_language_entries(std::optional<std::string_view> current);

// The code the language menu reports for a click on `clicked`: none when it
// is the ticked one (`current`, none meaning English).
std::optional<std::string> language_menu_choice(std::optional<std::string_view> current, std::string_view clicked);

// The language as the project stores it: none for "en".
std::optional<std::string> stored_narration_language(std::string_view code);

// The download job's body: `download_kokoro_files` with `cancel`, every
// progress report sent as `Progress`; then `Done`, or `Failed` with the
// error's text (with its causes). Failed sends are ignored.
void voice_model_download_job(core::Sender<NarrationMessage> sender, core::CancelFlag cancel,
                              speech::ModelStoreSettings settings = {});

// "Download voice model": starts `voice_model_download_job` in the slot with
// activity model download, unless a job runs.
void start_voice_model_download(NarrationJob& job, speech::ModelStoreSettings settings = {});

// "Remove download": removes the local voice model. None on success, else
// the text to show.
std::optional<std::string> remove_voice_model();

}  // namespace kr::library
