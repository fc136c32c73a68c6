#include "project/merge/merge_recording.hpp"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/files.hpp"
#include "core/log.hpp"
#include "core/utf8.hpp"
#include "project/editing/transcript_files.hpp"
#include "project/merge/recording_markers.hpp"
#include "project/package_folder.hpp"
#include "project/package/tree_copy.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;
using core::Json;
using core::ProjectError;

constexpr std::string_view kVoiceOversFolder = "voiceovers";

auto log() { return core::logger("kr_project::merge"); }

enum class SourceFile { File, Missing, Link };

// What lies at `file`, a path below the package folder `root`: a regular file
// reached through real folders only, nothing usable (missing, a folder, a
// special file), or a symbolic link on the way, which could pull a file from
// outside the package in.
SourceFile source_file_kind(const fs::path& root, const fs::path& file) {
  const fs::path relative = file.lexically_relative(root);
  fs::path at = root;
  for (auto part = relative.begin(); part != relative.end(); ++part) {
    at /= *part;
    std::error_code error;
    const fs::file_type type = fs::symlink_status(at, error).type();
    if (type == fs::file_type::symlink) return SourceFile::Link;
    const bool last = std::next(part) == relative.end();
    if (type != (last ? fs::file_type::regular : fs::file_type::directory)) return SourceFile::Missing;
  }
  return relative.empty() ? SourceFile::Missing : SourceFile::File;
}

// True when the source file may be copied; a link is refused with a warning.
bool usable_source_file(const fs::path& root, const fs::path& file) {
  switch (source_file_kind(root, file)) {
    case SourceFile::File:
      return true;
    case SourceFile::Link:
      log()->warn("Not copying {}: a symbolic link in the appended package", core::path_display(file));
      return false;
    case SourceFile::Missing:
      break;
  }
  return false;
}

// True when nothing at all is at `path`, not even a dangling link (a write
// through one would land wherever it points). A path whose status cannot be
// read counts as free, so the copy reports the problem.
bool nothing_at(const fs::path& path) {
  std::error_code error;
  const fs::file_type type = fs::symlink_status(path, error).type();
  return type == fs::file_type::not_found || type == fs::file_type::none;
}

// `name` with "-<n>" before its extension: take.wav -> take-2.wav, take ->
// take-2, .hidden -> .hidden-2. A name that is not valid UTF-8 gets the number
// at its end.
std::string numbered_name(std::string_view name, std::uint64_t n) {
  std::string_view stem = name;
  std::string_view ext;
  const auto dot = name.rfind('.');
  if (core::is_valid_utf8(name) && dot != std::string_view::npos && dot != 0) {
    stem = name.substr(0, dot);
    ext = name.substr(dot);
  }
  std::string out(stem);
  out += '-';
  out += std::to_string(n);
  out += ext;
  return out;
}

// The first of `name`, name-2, name-3, ... free in `folder`.
std::string free_name(const fs::path& folder, const std::string& name) {
  if (nothing_at(folder / name)) return name;
  for (std::uint64_t n = 2;; ++n) {
    std::string candidate = numbered_name(name, n);
    if (nothing_at(folder / candidate)) return candidate;
  }
}

// The file names a voice-over uses: its `fileName`, and the recorded file
// kept under `krOriginal` after an enhancement.
std::vector<std::string> voice_over_file_names(const VoiceOver& take) {
  std::vector<std::string> names{take.fileName};
  if (const auto* object = take.source.get_ptr<const Json::object_t*>()) {
    auto original = object->find("krOriginal");
    if (original != object->end()) {
      if (const auto* text = original->second.get_ptr<const std::string*>()) names.push_back(*text);
    }
  }
  return names;
}

// The voice-over's transcript in the source, saved in the target under the
// copy's name.
Result<void, ProjectError> copy_voice_over_transcript(const fs::path& source_dir, const std::string& name,
                                                      const fs::path& target_dir, const std::string& target_name) {
  KR_TRY_ASSIGN(auto transcript, load_transcript(voice_over_transcript_path(source_dir, name)));
  if (!transcript) return {};
  // The file was found as this voice-over's transcript; its location says
  // so, so that the save cannot land on a session's transcript instead.
  transcript->location.type = std::string(kVoiceOverFileType);
  transcript->location.fileName = target_name;
  KR_TRY(save_transcript(*transcript, target_dir));
  return {};
}

// Copies one voice-over file (once per name) and records its target name.
Result<void, ProjectError> copy_voice_over_file(const std::string& name, const PackageFiles& source,
                                                const PackageFiles& target, FileNameMap& names) {
  const fs::path source_folder = source.path / kVoiceOversFolder;
  auto source_file = core::join_confined(source_folder, name);
  if (!source_file) {
    log()->warn("Not copying the voice-over file \"{}\": {}", core::utf8_lossy(name), source_file.error().message);
    return {};
  }
  if (!usable_source_file(source.path, *source_file)) return {};
  const fs::path target_folder = target.path / kVoiceOversFolder;
  std::string target_name = free_name(target_folder, name);
  KR_TRY(copy_file_creating_parent(*source_file, target_folder / target_name));
  KR_TRY(copy_voice_over_transcript(source.path, name, target.path, target_name));
  names.emplace(name, std::move(target_name));
  return {};
}

Result<FileNameMap, ProjectError> copy_voice_over_files(const Scene& scene, const PackageFiles& source,
                                                        const PackageFiles& target) {
  FileNameMap names;
  std::set<std::string, std::less<>> seen;
  for (const VoiceOver& take : scene.voiceOvers) {
    for (const std::string& name : voice_over_file_names(take)) {
      if (!seen.insert(name).second) continue;
      KR_TRY(copy_voice_over_file(name, source, target, names));
    }
  }
  return names;
}

// Copies the files of the source scene's media items to the same relative
// path in the target, where nothing is there yet.
Result<void, ProjectError> copy_media_files(const Scene& scene, const PackageFiles& source,
                                            const PackageFiles& target) {
  for (const MediaItem& item : read_scene_media(scene)) {
    auto source_file = core::join_confined_relative(source.path, item.path);
    if (!source_file) {
      log()->warn("Not copying the file of media item \"{}\" (\"{}\"): {}", core::utf8_lossy(item.id),
                  core::utf8_lossy(item.path), source_file.error().message);
      continue;
    }
    if (!usable_source_file(source.path, *source_file)) continue;
    const fs::path target_file = target.path / source_file->lexically_relative(source.path);
    if (!nothing_at(target_file)) continue;
    KR_TRY(copy_file_creating_parent(*source_file, target_file));
  }
  return {};
}

// The target's microphone transcript of session 0 up to `offset`, followed by
// the source's moved by `offset`.
Result<void, ProjectError> merge_microphone_transcript(const PackageFiles& source, const PackageFiles& target,
                                                       double offset) {
  KR_TRY_ASSIGN(auto added, load_transcript(microphone_transcript_path(source.path, 0)));
  if (!added) return {};
  KR_TRY_ASSIGN(auto own, load_transcript(microphone_transcript_path(target.path, 0)));
  TranscriptFile joined = own ? std::move(*own) : empty_microphone_transcript(added->generator);
  std::vector<TranscriptItem> items;
  for (TranscriptItem& item : joined.transcript) {
    if (!(item.startMs < offset)) continue;
    item.endMs = std::fmin(item.endMs, offset);
    items.push_back(std::move(item));
  }
  for (TranscriptItem& item : added->transcript) {
    item.startMs += offset;
    item.endMs += offset;
    items.push_back(std::move(item));
  }
  for (std::size_t i = 0; i < items.size(); ++i) items[i].index = static_cast<std::uint32_t>(i);
  joined.transcript = std::move(items);
  KR_TRY(save_transcript(joined, target.path));
  return {};
}

void append_markers(PackageFiles& target, const PackageFiles& source, double shift) {
  if (source.markers.empty()) return;
  if (target.markers_unreadable) {
    log()->warn("The recording markers of {} do not read and are kept as they are; the appended project's "
                "markers ({}) are not added",
                core::path_display(target.path), source.markers.size());
    return;
  }
  const std::int64_t shift_ms = marker_shift_ms(shift);
  for (const Json& marker : source.markers) target.markers.push_back(shifted_recording_marker(marker, shift_ms));
}

}  // namespace

Result<void, ProjectError> merge_recording_into_project(PackageFiles& target, const PackageFiles& source,
                                                        const JoinResult& join) {
  if (target.project.scenes.empty() || source.project.scenes.empty()) return {};
  Scene& target_scene = target.project.scenes.front();
  const Scene& source_scene = source.project.scenes.front();
  // A target deleted or moved meanwhile is not made again by the copies.
  KR_TRY(check_package_folder_io(target.path));

  KR_TRY_ASSIGN(FileNameMap names, copy_voice_over_files(source_scene, source, target));
  KR_TRY(copy_media_files(source_scene, source, target));
  if (join.microphone_offset_ms) KR_TRY(merge_microphone_transcript(source, target, *join.microphone_offset_ms));
  append_markers(target, source, join.marker_date_shift_ms);
  merge_scene_recording(target_scene, source_scene, join, names);
  if (join.frame_replanned) target.project.config.crop.rect01 = Rect{0, 0, 1, 1};
  KR_TRY_ASSIGN(target.recording, load_recording_metadata(package_recording_dir(target)));
  return {};
}

}  // namespace kr::project
