#pragma once
// The make-my-voice job: turns the recordings the user chose in the own-voice
// form into an own voice (library/voices/my_voice.hpp). It joins and cleans the
// recordings into one mono recording at 24000 Hz, makes sure the
// voice-cloning model is on this computer, reads the preview sentence in the
// new voice (cached as the voice's preview), and stores the voice's folder.
//
// The job runs on a thread of its own, cannot be cancelled, and reports over
// a channel of `MyVoiceJobMessage`s: `Stage` 0 (joined; the model is being
// made ready), `ModelDownload` while model files download, `Stage` 1 (the
// preview is being read), rising `PreviewProgress`, and always exactly one
// `Finished` last. When the receiver is gone the job runs on and still
// stores the voice.
//
// The voice comes into being only at the end: its three files are written
// under temporary names and renamed into place only once all three are
// written, `reference.wav` last, so a failed run leaves no new voice and a
// failed remake leaves the earlier voice's files as they were (its cached
// previews are gone once the preview was begun).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "core/jobs.hpp"
#include "core/project_error.hpp"
#include "core/result.hpp"
#include "library/narration/narration_read.hpp"

namespace kr::library {

// Every recording is decoded to this rate, one channel.
inline constexpr std::uint32_t kMyVoiceSampleRate = 24000;
// The ffmpeg filter applied while decoding when noise reduction is on.
inline constexpr std::string_view kMyVoiceCleanUpFilter = "highpass=f=80,afftdn=nr=18:nf=-30:tn=1";
// A sample counts as voice when its magnitude is above this.
inline constexpr float kMyVoiceSilence = 0.01f;
// Recordings shorter than this after trimming (1 s) are left out.
inline constexpr std::size_t kMyVoiceShortestClip = 24000;
// The silence put between two kept recordings (0.3 s).
inline constexpr std::size_t kMyVoiceGap = 7200;
// The joined recording is cut to this (90 s); later recordings are not read.
inline constexpr std::size_t kMyVoiceLongestJoin = 2160000;
// The kept recordings together must hold this much voice (10 s).
inline constexpr std::size_t kMyVoiceLeastVoice = 240000;
// The peak of the joined recording after normalising.
inline constexpr float kMyVoiceLoudness = 0.89f;

struct MyVoiceStage {
  // 0: joined, the voice model is being made ready; 1: the preview is read.
  std::uint8_t step = 0;
};
struct MyVoiceModelDownload {
  std::uint8_t kind = 0;  // always 0 from this job
  std::uint64_t done = 0;
  std::optional<std::uint64_t> total;
};
struct MyVoicePreviewProgress {
  float fraction = 0;  // 0 to 1 of the preview sentence
};
struct MyVoiceFinished {
  // The voice's id, or an error text for the user.
  Result<std::string> result;
};
using MyVoiceJobMessage = std::variant<MyVoiceStage, MyVoiceModelDownload, MyVoicePreviewProgress, MyVoiceFinished>;

// What the form hands to the job.
struct MyVoiceRequest {
  // In the order of the form's chosen list.
  std::vector<std::filesystem::path> recordings;
  // Already passed through `voice_name_or_default`.
  std::string name;
  // The own voice the form was opened for, when the user makes it again.
  std::optional<std::string> remake_id;
  bool reduce_noise = false;
  // The model store, and the clock the id and createdAt are taken from.
  NarrationServices services;
};

// The thread body: runs `make_my_voice`, sends `Finished` with its result
// (ignored when the receiver is gone), then drops the request and `sender`.
void make_my_voice_worker(MyVoiceRequest request, core::Sender<MyVoiceJobMessage> sender);

// The whole job; gives the voice's id or the error text. Sends `Stage`,
// `ModelDownload` and `PreviewProgress` on the way, never `Finished`.
// Errors: "Could not read <path>: <decoder's text>"; "These recordings have
// <n> s of voice; at least 10 s are needed (about 20 s sounds best). Record
// more, or pick more takes."; "Could not download the voice model: <cause>";
// "Could not read with your voice: <cause>"; "no folder for your voice";
// "Could not save your voice: <cause>".
Result<std::string> make_my_voice(const MyVoiceRequest& request, const core::Sender<MyVoiceJobMessage>& sender);

// "Could not save your voice: " and the error's text.
std::string my_voice_save_error(const core::ProjectError& error);
std::string my_voice_save_error(const std::error_code& error);

// Sends the preview's progress as `PreviewProgress`; a send to a gone
// receiver is ignored. The job hands it to `clone_speak_for_preview`, whose
// fractions come from `speech::clone_reading_fraction`.
void report_speech_progress(const core::Sender<MyVoiceJobMessage>& sender, float fraction);

// The editor's make-my-voice slot: the running job's receiver and what the
// own-voice form shows of its progress.
struct MyVoiceJob {
  std::optional<core::Receiver<MyVoiceJobMessage>> receiver;
  std::optional<std::uint8_t> stage;
  std::optional<MyVoiceModelDownload> download;
  std::optional<float> preview_fraction;
};

inline bool my_voice_job_running(const MyVoiceJob& job) { return job.receiver.has_value(); }

// Starts a job of `request` in the slot, with a new channel, unless one
// runs; then nothing changes.
void spawn_make_my_voice(MyVoiceJob& job, MyVoiceRequest request);

// Drains the slot's channel without blocking, once per GUI frame: keeps the
// last stage, the last download that carries a total (kind 0) and the last
// preview fraction; `Finished` (or a channel closed without it, which gives
// the error "the voice job stopped unexpectedly") ends the job, clears the
// progress and is returned.
std::optional<Result<std::string>> poll_my_voice_job(MyVoiceJob& job);

}  // namespace kr::library
