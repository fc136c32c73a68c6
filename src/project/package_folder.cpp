#include "project/package/package_folder.hpp"

#include <string>
#include <system_error>

#include "core/files.hpp"
#include "core/project_error.hpp"

namespace kr::project {

namespace fs = std::filesystem;

Result<void> check_package_folder(const fs::path& package_dir) {
  std::error_code error;
  if (package_dir.empty() || !fs::is_directory(fs::status(package_dir, error)) || error) {
    return fail_with(std::string(kPackageFolderGone));
  }
  return {};
}

Result<fs::path> package_subfolder(const fs::path& package_dir, std::string_view name) {
  KR_TRY(check_package_folder(package_dir));
  if (!core::is_plain_name(name)) return fail_with("not a plain folder name: " + std::string(name));
  const fs::path folder = package_dir / name;
  // One level only: a package folder that went in the meantime makes this
  // fail instead of coming back.
  std::error_code error;
  fs::create_directory(folder, error);
  if (error == std::errc::no_such_file_or_directory) return fail_with(std::string(kPackageFolderGone));
  if (!error || error == std::errc::file_exists) {
    error.clear();
    if (!fs::is_directory(fs::status(folder, error)) && !error) error = std::make_error_code(std::errc::not_a_directory);
  }
  if (error) return fail_with("could not create the folder " + core::path_display(folder) + ": " + error.message());
  return folder;
}

Result<fs::path> write_into_package(const fs::path& package_dir, std::string_view folder, std::string_view file_name,
                                    std::string_view bytes) {
  fs::path target_folder = package_dir;
  if (folder.empty()) {
    KR_TRY(check_package_folder(package_dir));
  } else {
    KR_TRY_ASSIGN(target_folder, package_subfolder(package_dir, folder));
  }
  if (!core::is_plain_name(file_name)) return fail_with("not a plain file name: " + std::string(file_name));
  const fs::path target = target_folder / file_name;
  if (auto written = core::atomic_write(target, bytes); !written) return fail_with(written.error().display());
  return target;
}

}  // namespace kr::project
