#pragma once
// The operations that joining, appending and shortening a recording share on
// its folder: finding the channel files that `metadata.json` names, moving
// the end times of its sessions (and adding an imported microphone), and
// swapping rewritten channel files in from a work folder without ever losing
// the old ones before the caller has written the new metadata.
//
// The metadata is a raw JSON document edited in place; whatever these
// operations do not touch stays as it was.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// The channel files of a recording, plain names inside its folder.
struct ChannelFiles {
  std::string display;                      // the screen video's playlist
  std::optional<std::string> microphone;    // `recorder_output_file` of "microphone"
  std::optional<std::string> system_audio;  // of "systemAudio"
  std::optional<std::string> camera;        // of "camera", else of "webcam"

  friend bool operator==(const ChannelFiles&, const ChannelFiles&) = default;
};

// The channel files `metadata` names. The screen video is the only session's
// `outputFilename` of the first recorder of type "display". InvalidConfig:
//   "the recording has no screen video"    no display recorder;
//   "a recording that was paused and resumed cannot be extended yet"
//                                          not exactly one session;
//   "the screen video has no file"         its `outputFilename` is no plain
//                                          name inside the folder.
// Only reads.
Result<ChannelFiles, RecordingError> recording_channel_files(const core::Json& metadata);

// `outputFilename` of the first session of the first recorder whose `type`
// is `type`, when it is a plain name inside the folder; later recorders of
// that type are never consulted.
std::optional<std::string> recorder_output_file(const core::Json& metadata, std::string_view type);

// Moves the end of the recording by `delta_ms` (negative to shorten): the
// end times of the first session of every recorder and of the first
// top-level session (`extend_session_end_times`). With `audio_file`, then
// appends the imported microphone recorder that plays it:
//   {"configuration": {"deviceId": "imported"},
//    "id": "channel-<n>-microphone",       n: the file name's text after its
//                                          leading "channel-"s, up to "-"
//    "sessions": [the first top-level session (as moved) with
//                 `outputFilename` set to the file],
//    "type": "microphone"}
// Finally normalises the whole document (`recording_integerize_json_numbers`:
// keys sorted, whole floats as integers). Never fails: members of another
// shape are skipped.
void adjust_recording_metadata(core::Json& metadata, double delta_ms, const std::optional<std::string>& audio_file);

// The swap of `replace_channel_files`, kept undoable until the caller has
// written the metadata that names the new files. Move-only. Dropping it
// without `commit` rolls back.
class ChannelFileReplacement {
 public:
  ChannelFileReplacement(ChannelFileReplacement&& other) noexcept;
  ChannelFileReplacement& operator=(ChannelFileReplacement&& other) noexcept;
  ChannelFileReplacement(const ChannelFileReplacement&) = delete;
  ChannelFileReplacement& operator=(const ChannelFileReplacement&) = delete;
  ~ChannelFileReplacement();

  // Makes the swap final: deletes the old files set aside and the work
  // folder with anything left in it (failures are ignored; nothing of the
  // recording depends on them).
  void commit();

  // Puts the recording folder and the work folder back exactly as they were
  // before the swap. Io with the path of an entry that could not go back;
  // what could not be put back then stays in the aside folder (".old"),
  // never deleted.
  Result<void, RecordingError> roll_back();

  // The folder holding the old files until commit or roll back.
  const std::filesystem::path& aside_folder() const { return aside_; }

 private:
  friend Result<ChannelFileReplacement, RecordingError> replace_channel_files(const std::filesystem::path&,
                                                                              const std::filesystem::path&,
                                                                              const std::vector<std::string>&);
  ChannelFileReplacement(std::filesystem::path folder, std::filesystem::path work_folder);

  std::filesystem::path folder_;
  std::filesystem::path work_folder_;
  std::filesystem::path aside_;          // made inside `folder_`
  std::vector<std::string> set_aside_;   // names moved from `folder_` into `aside_`
  std::vector<std::string> moved_in_;    // names moved from `work_folder_` into `folder_`
  bool open_ = false;                    // neither committed nor rolled back
};

// Replaces the channel files `names` of the recording `folder` with what the
// work folder holds (`work_folder` must lie on the same file system,
// normally inside `folder`):
// 1. The old files go aside into a new folder ".old" (".old-2", ... when that
//    name is taken) inside `folder`: every entry that is not a folder and
//    whose name equals a name N of `names` or, for a playlist N (ending in
//    ".m3u8"), is one of its segments: the stem of N (`playlist_stem`), "-",
//    digits and an extension ("channel-1-display-0-0001.m4s"). Folders are
//    left in place.
// 2. Every entry of the work folder moves into `folder` under its own name;
//    a file already there under that name goes aside first. A folder in the
//    way makes the move fail.
// Entries are visited in name order. Errors (after which everything is put
// back as it was and the aside folder is removed):
//   Io with `folder` or `work_folder` when it cannot be listed;
//   Io with the aside folder when it cannot be made;
//   Io with the path of the entry whose move failed.
// On success the caller writes the metadata that names the new files and
// then commits; a failed metadata write rolls back.
Result<ChannelFileReplacement, RecordingError> replace_channel_files(const std::filesystem::path& folder,
                                                                     const std::filesystem::path& work_folder,
                                                                     const std::vector<std::string>& names);

}  // namespace kr::recording
