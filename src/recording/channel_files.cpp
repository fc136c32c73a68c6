#include "recording/channel_files.hpp"

#include <algorithm>

#include "core/posix_file.hpp"
#include "core/private_files.hpp"
#include "recording/folder_json.hpp"
#include "recording/join_source.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using core::Json;

constexpr std::string_view kAsideName = ".old";
constexpr int kAsideAttempts = 1000;

// "channel-2-microphone-0.m4a" gives "2".
std::string channel_text(std::string_view file_name) {
  constexpr std::string_view kPrefix = "channel-";
  while (file_name.starts_with(kPrefix)) file_name.remove_prefix(kPrefix.size());
  return std::string(file_name.substr(0, file_name.find('-')));
}

struct FolderEntry {
  std::string name;
  bool is_folder = false;
};

// The entries of `folder` that can be read, in name order.
Result<std::vector<FolderEntry>, RecordingError> list_folder(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return fail(RecordingError::io(folder, ec));
  std::vector<FolderEntry> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(RecordingError::io(folder, ec));
    std::error_code type_ec;
    const fs::file_status status = it->symlink_status(type_ec);
    if (type_ec) continue;
    entries.push_back({it->path().filename().string(), fs::is_directory(status)});
  }
  if (ec) return fail(RecordingError::io(folder, ec));
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return entries;
}

// "0001.m4s": digits, a point and a name extension of letters and digits.
bool is_segment_suffix(std::string_view rest) {
  const std::size_t digits = rest.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string_view::npos || rest[digits] != '.') return false;
  const std::string_view extension = rest.substr(digits + 1);
  return !extension.empty() && std::all_of(extension.begin(), extension.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// Whether the entry `name` is one of the channel files `names` or a segment
// of one of their playlists. Only a playlist has segments: a plain file
// named "c" must not take every "c-..." entry with it.
bool is_replaced(std::string_view name, const std::vector<std::string>& names) {
  for (const std::string& replaced : names) {
    if (name == replaced) return true;
    if (!replaced.ends_with(".m3u8")) continue;
    const std::string prefix = playlist_stem(replaced) + "-";
    if (name.starts_with(prefix) && is_segment_suffix(name.substr(prefix.size()))) return true;
  }
  return false;
}

// A new, empty folder ".old" (or ".old-<n>" when that name is taken: an
// earlier swap that never ended may have left one, and its files are not
// ours to drop).
Result<fs::path, RecordingError> make_aside_folder(const fs::path& folder) {
  for (int attempt = 1; attempt <= kAsideAttempts; ++attempt) {
    std::string name(kAsideName);
    if (attempt > 1) name += "-" + std::to_string(attempt);
    const fs::path aside = folder / name;
    auto made = core::make_folder(aside, core::kPrivateFolderMode);
    if (!made) return fail(RecordingError::io(aside, made.error()));
    if (*made) return aside;
  }
  return fail(RecordingError::io(folder / kAsideName, std::make_error_code(std::errc::file_exists)));
}

Result<void, RecordingError> move_entry(const fs::path& from, const fs::path& to, const fs::path& reported) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) return fail(RecordingError::io(reported, ec));
  return {};
}

}  // namespace

Result<ChannelFiles, RecordingError> recording_channel_files(const Json& metadata) {
  const Json* display = first_recorder(metadata, {"display"});
  if (!display) return fail(RecordingError::invalid_config("the recording has no screen video"));
  const Json* sessions = core::json_member(*display, "sessions");
  if (!sessions || !sessions->is_array() || sessions->size() != 1)
    return fail(RecordingError::invalid_config("a recording that was paused and resumed cannot be extended yet"));
  auto file = recording_file_name(core::json_member((*sessions)[0], "outputFilename"));
  if (!file) return fail(RecordingError::invalid_config("the screen video has no file"));

  ChannelFiles files;
  files.display = std::move(*file);
  files.microphone = recorder_output_file(metadata, "microphone");
  files.system_audio = recorder_output_file(metadata, "systemAudio");
  files.camera = recorder_output_file(metadata, "camera");
  if (!files.camera) files.camera = recorder_output_file(metadata, "webcam");
  return files;
}

std::optional<std::string> recorder_output_file(const Json& metadata, std::string_view type) {
  const Json* recorder = first_recorder(metadata, {type});
  if (!recorder) return std::nullopt;
  const Json* session = first_session(*recorder);
  if (!session) return std::nullopt;
  return recording_file_name(core::json_member(*session, "outputFilename"));
}

void adjust_recording_metadata(Json& metadata, double delta_ms, const std::optional<std::string>& audio_file) {
  Json* recorders = core::json_member(metadata, "recorders");
  if (recorders && !recorders->is_array()) recorders = nullptr;
  if (recorders)
    for (Json& recorder : *recorders)
      if (Json* session = first_session(recorder)) extend_session_end_times(delta_ms, *session);

  Json* sessions = core::json_member(metadata, "sessions");
  Json* first = sessions && sessions->is_array() && !sessions->empty() ? &(*sessions)[0] : nullptr;
  if (first) extend_session_end_times(delta_ms, *first);

  if (audio_file && recorders) {
    Json session = first && first->is_object() ? *first : Json::object();
    session["outputFilename"] = *audio_file;
    Json configuration = Json::object();
    configuration["deviceId"] = "imported";
    Json recorder = Json::object();
    recorder["configuration"] = std::move(configuration);
    recorder["id"] = "channel-" + channel_text(*audio_file) + "-microphone";
    recorder["sessions"] = Json::array({std::move(session)});
    recorder["type"] = "microphone";
    recorders->push_back(std::move(recorder));
  }
  metadata = recording_integerize_json_numbers(std::move(metadata));
}

ChannelFileReplacement::ChannelFileReplacement(fs::path folder, fs::path work_folder)
    : folder_(std::move(folder)), work_folder_(std::move(work_folder)) {}

ChannelFileReplacement::ChannelFileReplacement(ChannelFileReplacement&& other) noexcept
    : folder_(std::move(other.folder_)),
      work_folder_(std::move(other.work_folder_)),
      aside_(std::move(other.aside_)),
      set_aside_(std::move(other.set_aside_)),
      moved_in_(std::move(other.moved_in_)),
      open_(std::exchange(other.open_, false)) {}

ChannelFileReplacement& ChannelFileReplacement::operator=(ChannelFileReplacement&& other) noexcept {
  if (this != &other) {
    if (open_) (void)roll_back();
    folder_ = std::move(other.folder_);
    work_folder_ = std::move(other.work_folder_);
    aside_ = std::move(other.aside_);
    set_aside_ = std::move(other.set_aside_);
    moved_in_ = std::move(other.moved_in_);
    open_ = std::exchange(other.open_, false);
  }
  return *this;
}

ChannelFileReplacement::~ChannelFileReplacement() {
  if (open_) (void)roll_back();
}

void ChannelFileReplacement::commit() {
  if (!open_) return;
  open_ = false;
  std::error_code ignored;
  fs::remove_all(aside_, ignored);
  fs::remove_all(work_folder_, ignored);
}

Result<void, RecordingError> ChannelFileReplacement::roll_back() {
  if (!open_) return {};
  open_ = false;
  std::optional<RecordingError> first_error;
  auto put_back = [&](const fs::path& from, const fs::path& to) {
    if (auto moved = move_entry(from, to, from); !moved && !first_error) first_error = std::move(moved.error());
  };
  for (auto name = moved_in_.rbegin(); name != moved_in_.rend(); ++name)
    put_back(folder_ / *name, work_folder_ / *name);
  for (auto name = set_aside_.rbegin(); name != set_aside_.rend(); ++name) put_back(aside_ / *name, folder_ / *name);
  moved_in_.clear();
  set_aside_.clear();
  // Not recursive: whatever could not go back stays there.
  std::error_code ignored;
  fs::remove(aside_, ignored);
  if (first_error) return fail(std::move(*first_error));
  return {};
}

Result<ChannelFileReplacement, RecordingError> replace_channel_files(const fs::path& folder,
                                                                     const fs::path& work_folder,
                                                                     const std::vector<std::string>& names) {
  KR_TRY_ASSIGN(std::vector<FolderEntry> entries, list_folder(folder));
  KR_TRY_ASSIGN(std::vector<FolderEntry> incoming, list_folder(work_folder));
  ChannelFileReplacement swap(folder, work_folder);
  KR_TRY_ASSIGN(swap.aside_, make_aside_folder(folder));
  swap.open_ = true;

  auto failed = [&](RecordingError error) -> Result<ChannelFileReplacement, RecordingError> {
    (void)swap.roll_back();
    return fail(std::move(error));
  };
  auto set_aside = [&](const std::string& name) -> Result<void, RecordingError> {
    KR_TRY(move_entry(folder / name, swap.aside_ / name, folder / name));
    swap.set_aside_.push_back(name);
    return {};
  };

  for (const FolderEntry& entry : entries) {
    if (entry.is_folder || !is_replaced(entry.name, names)) continue;
    if (auto moved = set_aside(entry.name); !moved) return failed(std::move(moved.error()));
  }
  for (const FolderEntry& entry : incoming) {
    const fs::path target = folder / entry.name;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (ec && status.type() != fs::file_type::not_found) return failed(RecordingError::io(target, ec));
    if (fs::is_directory(status)) return failed(RecordingError::io(target, std::make_error_code(std::errc::is_a_directory)));
    if (fs::exists(status))
      if (auto moved = set_aside(entry.name); !moved) return failed(std::move(moved.error()));
    if (auto moved = move_entry(work_folder / entry.name, target, target); !moved) return failed(std::move(moved.error()));
    swap.moved_in_.push_back(entry.name);
  }
  return swap;
}

}  // namespace kr::recording
