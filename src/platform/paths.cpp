#include "platform/paths.hpp"

#include <map>
#include <mutex>
#include <string>

#include "core/id.hpp"
#include "core/private_files.hpp"
#include "core/work_file_hold.hpp"

namespace kr::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStandInPrefix = "kestrova-";
constexpr std::size_t kStandInTagLength = 6;

struct StandIn {
  fs::path folder;
  core::WorkFileHold hold;
};

}  // namespace

Result<fs::path, std::error_code> stand_in_folder(std::string_view purpose) {
  static std::mutex mutex;
  static std::map<std::string, StandIn, std::less<>> made;  // kept, and held, for the process's life
  const std::lock_guard lock(mutex);
  std::error_code error;
  fs::path temp = fs::temp_directory_path(error);
  if (error) temp = "/tmp";
  // The one made before, unless the temporary folder changed since or the
  // folder is gone (tests point TMPDIR at folders of their own).
  if (auto it = made.find(purpose);
      it != made.end() && it->second.folder.parent_path() == temp && fs::is_directory(it->second.folder, error))
    return it->second.folder;
  KR_TRY_ASSIGN(auto held, core::make_held_work_folder(temp, std::string(kStandInPrefix) + std::string(purpose)));
  auto& entry = made[std::string(purpose)];
  entry = StandIn{std::move(held.first), std::move(held.second)};
  return entry.folder;
}

bool is_stand_in_folder_name(std::string_view name, std::string_view purpose) {
  if (!name.starts_with(kStandInPrefix)) return false;
  name.remove_prefix(kStandInPrefix.size());
  if (!name.starts_with(purpose)) return false;
  name.remove_prefix(purpose.size());
  return name.size() == 1 + kStandInTagLength && name.front() == '-' &&
         core::is_id_text(name.substr(1), kStandInTagLength);
}

}  // namespace kr::platform
