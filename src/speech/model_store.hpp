#pragma once
// Fetching the speech models: one download procedure for every model file,
// and the three operations that make a model set complete on disk.
//
//   download_model_file   one file from its sources, in order: streamed into
//                         "<name>.part" while hashed, renamed to its final
//                         name only once its SHA-256 matched
//   ensure_whisper_model  the transcription model of one size
//   download_kokoro_files the local voice model (kokoro_model_files)
//   download_clone_model  the voice-cloning model (clone_model_files)
//
// Guarantees:
// - A file gets its final name only after its length and digest matched, so
//   a file under its final name was complete and verified when it was
//   written. A file whose digest this build lacks is never downloaded.
// - A file already on disk (downloaded before, or put there by hand) is used
//   only when its length and digest are the pinned ones: the first time a
//   set or model is asked for in a process, its files on disk are measured
//   and hashed, and one that does not match counts as missing and is fetched
//   again. Files this process verified or wrote are not hashed again while
//   they are unchanged. A file without a pinned digest is never used.
// - A failed or cancelled source leaves no ".part" file behind; files a set
//   completed stay, so the next call resumes with the next missing file.
// - Sources are reached over https only (redirects too, at most 5); a source
//   fails when less than 1 KiB per second arrived over the settings'
//   `low_speed_period` (60 s), when it sends more than the file's listed
//   size, or at once when the cancel flag is set (it is looked at while
//   waiting on the network, at least every 50 ms).
// - "<name>.part" is made anew for each source (a file or link already there
//   is removed, never written through).
// - Every operation blocks the calling thread: call them on worker threads.
//   Progress is reported on that thread, at most once per MiB received plus
//   once at the end of each file.
//
// Error texts:
//   "no folder for speech models"
//   "this build has no checksum for <relative name>"
//   "cancelled"
//   a failed download: one or two sentences for the user, without any
//     address or the transport's words, naming the model ("the speech
//     model" for transcription, "the voice model" for the local and the
//     voice-cloning voices) and the megabytes still missing (from 1 MB):
//     "Could not download the speech model (148 MB): <why>. <what next>"
//     where why is the most telling failure of the sources tried: "this
//     computer is offline" (no name resolved), "the download server could
//     not be reached", "the download server's certificate is not trusted by
//     this computer", "the connection broke off before the end", "the
//     download server refused it (status <code>)", "what arrived is not the
//     published file" (length or digest) or "the download server's answer
//     could not be read"; and what next is, when a file of the right length
//     was on disk but did not match, "The <name> on this computer does not
//     match the published file and will be downloaded again." ("<n> of its
//     files on this computer do not match the published ones and will be
//     downloaded again."), else "Put <file> in <folder> to use a copy you
//     have." ("Put the missing files in <folder> to use copies you have."
//     for a set), the folder shown with "~" for the home folder;
//   a file that cannot be created, written or renamed here (no further
//     source is tried): "Could not save <the model> in <folder>: <the
//     system's reason>."
//
// The log (target "kr_transcribe") gets "downloading <address>" at info
// level before each source and, at warning level, each failed source's
// "<address>: <why>" in the transport's words ("Dns Failed: ...", "the
// server answered with status 404", "cut short after <n> bytes", "larger
// than its listed size of <n> bytes", "ended after <n> bytes, not its listed
// size of <size>", "checksum <digest> does not match") or the file error.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "speech/model_files.hpp"

namespace kr::speech {

// How far a download is: bytes done and, when known, the total. Whisper
// downloads count the one file's bytes out of its announced length; the
// Kokoro and voice-cloning sets count the whole set's listed sizes and always
// know the total.
struct DownloadProgress {
  std::uint64_t done = 0;
  std::optional<std::uint64_t> total;
  friend bool operator==(const DownloadProgress&, const DownloadProgress&) = default;
};
using DownloadProgressFn = std::function<void(const DownloadProgress&)>;

// The progress of one file: the bytes received so far and the length the
// server announced (none when it announced none or an unreadable one). The
// report at the end of the body carries the bytes received as both.
using FileProgressFn = std::function<void(std::uint64_t received, std::optional<std::uint64_t> announced)>;

// `target` with its extension replaced by "part" ("ggml-base.bin" →
// "ggml-base.part", "x.onnx_data" → "x.part"), or ".part" added to a name
// without one. The download of `target` is written there.
std::filesystem::path model_part_path(const std::filesystem::path& target);

// Downloads one file from `urls`, tried in order, into `target` (replacing
// it), whose folder must exist. Each source streams into
// `model_part_path(target)` while the bytes are hashed; the digest is
// compared with `sha256` (ASCII case ignored) and only a match is renamed to
// `target`. A source fails on a transport failure, a status of 400 or more,
// a body shorter or longer than its announced length, a body of other than
// `size` bytes (the file's listed size), a mismatch, or a file error; then
// the next is tried. `progress` may be empty.
// Errors: see the top of this file ("this build has no checksum for <the
// target's file name>" when `sha256` is empty; nothing is fetched then).
Result<void> download_model_file(const std::vector<std::string>& urls, const std::filesystem::path& target,
                                 std::string_view sha256, std::uint64_t size, const std::atomic<bool>& cancel,
                                 const FileProgressFn& progress, const ModelStoreSettings& settings = {});

// The transcription model of `size`, downloaded when no file of the pinned
// length and digest (the settings' table) is in place, with each report passed on
// as a DownloadProgress of the one file. Returns the model's path.
// Two calls for one size at a time are serialised; the sizes do not wait
// for each other.
Result<std::filesystem::path> ensure_whisper_model(WhisperModelSize size, const std::atomic<bool>& cancel,
                                                   const DownloadProgressFn& progress,
                                                   const ModelStoreSettings& settings = {});

// What a screen may say of a model on this computer, found without reading
// any file (lengths only, and what this process learnt when it hashed them),
// so cheap enough for every frame.
struct ModelOnDisk {
  // The listed bytes of the files still to be downloaded: missing ones,
  // ones of another length, and ones known not to match their digest.
  std::uint64_t missing_bytes = 0;
  // Files of the right length that were hashed in this process and did
  // not match (relative names): they are downloaded again.
  std::vector<std::string> mismatched;

  bool complete() const { return missing_bytes == 0; }
};
ModelOnDisk whisper_model_on_disk(WhisperModelSize size, const ModelStoreSettings& settings = {});
ModelOnDisk kokoro_model_on_disk(const ModelStoreSettings& settings = {});
ModelOnDisk clone_model_on_disk(const ModelStoreSettings& settings = {});

// "The <name> on this computer does not match the published file and will
// be downloaded again." for one file, "<n> of its files on this computer do
// not match the published ones and will be downloaded again." for more; ""
// when none.
std::string mismatch_text(const std::vector<std::string>& mismatched);

// The process-wide locks of the two model sets. Everything that tests,
// downloads or loads a set's files holds its lock for the whole step, so
// that two threads never fetch the same set at once and a thread that
// waited finds the set complete. The locks are recursive: a synthesis step
// holds the lock, calls the download operation below (which takes it again)
// and loads the engine before letting go. The two are independent.
std::recursive_mutex& kokoro_model_lock();
std::recursive_mutex& clone_model_lock();

// Makes every entry of `kokoro_model_files(settings)` present in the local
// voice model's folder (creating it and its "voices" folder), fetching the
// missing ones in list order from `kokoro_file_urls`, and returns the folder.
// Holds `kokoro_model_lock` throughout. Before fetching anything it checks
// that every missing file has a pinned digest ("this build has no checksum
// for <relative name>" otherwise). `progress` (may be empty)
// counts the listed sizes of the files present at the start as done.
// The first failing file ends the call with its error.
Result<std::filesystem::path> download_kokoro_files(const std::atomic<bool>& cancel,
                                                    const DownloadProgressFn& progress,
                                                    const ModelStoreSettings& settings = {});

// The same for the voice-cloning model: `clone_model_files(settings)` into
// the voice-cloning folder (with its "onnx" folder), one source per file,
// under `clone_model_lock`.
Result<std::filesystem::path> download_clone_model(const std::atomic<bool>& cancel,
                                                   const DownloadProgressFn& progress,
                                                   const ModelStoreSettings& settings = {});

}  // namespace kr::speech
