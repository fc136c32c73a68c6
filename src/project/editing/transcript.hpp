#pragma once
// A transcript: the timed text of one audio source of a package (the
// microphone audio of one recording session, or one voice-over file), and its
// JSON form, the `json` part of a file in the package's `transcripts` folder
// (project/editing/transcript_files.hpp names, reads and writes the files).
//
// All four records read from objects only ("struct TranscriptFile", "struct
// Location", "struct Generator", "struct TranscriptItem" otherwise) and keep
// the keys they do not declare, in order, written back after their own keys.
// Optional keys read null and a missing key alike as absent and are left out
// when absent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/instant.hpp"
#include "project/record.hpp"

namespace kr::project {

// The audio source that was transcribed.
struct Location {
  // "microphone-session" or "voice-over-file"; any text is kept.
  std::string type;
  std::optional<std::uint32_t> sessionIndex;  // the recording session, from 0
  std::optional<std::string> fileName;        // the voice-over's file name
  JsonMap extra;
};

// What produced the text: "whisper", "kokoro", "elevenlabs", ...
struct Generator {
  std::string type;
  std::optional<std::string> model;  // "base", "small"
  std::optional<std::string> language;
  std::optional<std::string> prompt;
  JsonMap extra;
};

// One segment of text, timed from the start of the transcribed audio.
struct TranscriptItem {
  std::uint32_t index = 0;
  double startMs = 0;
  double endMs = 0;
  std::string text;
  std::optional<std::string> type;  // none for speech; "sound-label" for a named sound
  JsonMap extra;
};

inline constexpr std::string_view kSoundLabelType = "sound-label";
inline constexpr std::string_view kMicrophoneSessionType = "microphone-session";
inline constexpr std::string_view kVoiceOverFileType = "voice-over-file";

struct TranscriptFile {
  Location location;
  core::Instant generatedAt;  // written in UTC, RFC 3339
  Generator generator;
  std::vector<TranscriptItem> transcript;
  JsonMap extra;
};

// Reads a transcript object: `location`, `generatedAt`, `generator` and
// `transcript` required (the first missing one in this order is named), an
// item's `index`, `startMs`, `endMs` and `text` likewise; `index` and
// `sessionIndex` only as whole numbers 0..4294967295 ("u32"). The first
// failure ends the read.
ReadResult<TranscriptFile> deserialize_transcript_file(Json value);
// `location`, `generatedAt`, `generator`, `transcript`, then the extras; each
// nested record likewise. A non-finite time is written as null.
Json serialize_transcript_file(const TranscriptFile& transcript);

template <> struct JsonCodec<TranscriptFile>
    : CodecOf<deserialize_transcript_file, serialize_transcript_file> {};

}  // namespace kr::project
