#include "project/editing/transcript_files.hpp"

#include <array>
#include <system_error>
#include <utility>

#include "core/files.hpp"
#include "core/instant.hpp"
#include "core/json/envelope.hpp"
#include "core/utf8.hpp"
#include "project/package_folder.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTranscriptsFolder = "transcripts";
constexpr std::array<std::string_view, 1> kDatePaths{"generatedAt"};

TranscriptFile new_transcript(Location location, Generator generator,
                              std::vector<TranscriptItem> items) {
  TranscriptFile transcript;
  transcript.location = std::move(location);
  transcript.generatedAt = core::Instant::now();
  transcript.generator = std::move(generator);
  transcript.transcript = std::move(items);
  return transcript;
}

fs::path transcripts_folder(const fs::path& package_dir) { return package_dir / kTranscriptsFolder; }

}  // namespace

TranscriptFile new_microphone_transcript(std::uint32_t session_index, Generator generator,
                                         std::vector<TranscriptItem> items) {
  Location location;
  location.type = kMicrophoneSessionType;
  location.sessionIndex = session_index;
  return new_transcript(std::move(location), std::move(generator), std::move(items));
}

TranscriptFile new_voice_over_transcript(std::string file_name, Generator generator,
                                         std::vector<TranscriptItem> items) {
  Location location;
  location.type = kVoiceOverFileType;
  location.fileName = std::move(file_name);
  return new_transcript(std::move(location), std::move(generator), std::move(items));
}

TranscriptFile empty_microphone_transcript(const Generator& generator) {
  return new_microphone_transcript(0, generator, {});
}

std::string voice_over_transcript_stem(std::string_view file_name) {
  const auto separator = file_name.find_last_of("/\\");
  const std::string_view last =
      separator == std::string_view::npos ? file_name : file_name.substr(separator + 1);
  if (last.empty() || last == "." || last == "..") return {};
  const auto dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(last);
  return std::string(last.substr(0, dot));
}

fs::path microphone_transcript_path(const fs::path& package_dir, std::uint32_t session_index) {
  return transcripts_folder(package_dir) /
         ("microphone-session-" + std::to_string(session_index) + ".json");
}

fs::path voice_over_transcript_path(const fs::path& package_dir, std::string_view file_name) {
  std::string name = "voice-over-" + voice_over_transcript_stem(file_name) + ".json";
  // The stem holds no separator, so only a NUL can still spoil the name.
  if (!core::is_plain_name(name)) name = "voice-over-.json";
  return transcripts_folder(package_dir) / name;
}

Result<std::optional<TranscriptFile>, core::ProjectError> load_transcript(const fs::path& path) {
  std::error_code status_error;
  const fs::file_type type = fs::symlink_status(path, status_error).type();
  if (status_error || type == fs::file_type::not_found || type == fs::file_type::directory)
    return std::optional<TranscriptFile>();
  auto bytes = core::read_file_below(path.parent_path(), path.filename().string(), core::kJsonFileLimit);
  if (!bytes) return fail(std::move(bytes).error());
  if (!core::is_valid_utf8(*bytes)) {
    return fail(core::ProjectError::io(path, "stream did not contain valid UTF-8"));
  }
  auto envelope = core::read_envelope(*bytes);
  if (!envelope) return fail(core::ProjectError::json(path, std::move(envelope).error()));
  auto transcript = deserialize_transcript_file(std::move(envelope->json));
  if (!transcript) return fail(core::ProjectError::json(path, std::move(transcript).error()));
  return std::optional<TranscriptFile>(std::move(*transcript));
}

Result<std::optional<TranscriptFile>, core::ProjectError> load_voice_over_transcript(
    const fs::path& package_dir, std::string_view file_name) {
  return load_transcript(voice_over_transcript_path(package_dir, file_name));
}

fs::path transcript_target_path(const TranscriptFile& transcript, const fs::path& package_dir) {
  const Location& location = transcript.location;
  if (location.type == kVoiceOverFileType) {
    return voice_over_transcript_path(package_dir, location.fileName.value_or(""));
  }
  return microphone_transcript_path(package_dir, location.sessionIndex.value_or(0));
}

Result<fs::path, core::ProjectError> save_transcript(const TranscriptFile& transcript,
                                                     const fs::path& package_dir) {
  const fs::path target = transcript_target_path(transcript, package_dir);
  KR_TRY(package_subfolder_io(package_dir, kTranscriptsFolder));

  auto text = core::encode_document_file(serialize_transcript_file(transcript), kDatePaths);
  if (!text) return fail(core::ProjectError::super_json(text.error().display()));
  KR_TRY(core::atomic_write(target, *text, package_file_mode(package_dir)));
  return target;
}

}  // namespace kr::project
