#pragma once
// What the own-voice form does, apart from drawing: the chosen recordings,
// the lengths and reasons it shows, starting the make job, judging a sample
// when its take ends, and closing. GUI thread; the form's state lives in
// `EditorState::my_voice`.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/panel_states.hpp"
#include "library/narration/narration_read.hpp"
#include "library/voices/my_voice.hpp"

namespace kr::app {

// The folder of the own-voice samples: "my-voice-recordings" in the per-user
// cache folder (where the My-voice recorder keeps its takes); none without
// one. Creates nothing.
std::optional<std::filesystem::path> my_voice_recordings_folder();

// At least this much chosen audio makes a voice.
inline constexpr double kShortestVoiceMs = 10'000;
// A sample take ends by itself after this long.
inline constexpr double kLongestSampleMs = 60'000;

// Whether `chosen` holds `path` (compared as paths).
bool recording_chosen(const std::vector<std::filesystem::path>& chosen, const std::filesystem::path& path);
// Ticking appends `path` at the end; unticking removes every entry equal to
// it, keeping the order of the rest.
void set_recording_chosen(std::vector<std::filesystem::path>& chosen, const std::filesystem::path& path,
                          bool ticked);

// A take's length as minutes, a colon and seconds with two decimals padded to
// five characters ("0:07.25", "2:05.40"); negative lengths read "0:00.00".
// Rounded to hundredths first, so 59,999 ms reads "1:00.00".
std::string take_length_text(double ms);

// The summed length of the chosen recordings that the form lists.
double chosen_length_ms(const MyVoiceState& form);

// Why "Make my voice" is disabled, or none when making is allowed:
// "Stop the recording first", "Record at least 10 seconds", "Confirm that it
// is your own voice", checked in that order.
std::optional<std::string_view> make_my_voice_blocker(bool recording, bool consent, double chosen_ms);

// What the make job is given: a copy of the chosen list, the typed name (or
// "My voice"), the remake id and the noise choice.
library::MyVoiceRequest my_voice_request(const MyVoiceState& form, library::NarrationServices services = {});

// Starts the make job with a copy of the chosen list, the typed name (or "My
// voice"), the remake id and the noise choice, and clears the form's progress
// and its making error. False, changing nothing, while a job runs.
bool start_make_my_voice(MyVoiceState& form, library::NarrationServices services = {});

// "Make it again from other recordings": the form opens for `voice`, its name
// and id replacing what was typed.
void remake_my_voice(MyVoiceState& form, const library::MyVoice& voice);

// Closes the form: no remake id, the running take dropped (its audio with
// it), the meter closed, the level history emptied. The recordings, the choices and a running
// make job stay.
void close_own_voice_form(MyVoiceState& form);

// Whether the running take has lasted 60 s at `now` and must end.
bool sample_take_due(const MyVoiceState& form, std::chrono::steady_clock::time_point now);

// The message of a saved sample: silence before distortion; none for a good
// one.
std::optional<std::string> voice_sample_message(bool silent, bool distorted);

// Ends the running take and saves it into `folder` (none: the take is
// dropped and the message stays), then judges it: too short gives a message
// and nothing saved; a failed write "Could not save the recording: …"; a
// saved sample is listed, chosen unless silent, and sets or clears the
// message. Nothing happens without a running take.
void check_voice_sample(MyVoiceState& form, const std::optional<std::filesystem::path>& folder);
// The same into `my_voice_recordings_folder()`.
void check_voice_sample(MyVoiceState& form);

// The form's part of an editor frame: a take that has run for 60 s is ended
// and judged (into `folder`); the make job's messages are drained, and when
// it finishes a voice the form closes, the voice waits in
// `pending_voice_choice` and the consent is cleared, while a failure becomes
// the making error.
// Gives the finished job's result, when it came in this call.
std::optional<Result<std::string>> poll_own_voice_form(MyVoiceState& form, std::chrono::steady_clock::time_point now,
                                                       const std::optional<std::filesystem::path>& folder);

}  // namespace kr::app
