#include "session/package_import.hpp"

#include <string>

#include "core/utf8.hpp"
#include "project/package/import.hpp"
#include "project/package/package_files.hpp"
#include "session/package_create.hpp"

namespace kr::session {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOtherExtension = "ruzadevoridi";

// The last component of a path, a trailing separator ignored.
fs::path last_component(const fs::path& path) {
  fs::path name = path.filename();
  if (name.empty()) name = path.parent_path().filename();
  return name;
}

// The text after the last "." of `name`, when that dot is not its first
// character; "." and ".." have none.
std::optional<std::string> extension_of(const std::string& name) {
  if (name == "." || name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

// Paths compared component by component, so a trailing separator makes no
// difference.
bool same_folder(const fs::path& a, const fs::path& b) {
  return a.lexically_normal().lexically_relative(b.lexically_normal()) == ".";
}

}  // namespace

Result<fs::path, SessionError> import_ruzadevoridi_package(const fs::path& path, const project::ImportProgress& progress,
                                                          const fs::path& projects_folder) {
  const std::string name = last_component(path).string();
  const std::optional<std::string> extension = extension_of(name);
  if (!extension || *extension != kOtherExtension) return path;

  fs::path folder = path.lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();
  if (same_folder(folder.parent_path(), projects_folder) && project::is_project_package(path)) {
    std::string base = core::utf8_lossy(name.substr(0, name.size() - extension->size() - 1));
    if (base.empty()) base = "Recording";
    auto target = project::rename_to_free_package_path(folder, projects_folder, base);
    if (!target)
      return fail(SessionError(std::move(target.error()))
                      .with_context("renaming " + core::path_display(path) + " to ." +
                                    std::string(project::kPackageExtension)));
    return std::move(*target);
  }

  auto imported = project::import_package(path, projects_folder, progress);
  if (!imported) return fail(SessionError(std::move(imported.error())).with_context("importing " + core::path_display(path)));
  return std::move(imported->path);
}

Result<fs::path, SessionError> import_ruzadevoridi_package(const fs::path& path, const project::ImportProgress& progress) {
  return import_ruzadevoridi_package(path, progress, projects_dir());
}

}  // namespace kr::session
