#include "recording/folder_edit.hpp"

#include <cmath>
#include <cstdio>

#include "core/files.hpp"
#include "core/json/json_writer.hpp"
#include "core/private_files.hpp"
#include "recording/channel_files.hpp"
#include "recording/folder_json.hpp"
#include "recording/folder_model.hpp"
#include "recording/metadata_writer.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;

// The names of the entries of `folder`; none when it cannot be listed.
std::optional<std::set<std::string>> entry_names(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  std::set<std::string> names;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.insert(it->path().filename().string());
  return names;
}

// Takes out again what was added to a folder after it was looked at: the
// entries it did not have, or the whole folder when it did not exist.
class AddedEntries {
 public:
  explicit AddedEntries(fs::path folder) : folder_(std::move(folder)), before_(entry_names(folder_)) {}
  AddedEntries(const AddedEntries&) = delete;
  AddedEntries& operator=(const AddedEntries&) = delete;
  ~AddedEntries() {
    if (folder_.empty()) return;
    std::error_code ec;
    if (!before_) {
      if (fs::is_directory(folder_, ec)) fs::remove_all(folder_, ec);
      return;
    }
    const auto now = entry_names(folder_);
    if (!now) return;
    for (const std::string& name : *now)
      if (!before_->contains(name)) fs::remove_all(folder_ / name, ec);
  }
  void keep() { folder_.clear(); }

 private:
  fs::path folder_;
  std::optional<std::set<std::string>> before_;
};

}  // namespace

std::uint32_t whole_frame_rate(double fps) {
  const double rounded = std::round(fps);
  if (!(rounded >= 1)) return 1;
  if (rounded > 120) return 120;
  return static_cast<std::uint32_t>(rounded);
}

std::string seconds_text(double ms) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", ms / 1000.0);
  return text;
}

std::vector<std::string> ffmpeg_job_head() {
  return {"-y", "-nostdin", "-hide_banner", "-loglevel", "error", "-progress", "pipe:1", "-nostats"};
}

void add_ffmpeg_input(std::vector<std::string>& args, const fs::path& file, media::InputOrigin origin) {
  for (std::string& option : media::input_file_options(file, origin)) args.push_back(std::move(option));
  fs::path absolute = file;
  if (!absolute.is_absolute()) {
    std::error_code ec;
    absolute = fs::absolute(file, ec);
    if (ec) absolute = fs::path(".") / file;
  }
  args.push_back("-i");
  args.push_back(absolute.string());
}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

WorkFolder::~WorkFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

Result<WorkFolder, RecordingError> make_work_folder(const fs::path& folder, std::string_view name) {
  const fs::path path = folder / name;
  std::error_code ec;
  fs::remove_all(path, ec);  // what an earlier attempt left
  ec.clear();
  if (auto made = core::create_private_folders(path); !made) ec = made.error();
  if (ec || !fs::is_directory(path)) return fail(RecordingError::io(path, ec ? ec : std::make_error_code(std::errc::not_a_directory)));
  return WorkFolder(path);
}

Result<std::string, RecordingError> recording_metadata_text(const core::Json& metadata) {
  core::Json document = recording_integerize_json_numbers(metadata);
  std::string text = core::write_json_pretty(document);
  // A document that would not open again is never written.
  auto model = recording_metadata_from_value(std::move(document));
  if (!model) return fail(RecordingError::json(std::move(model.error())));
  return text;
}

Result<void, RecordingError> check_stage(const FolderEditCheck& check, FolderEditStage stage) {
  if (!check) return {};
  return check(stage);
}

Result<void, RecordingError> finish_folder_edit(const fs::path& folder, WorkFolder work_folder,
                                                const std::vector<std::string>& replaced, const core::Json& metadata,
                                                const std::function<Result<void, RecordingError>()>& copy_in,
                                                const fs::path& added_folder, const FolderEditCheck& check) {
  KR_TRY_ASSIGN(std::string text, recording_metadata_text(metadata));
  KR_TRY_ASSIGN(ChannelFileReplacement swap, replace_channel_files(folder, work_folder.path(), replaced));
  // From here the swap owns the work folder: a roll back puts the new files
  // back into it, and the guard removes it afterwards.
  KR_TRY(check_stage(check, FolderEditStage::FilesSwapped));
  std::optional<AddedEntries> added;
  if (copy_in) {
    added.emplace(added_folder);
    KR_TRY(copy_in());
    KR_TRY(check_stage(check, FolderEditStage::CursorImagesCopied));
  }
  const fs::path metadata_path = folder / kMetadataFileName;
  if (auto written = core::atomic_write(metadata_path, text, core::kPrivateFileMode); !written)
    return fail(RecordingError::io(metadata_path, written.error().text()));
  if (added) added->keep();
  swap.commit();
  work_folder.keep();  // committing removed it
  return {};
}

}  // namespace kr::recording
