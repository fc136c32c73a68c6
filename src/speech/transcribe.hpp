#pragma once
// The transcription job: the spoken audio of a project package turned into
// transcript files with word-level times, by the whisper.cpp speech-to-text
// engine on this computer.
//
// The job transcribes the microphone file of every session of the package's
// recording and every voice-over file that is not synthesised narration,
// and writes one transcript per input into the package's `transcripts`
// folder (project/editing/transcript_files.hpp). It never edits the project
// document. Its steps: list the inputs, make sure the Whisper model of the
// chosen size is on disk (speech/model_store.hpp), load it once, then for
// each input decode to 16 kHz mono, run the engine, turn its segments into
// transcript items and save them.
//
// The captions panel runs `transcription_worker` on a thread of its own, at
// most one at a time, with a cancel flag and the sending end of a channel it
// polls every frame.
//
// Error texts (a cause follows its context after ": "):
//   the package error of `read_package_files`
//   "the microphone recording is missing"
//   "nothing to transcribe: no microphone was recorded and there are no voice-overs"
//   the errors of `ensure_whisper_model`
//   "cancelled" (seen during the download, before loading, or during or
//     after a run of the engine)
//   "model path is not UTF-8"
//   "loading <path>: <the engine's reason>"
//   "decoding <path>: <the media error>"
//   "creating the speech model state: <the engine's reason>"
//   "running the speech model: <the engine's reason>"
//   the project error of `save_transcript`
// A failure ends the whole job; the inputs already done keep their new
// transcripts and the others their earlier ones.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "project/editing/transcript.hpp"
#include "project/package/package_files.hpp"
#include "speech/model_files.hpp"
#include "speech/model_store.hpp"

struct whisper_context;

namespace kr::speech {

// What the job is given besides the package folder.
struct TranscriptionOptions {
  WhisperModelSize size = WhisperModelSize::Base;
  // A language code for the engine ("en", "de"); none lets the engine detect
  // the language. The captions panel passes its text trimmed and in lower
  // case, and none when that is empty.
  std::optional<std::string> language;
  // The engine's initial prompt, passed unchanged when it holds a character
  // that is not white space.
  std::optional<std::string> prompt;
};

// The microphone file of one recording session.
struct MicrophoneSessionInput {
  // The session's place in the microphone recorder's session list, from 0.
  std::uint32_t session_index = 0;
  std::filesystem::path path;
  friend bool operator==(const MicrophoneSessionInput&, const MicrophoneSessionInput&) = default;
};

// A recorded voice-over file in the package's "voiceovers" folder.
struct VoiceOverFileInput {
  // The name as the project stores it.
  std::string file_name;
  std::filesystem::path path;
  friend bool operator==(const VoiceOverFileInput&, const VoiceOverFileInput&) = default;
};

using TranscriptionInput = std::variant<MicrophoneSessionInput, VoiceOverFileInput>;

// The job's work list and what decides the outcome of an empty one.
struct TranscriptionWork {
  // The microphone sessions in session order, then the voice-over files in
  // the byte order of their names.
  std::vector<TranscriptionInput> inputs;
  // The recording has a microphone recorder (even one without sessions).
  bool microphone_recorded = false;
  // Some voice-over of some scene is synthesised narration.
  bool has_synthesised_narration = false;
};

// Lists the inputs of a read package: each session of the first recorder of
// type "microphone" whose file `resolve_recorder_output` finds in the
// package's recording folder (a session without one is skipped and its index
// not reused), then each distinct voice-over file name of all scenes that is
// not synthesised narration (`voice_over_tts_voice_id`), not empty, and
// names a regular file in "voiceovers" (links followed; a name that leaves
// the folder is skipped). Reads only file attributes.
TranscriptionWork transcription_work(const project::PackageFiles& package);

// The model was being fetched.
struct TranscriptionDownloading {
  DownloadProgress progress;
  friend bool operator==(const TranscriptionDownloading&, const TranscriptionDownloading&) = default;
};
// The model is on disk and being loaded.
struct TranscriptionPreparing {
  friend bool operator==(const TranscriptionPreparing&, const TranscriptionPreparing&) = default;
};
// How far the engine is with input `part` of `parts` (from 0).
struct TranscriptionTranscribing {
  std::uint8_t percent = 0;  // 0 to 100
  std::uint64_t part = 0;
  std::uint64_t parts = 0;
  friend bool operator==(const TranscriptionTranscribing&, const TranscriptionTranscribing&) = default;
};
// The end, sent once and last: the number of transcript items written over
// all inputs, or the error text with its causes.
struct TranscriptionDone {
  Result<std::uint64_t, std::string> outcome;
  friend bool operator==(const TranscriptionDone&, const TranscriptionDone&) = default;
};
using TranscriptionEvent =
    std::variant<TranscriptionDownloading, TranscriptionPreparing, TranscriptionTranscribing, TranscriptionDone>;

// Receives the job's events; called on the job's thread and, during a run,
// on the engine's. Must be quick.
using TranscriptionEventSink = std::function<void(TranscriptionEvent)>;

// The progress callback the engine's run is given: sends a Transcribing
// event with `percent` clamped to 0..100 and the input's place in the work
// list. `sink` may be empty (nothing is sent).
void report_transcription_progress(const TranscriptionEventSink& sink, std::uint64_t part, std::uint64_t parts,
                                   int percent);

// Makes the model file of a size present and gives its path.
using EnsureWhisperModelFn = std::function<Result<std::filesystem::path>(
    WhisperModelSize, const std::atomic<bool>& cancel, const DownloadProgressFn& progress)>;

// Where the job gets its model. The defaults are the real ones.
struct TranscriptionSettings {
  ModelStoreSettings store;
  // Empty: `ensure_whisper_model` with `store`. Tests hand in a model file.
  EnsureWhisperModelFn ensure_model;
  // The engine's threads per run; 0: `transcription_thread_count()`. Tests
  // that share a busy machine run on one (ggml's waiting threads crawl on a
  // crowded machine).
  int threads = 0;
};

// One transcript the job wrote.
struct WrittenTranscript {
  std::filesystem::path path;
  std::uint64_t items = 0;
  friend bool operator==(const WrittenTranscript&, const WrittenTranscript&) = default;
};

// Transcribes the package at `package_folder` (see the top of this file):
// one written transcript per input, in work-list order. An empty work list
// ends it at once, without the model: an error when a microphone was recorded
// or when there is nothing at all, an empty list when the only voice-overs
// are synthesised narration. `cancel` is read by the download, before
// loading, by the engine during each run and after each run (decoding is not
// interrupted). `events` may be empty. Blocks: run it on a worker thread.
Result<std::vector<WrittenTranscript>> transcribe_package(const std::filesystem::path& package_folder,
                                                          const TranscriptionOptions& options,
                                                          const std::atomic<bool>& cancel,
                                                          const TranscriptionEventSink& events,
                                                          const TranscriptionSettings& settings = {});

// The thread body of the captions panel's job: runs `transcribe_package`,
// sending its events and then, on every path, one Done with the sum of the
// items written or the error text. A send the panel no longer receives is
// ignored.
void transcription_worker(std::filesystem::path package_folder, TranscriptionOptions options,
                          std::shared_ptr<const std::atomic<bool>> cancel, core::Sender<TranscriptionEvent> events,
                          TranscriptionSettings settings = {});

// A loaded model, freed when the last holder lets go. Any number of runs may
// use it at once, each with its own state.
using WhisperModel = std::shared_ptr<whisper_context>;

// Loads the model file at `path` on the CPU. Errors: "model path is not
// UTF-8", "loading <path>: <the engine's reason>".
Result<WhisperModel> load_whisper_model(const std::filesystem::path& path);

// The engine's threads for one run: the hardware threads the system reports,
// at most 8; 4 when it reports none.
int transcription_thread_count();

// One segment of the engine's output: its text (none when the engine gave
// none) and its start and end in 10-millisecond units.
struct EngineSegment {
  std::optional<std::string> text;
  std::int64_t t0 = 0;
  std::int64_t t1 = 0;
};

// The run's options besides the samples.
struct EngineRunOptions {
  // "auto" detects the language.
  std::string language = "auto";
  std::optional<std::string> prompt;
  int threads = 4;
  // Called with each percentage the engine reports; may be empty.
  std::function<void(int)> progress;
  // Read by the engine between its steps; a true value stops the run.
  const std::atomic<bool>* cancel = nullptr;
};

// Runs the engine once on 16 kHz mono samples with a fresh state and gives
// its segments in order (one word each): greedy decoding with one candidate,
// token times, segments of one word split on word boundaries. Errors:
// "creating the speech model state: ...", "running the speech model: ..."
// (no samples, or the engine failed), "cancelled" when `cancel` stopped it.
Result<std::vector<EngineSegment>> run_whisper(const WhisperModel& model, std::span<const float> samples,
                                               const EngineRunOptions& options);

// True for a text that names a sound rather than speech: after trimming
// white space, one enclosed in "(" and ")", "[" and "]", or "*" and "*" with
// at least two characters in all.
bool is_sound_label(std::string_view text);

// The transcript items of a run's segments, in order: the text decoded as
// UTF-8 (ill-formed bytes replaced) and trimmed; a segment without text,
// with an empty text or "[BLANK_AUDIO]" is dropped; times in milliseconds
// (the end never before the start); indexes from 0 without gaps; type
// "sound-label" for sound labels.
std::vector<project::TranscriptItem> transcript_items(std::span<const EngineSegment> segments);

}  // namespace kr::speech
