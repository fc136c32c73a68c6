#include "project/package_folder.hpp"

#include <string>
#include <system_error>

#include "core/files.hpp"
#include "core/posix_file.hpp"
#include "core/private_files.hpp"
#include "core/project_error.hpp"

namespace kr::project {

namespace fs = std::filesystem;

bool is_private_package(const fs::path& package_dir) {
  const auto status = core::file_status(package_dir);
  return status && status->is_folder() && (status->mode & 077) == 0;
}

unsigned package_file_mode(const fs::path& package_dir) {
  return is_private_package(package_dir) ? core::kPrivateFileMode : 0644;
}

Result<void> check_package_folder(const fs::path& package_dir) {
  std::error_code error;
  if (package_dir.empty() || !fs::is_directory(fs::status(package_dir, error)) || error) {
    return fail_with(std::string(kPackageFolderGone));
  }
  return {};
}

Result<void, core::ProjectError> check_package_folder_io(const fs::path& package_dir) {
  if (!check_package_folder(package_dir)) return fail(core::ProjectError::io(package_dir, std::string(kPackageFolderGone)));
  return {};
}

namespace {

enum class Subfolder { Made, Gone, NotPlain, Failed };

// Makes the folder `name` inside the existing `package_dir`; `error` holds
// the system's reason of a Failed one.
Subfolder make_subfolder(const fs::path& package_dir, std::string_view name, std::error_code& error) {
  if (!check_package_folder(package_dir)) return Subfolder::Gone;
  if (!core::is_plain_name(name)) return Subfolder::NotPlain;
  const fs::path folder = package_dir / name;
  // One level only: a package folder that went in the meantime makes this
  // fail instead of coming back.
  const bool made = fs::create_directory(folder, error);
  if (error == std::errc::no_such_file_or_directory) return Subfolder::Gone;
  // A private package's folders are private too.
  if (made && !error && is_private_package(package_dir)) {
    std::error_code ignored;
    fs::permissions(folder, fs::perms(core::kPrivateFolderMode), ignored);
  }
  if (!error || error == std::errc::file_exists) {
    error.clear();
    if (!fs::is_directory(fs::status(folder, error)) && !error) error = std::make_error_code(std::errc::not_a_directory);
  }
  return error ? Subfolder::Failed : Subfolder::Made;
}

}  // namespace

Result<fs::path> package_subfolder(const fs::path& package_dir, std::string_view name) {
  std::error_code error;
  switch (make_subfolder(package_dir, name, error)) {
    case Subfolder::Made: return package_dir / name;
    case Subfolder::Gone: return fail_with(std::string(kPackageFolderGone));
    case Subfolder::NotPlain: return fail_with("not a plain folder name: " + std::string(name));
    case Subfolder::Failed: break;
  }
  return fail_with("could not create the folder " + core::path_display(package_dir / name) + ": " + error.message());
}

Result<fs::path, core::ProjectError> package_subfolder_io(const fs::path& package_dir, std::string_view name) {
  std::error_code error;
  switch (make_subfolder(package_dir, name, error)) {
    case Subfolder::Made: return package_dir / name;
    case Subfolder::Gone: return fail(core::ProjectError::io(package_dir, std::string(kPackageFolderGone)));
    case Subfolder::NotPlain: return fail(core::ProjectError::io(package_dir / name, "not a plain folder name"));
    case Subfolder::Failed: break;
  }
  return fail(core::ProjectError::io(package_dir / name, error));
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
  if (auto written = core::atomic_write(target, bytes, package_file_mode(package_dir)); !written)
    return fail_with(written.error().display());
  return target;
}

}  // namespace kr::project
