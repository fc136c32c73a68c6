#pragma once
// The transcript files of a package: one per source in its `transcripts`
// folder, "microphone-session-<n>.json" for recording session n and
// "voice-over-<stem>.json" for a voice-over file. Each holds the package
// envelope: `json` the transcript (project/editing/transcript.hpp), `meta`
// marking `generatedAt` as a date, whole numbers written as integers, two
// spaces of indentation and no line break at the end.
//
// Every function keeps no state and takes no lock; transcription, narration,
// enhancement and merge jobs call them on their own threads.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/project_error.hpp"
#include "core/result.hpp"
#include "project/editing/transcript.hpp"

namespace kr::project {

// A transcript of recording session `session_index`'s microphone, made now
// (the system clock in UTC, at its full precision), with no file name and no
// extra keys.
TranscriptFile new_microphone_transcript(std::uint32_t session_index, Generator generator,
                                         std::vector<TranscriptItem> items);

// A transcript of the voice-over file `file_name`, made now, with no session
// index and no extra keys.
TranscriptFile new_voice_over_transcript(std::string file_name, Generator generator,
                                         std::vector<TranscriptItem> items);

// The transcript that stands for session 0 when it has none yet: a copy of
// `generator` and no items.
TranscriptFile empty_microphone_transcript(const Generator& generator);

// The stem of a voice-over file name in its transcript's file name: the last
// component ("/" and "\" both separate), without the part from its last "."
// on (kept whole when it has no "." or only a leading one: ".wav"). An empty
// last component, "." or ".." gives the empty stem, so that a name from a
// document never leads out of the `transcripts` folder.
std::string voice_over_transcript_stem(std::string_view file_name);

// `package_dir`/transcripts/microphone-session-<n>.json
std::filesystem::path microphone_transcript_path(const std::filesystem::path& package_dir,
                                                 std::uint32_t session_index);

// `package_dir`/transcripts/voice-over-<stem>.json; always a file directly in
// the `transcripts` folder, whatever `file_name` holds.
std::filesystem::path voice_over_transcript_path(const std::filesystem::path& package_dir,
                                                 std::string_view file_name);

// Reads a transcript file. Nothing (no error) when nothing or a folder is at
// `path` (or its attributes cannot be read). Errors: Io with the path when
// the file cannot be read (a link, anything but a regular file, more than
// core::kJsonFileLimit bytes; see core::read_file_below) or is not UTF-8; Json
// with the path when the envelope or the transcript in its `json` member does
// not read. Nothing checks that the transcript belongs to the file's name.
Result<std::optional<TranscriptFile>, core::ProjectError> load_transcript(
    const std::filesystem::path& path);

// `load_transcript` of `voice_over_transcript_path(package_dir, file_name)`.
Result<std::optional<TranscriptFile>, core::ProjectError> load_voice_over_transcript(
    const std::filesystem::path& package_dir, std::string_view file_name);

// The file a transcript is saved to: for a location of type
// "voice-over-file" the voice-over path of its `fileName` (the empty name
// when it has none), so that a voice-over never overwrites a session's
// transcript; for any other type the microphone path of its session (0 when
// it has none).
std::filesystem::path transcript_target_path(const TranscriptFile& transcript,
                                             const std::filesystem::path& package_dir);

// Writes the transcript's file into the existing package `package_dir`
// (creating its `transcripts` folder when missing, never the package folder:
// project/package_folder.hpp) through "<name>.tmp" renamed over the target,
// and returns the target path. `generatedAt` is saved as it is. Errors: Io
// naming the package folder, "the project folder no longer exists", when it
// is gone (deleted or moved while a job ran); Io naming the `transcripts`
// folder when it cannot be made (nothing is written); Io naming the
// temporary file or the target when writing or renaming fails (the earlier
// file stays).
Result<std::filesystem::path, core::ProjectError> save_transcript(
    const TranscriptFile& transcript, const std::filesystem::path& package_dir);

}  // namespace kr::project
