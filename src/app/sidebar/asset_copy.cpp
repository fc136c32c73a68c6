#include "app/sidebar/asset_copy.hpp"

#include <system_error>

#include "core/files.hpp"
#include "core/utf8.hpp"
#include "project/package_folder.hpp"

namespace kr::app {

namespace fs = std::filesystem;

Result<std::string> copy_into_assets(const fs::path& package_dir, const fs::path& source) {
  const std::string name = core::utf8_lossy(source.filename().string());
  KR_TRY(project::check_package_folder(package_dir));
  KR_TRY_ASSIGN(const fs::path target, core::join_confined(package_dir / "assets", name));
  // Copying the asset onto itself would empty it: it is in place already.
  std::error_code error;
  if (fs::equivalent(source, target, error)) return name;
  auto bytes = core::read_file(source);
  if (!bytes) return fail_with("Could not read " + core::utf8_lossy(source.string()) + ": " + bytes.error().message());
  KR_TRY(project::write_into_package(package_dir, "assets", name, *bytes));
  return name;
}

}  // namespace kr::app
