#include "project/package/import.hpp"

#include <cstdint>
#include <system_error>

#include "core/free_name.hpp"
#include "core/id.hpp"
#include "core/posix_file.hpp"
#include "core/private_files.hpp"
#include "core/rename_no_replace.hpp"
#include "core/utf8.hpp"
#include "core/work_file_hold.hpp"
#include "project/package/package_files.hpp"

namespace kr::project {

namespace fs = std::filesystem;

fs::path unique_package_path(const fs::path& projects_folder, std::string_view name) {
  const std::string extension = "." + std::string(kPackageExtension);
  for (std::uint64_t n = 1;; ++n) {
    fs::path candidate = projects_folder / core::numbered_name(name, n, extension);
    // Asked without following links: a dangling link holds its name too.
    std::error_code error;
    const fs::file_status status = fs::symlink_status(candidate, error);
    if (error || status.type() == fs::file_type::not_found) return candidate;
  }
}

std::string imported_package_name(const fs::path& source) {
  std::string_view rest = source.native();
  std::string_view last;
  while (true) {
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    const auto slash = rest.rfind('/');
    last = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    if (last != ".") break;
    rest.remove_suffix(last.size());
  }
  if (last.empty() || last == "..") return "Imported";
  const auto dot = last.rfind('.');
  if (dot != std::string_view::npos && dot != 0) last = last.substr(0, dot);
  return core::utf8_lossy(last);
}

bool is_import_staging_name(std::string_view name) {
  if (!name.starts_with(kImportStagingPrefix)) return false;
  return core::is_id_text(name.substr(kImportStagingPrefix.size()));
}

Result<fs::path, core::ProjectError> rename_to_free_package_path(const fs::path& folder, const fs::path& projects_folder,
                                                               std::string_view name) {
  while (true) {
    const fs::path target = unique_package_path(projects_folder, name);
    auto moved = core::rename_no_replace(folder, target);
    if (!moved) return fail(core::ProjectError::io(target, moved.error()));
    if (*moved) return target;
  }
}

Result<ImportedPackage, core::ProjectError> import_package(const fs::path& source, const fs::path& projects_folder,
                                                          const ImportProgress& progress) {
  if (!is_project_package(source)) return fail(core::ProjectError::not_a_package(source));
  std::error_code error;
  fs::create_directories(projects_folder, error);
  if (error) return fail(core::ProjectError::io(projects_folder, error));
  progress.bytes.set_total(directory_size(source));
  const std::string name = imported_package_name(source);
  const fs::path staging = projects_folder / (std::string(kImportStagingPrefix) + core::new_id());

  auto finish = [&]() -> Result<ImportedPackage, core::ProjectError> {
    // Held while the copy goes in, so that another instance's start leaves
    // it alone; one a killed import left is swept.
    if (auto made = core::make_folder(staging, 0755); !made) return fail(core::ProjectError::io(staging, made.error()));
    auto hold = core::WorkFileHold::open(staging);
    if (!hold) return fail(core::ProjectError::io(staging, hold.error()));
    KR_TRY_ASSIGN(std::vector<std::string> skipped, copy_dir_recursive(source, staging, progress));
    // A project.json that was a link was not copied: what arrived is no package.
    if (!is_project_package(staging)) return fail(core::ProjectError::not_a_package(source));
    // The recording holds what was typed while it ran: the copy is the
    // user's alone, whoever could read the original.
    if (std::error_code ignored; fs::is_directory(staging / "recording", ignored))
      (void)core::make_tree_private(staging / "recording");
    KR_TRY_ASSIGN(fs::path target, rename_to_free_package_path(staging, projects_folder, name));
    return ImportedPackage{std::move(target), std::move(skipped)};
  };
  auto result = finish();
  if (!result) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
  }
  return result;
}

}  // namespace kr::project
