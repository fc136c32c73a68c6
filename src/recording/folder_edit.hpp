#pragma once
// What joining, appending and shortening share when they rewrite a recording
// folder in place: the work folder that ffmpeg fills, the small formats of
// their command lines, and the last steps that make the new media and the
// new `metadata.json` final together. Until the very end nothing of the
// recording is lost: the old channel files wait aside (`replace_channel_files`),
// cursor images copied in are taken out again, and a failure at any step
// leaves the folder exactly as it was.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "media/ffmpeg.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// The steps after which a folder edit can still fail and must leave the
// folder as it was.
enum class FolderEditStage {
  Encoded,             // ffmpeg has filled the work folder
  InputsMerged,        // event files and cursor index are in the work folder too
  FilesSwapped,        // the new media is in place, the old set aside
  CursorImagesCopied,  // the appended cursor images are in the base folder
};

// Asked after each stage; a failure it returns ends the operation as a real
// failure there would. Empty in the program; tests inject faults with it.
using FolderEditCheck = std::function<Result<void, RecordingError>(FolderEditStage)>;

// The frame rate a rewritten screen video gets: `fps` rounded to a whole
// number (halves away from zero), held to 1..120 (NaN gives 1).
std::uint32_t whole_frame_rate(double fps);

// Milliseconds as seconds with exactly three decimals: 12345.6 gives
// "12.346".
std::string seconds_text(double ms);

// The head of every argument list run with `run_ffmpeg_job`.
std::vector<std::string> ffmpeg_job_head();

// Appends "-protocol_whitelist" "file" (for a playlist of the program's own
// recording also "-allowed_extensions" "ALL"), "-i" and `file` made absolute,
// so that no name reads as an option or a protocol.
void add_ffmpeg_input(std::vector<std::string>& args, const std::filesystem::path& file, media::InputOrigin origin);

// A work folder inside a recording folder, removed with everything in it
// when the guard is dropped, unless `keep` was called (the swap of the
// channel files takes it over then).
class WorkFolder {
 public:
  WorkFolder(WorkFolder&& other) noexcept;
  WorkFolder& operator=(WorkFolder&&) = delete;
  WorkFolder(const WorkFolder&) = delete;
  ~WorkFolder();

  const std::filesystem::path& path() const { return path_; }
  void keep() { path_.clear(); }

 private:
  friend Result<WorkFolder, RecordingError> make_work_folder(const std::filesystem::path&, std::string_view);
  explicit WorkFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// `folder / name`, first removed with whatever an earlier attempt left in
// it, then made anew. Io with its path when it cannot be made.
Result<WorkFolder, RecordingError> make_work_folder(const std::filesystem::path& folder, std::string_view name);

// The document as every recording folder stores it (`recording_integerize_json_numbers`,
// two-space indentation), checked to read back as recording metadata.
Result<std::string, RecordingError> recording_metadata_text(const core::Json& metadata);

// The last steps of a folder edit whose new files wait in `work_folder`:
// swaps them in for `replaced` (`replace_channel_files`), runs `copy_in` when
// given (it may only add files to `added_folder`, such as cursor images),
// writes `metadata` over `metadata.json` through `atomic_write`, and only
// then makes the swap final. Any failure before that puts the folder back
// as it was: the swap rolled back, the files `copy_in` added removed, the
// work folder gone.
Result<void, RecordingError> finish_folder_edit(const std::filesystem::path& folder, WorkFolder work_folder,
                                                const std::vector<std::string>& replaced,
                                                const core::Json& metadata,
                                                const std::function<Result<void, RecordingError>()>& copy_in,
                                                const std::filesystem::path& added_folder,
                                                const FolderEditCheck& check);

// Runs `check` at `stage` when there is one.
Result<void, RecordingError> check_stage(const FolderEditCheck& check, FolderEditStage stage);

}  // namespace kr::recording
