#pragma once
// Reading narration scripts into voice-over takes: one text read by one
// voice into a WAV file in the package's `voiceovers` folder with its
// transcript beside it, and the reading job that reads a list of requests in
// the narration job slot (library/narration/narration_job.hpp).
//
// Three engines read, by the kind of voice:
//   "elevenlabs"  a cloud voice of the catalogue (the backend's "voice")
//   "chatterbox"  an own voice, "my_voice" or "my_voice:<key>" (voice cloning)
//   "kokoro"      a local stock voice (the on-device model)
// The engine's name is stored in the take's transcript.
//
// The job and the synthesis never change the project: the editor applies the
// `Takes` message. Takes written by a job that then fails stay in the
// package.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "speech/cloud_voices.hpp"
#include "speech/model_store.hpp"
#include "library/narration/narration_job.hpp"
#include "library/voices/voice_backend.hpp"

namespace kr::library {

// What a reading reaches outside the package. The defaults are the
// process's; tests route the model server and the backend to loopback
// servers, use a catalogue of their own and fix the clock.
struct NarrationServices {
  speech::ModelStoreSettings models;
  // Must outlive every job started with these services.
  const VoiceBackend* backend = &process_voice_backend();
  // The instant a take's file is named after (in local time).
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
  // Ends a reading part-way with "cancelled" once it reads true: the model
  // checks and downloads, and the own voice's and the on-device voice's
  // reading between pieces (a cloud reading ends with its request, which
  // the caller cancels). Null: never. Must outlive the reading.
  const std::atomic<bool>* cancel = nullptr;
};

// The file and length of one read take.
struct TakeFile {
  std::string file_name;  // in the package's `voiceovers` folder
  double duration_ms = 0.0;
};

// True for the own-voice ids: exactly "my_voice", or "my_voice:" and more.
bool is_own_voice_id(std::string_view voice);

// The name a narration voice is shown under: an own voice's label
// (my_voice_label), else the on-device voice's name, else the name of the
// cloud voice of `catalogue` with that id (the cloned voice included), else
// the id itself.
std::string narration_voice_label(std::string_view voice, const speech::CloudVoiceCatalogue& catalogue);

// "narration-<%Y%m%d-%H%M%S-%3f of `instant` in local time>" (no extension).
std::string narration_take_stem(std::chrono::system_clock::time_point instant);

// Creates the first free file of "<stem>.wav", "<stem>-2.wav", "<stem>-3.wav",
// ... in `folder` (which must exist) exclusively, so a take never lands on
// another take's file, and returns its name. Error: "could not write
// <path>: <the system's reason>".
Result<std::string> claim_take_file(const std::filesystem::path& folder, std::string_view stem);

// Reads `text` in `voice` at `speed` (cloud and local voices; own voices read
// at their natural speed), in `language` for cloud voices (the catalogue
// entry's own language wins), and saves the take: the WAV file (16-bit mono
// 24000 Hz) under a new name in `package_folder`/voiceovers, then its
// transcript (generator type the engine, model the voice, language the one a
// cloud voice read in, else "en"; one item per word). Blocks for the whole
// synthesis: call it off the GUI thread. Errors: "unknown voice <id>", "no
// folder for speech models", the engines' and the model download's texts,
// "the project folder no longer exists" when the package went while the
// take was read (nothing is written: the `voiceovers` folder is made inside
// an existing package only, project/package_folder.hpp), "could not create
// the folder <path>: <reason>" for the `voiceovers` folder, the WAV writer's,
// the project error's display text for the transcript (the WAV file then
// stays).
Result<TakeFile> synthesize_narration_take(const std::filesystem::path& package_folder, std::string_view text,
                                           std::string_view voice, double speed,
                                           std::optional<std::string_view> language,
                                           const NarrationServices& services = {});

// The reading job's body: makes sure of the local voice model when a request
// needs it, then of the voice-cloning model, then reads the requests in order,
// looking at `cancel` before each one, and sends `Takes` with every take, or
// `Failed` with the first error ("cancelled" when cancelled). Model downloads
// send `Progress`. A send to a gone receiver is ignored.
void run_narration_read(core::Sender<NarrationMessage> sender, std::vector<NarrationRequest> requests,
                        std::filesystem::path package_folder, core::CancelFlag cancel,
                        NarrationServices services = {});

// Starts a reading job of `requests` in the slot, unless the list is empty or
// a job of any kind runs (then nothing changes). Sets `busy_take_id` (the
// `replaces` of a single request), `all_cloud` (every voice a cloud voice),
// `take_count`, activity reading, and clears progress and error.
void spawn_narration_read(NarrationJob& job, std::filesystem::path package_folder,
                          std::vector<NarrationRequest> requests, NarrationServices services = {});

}  // namespace kr::library
