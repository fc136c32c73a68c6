#pragma once
// The studio voice: the cloud provider's clone of one own voice, which reads
// narration online as the cloud voice "el_my_voice". At most one exists.
//
// This computer keeps its record in `my-voice-studio.json` of
// `my-voice-local` ({"from": the own voice id, "name": the provider's name of
// it}, compact) while a studio voice is known, and the cloud voice
// catalogue's cloned entry carries its name. The backend function "my-voice"
// makes, deletes, renames and reports it; every request is an object with
// `action` first and this computer's identifier as `device` last, and names
// no voice: the device alone tells whose studio voice is meant.
//
// Requests block their thread; the jobs below run them on threads of their
// own. The record file has no lock: whoever writes or removes it last wins.
// No log line holds the device id, audio or a voice's name.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/jobs.hpp"
#include "core/json/json.hpp"
#include "core/result.hpp"
#include "library/voices/voice_backend.hpp"

namespace kr::library {

// Whether the backend offers studio voices, as its last status reply said;
// false until one came. The status job writes it, the my-voice panel reads
// it every frame.
class StudioVoiceStatus {
 public:
  bool enabled() const;
  void set_enabled(bool enabled);

 private:
  mutable std::mutex mutex_;
  bool enabled_ = false;
};

StudioVoiceStatus& process_studio_voice_status();

// At most this many samples (90 s at 24000 Hz) of the own voice are sent to
// make a studio voice.
inline constexpr std::size_t kStudioVoiceSampleLimit = 2'160'000;

// `my-voice-studio.json` in `my-voice-local`; none without a data folder.
std::optional<std::filesystem::path> studio_voice_file();

// Writes the record (atomically; `my-voice-local` must exist). Errors are
// dropped: the record is a convenience, the backend knows the voice.
void save_studio_voice(std::string_view from, std::string_view name);

// The record's `from` (an empty text counts), or none when there is no
// record or it does not read.
std::optional<std::string> load_studio_voice();

// The record's `name`, or none.
std::optional<std::string> load_studio_voice_name();

// Forgets the studio voice on this computer: removes the record, clears the
// cloned catalogue entry and removes the cached "el_my_voice" previews.
void forget_studio_voice(const VoiceBackend& backend = process_voice_backend());

// Posts `request` to "my-voice" with `device` added last, waiting at most
// `time_limit_s` seconds. Without a computer identifier nothing is sent:
// "ElevenLabs needs this computer's id, which could not be read". Other
// errors are the backend client's message.
Result<core::Json> call_my_voice_function(core::Json request, std::uint64_t time_limit_s,
                                          const VoiceBackend& backend = process_voice_backend());

// Makes the studio voice from the own voice `id`: the first 90 s of its
// `recordings.wav` (else of its `reference.wav`) go to the backend as a
// Base64 WAV; on success the record, the catalogue entry and the previews
// follow the reply (its `voice.name`, else the own voice's name). A studio
// voice made from another own voice replaces the earlier one. A failure
// changes nothing here. Errors: "That voice is no longer on this computer.",
// "Could not read your voice: <decoder's text>", the request's errors.
Result<void> make_studio_voice(std::string_view id, const VoiceBackend& backend = process_voice_backend());

// Deletes the studio voice at the backend, then forgets it here; a failure
// keeps everything here.
Result<void> delete_studio_voice(const VoiceBackend& backend = process_voice_backend());

// Sends the "rename" request with `name` (30 s).
Result<void> send_studio_voice_rename(std::string_view name, const VoiceBackend& backend = process_voice_backend());

// After the own voice `id` was renamed to `name`: when the studio voice was
// made from it, keeps the new name in the record and the catalogue at once
// and renames it at the backend in the background (a failure is only
// logged); returns whether it did. Sends nothing for another voice. Error:
// the names were kept here but the background rename could not start.
Result<bool> rename_studio_voice(std::string_view id, std::string_view name,
                         const VoiceBackend& backend = process_voice_backend());

// Deletes the studio voice in the background (after its own voice was
// deleted); a failure is only logged.
void start_studio_voice_cleanup(const VoiceBackend& backend = process_voice_backend());

// Sets the cloned catalogue entry to the record's name, when the record has
// one, so pickers show the studio voice before the backend answers.
void seed_studio_voice_entry(const VoiceBackend& backend = process_voice_backend());

// The status check: asks the backend (15 s) and sets `status` from the
// reply's `enabled`; a reply whose `voice` is an object with a text `name`
// renames the catalogue entry (the record stays), any other successful reply
// forgets the studio voice. A failed request changes nothing (logged at info
// level).
void check_studio_voice_status(StudioVoiceStatus& status, const VoiceBackend& backend = process_voice_backend());

// Start-up, once per process whatever the number of calls: seeds the entry,
// then runs the status check in the background.
void start_studio_voice_status();

// The make or remove job of the my-voice panel: one at a time, its result
// (success or the message to show) polled each frame.
struct StudioVoiceJob {
  std::optional<core::Receiver<Result<void>>> running;
  std::optional<std::string> last_error;
};

bool studio_voice_job_running(const StudioVoiceJob& job);

// Starts making the studio voice from the own voice `id` ("Make studio
// version") and clears the last error; false, starting nothing, while a job
// runs, and also without a backend (net::backend_available), when the last
// error becomes the sentence that says why.
bool start_studio_voice_make(StudioVoiceJob& job, std::string id,
                             const VoiceBackend& backend = process_voice_backend());

// Starts deleting the studio voice ("Remove"), as above.
bool start_studio_voice_remove(StudioVoiceJob& job, const VoiceBackend& backend = process_voice_backend());

// Takes the running job's result when it has come: the job ends and
// `last_error` becomes its message (none on success). True when a job ended
// in this call. A job whose thread ended without a result ends too.
bool poll_studio_voice_job(StudioVoiceJob& job);

// Removes the own voice `id` with everything in its folder and its cached
// previews; when the studio voice was made from it, also starts deleting the
// studio voice in the background (with `backend`) without waiting. A voice
// that is not there (a bad id, a folder already gone) succeeds, doing
// nothing. Takes already read in the voice keep their files. Error: "Could
// not delete your voice: <reason>".
Result<void> delete_my_voice(std::string_view id, const VoiceBackend& backend = process_voice_backend());

}  // namespace kr::library
