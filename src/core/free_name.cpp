#include "core/free_name.hpp"

#include <fcntl.h>

namespace kr::core {

std::string numbered_name(std::string_view stem, std::uint64_t n, std::string_view extension) {
  std::string name(stem);
  if (n != 1) name += " " + std::to_string(n);
  name += extension;
  return name;
}

Result<ClaimedFile, ProjectError> claim_free_file(const std::filesystem::path& folder, std::string_view stem,
                                                  std::string_view extension) {
  for (std::uint64_t n = 1;; ++n) {
    std::filesystem::path candidate = folder / numbered_name(stem, n, extension);
    auto file = FileDescriptor::open(candidate, O_WRONLY | O_CREAT | O_EXCL);
    if (file) return ClaimedFile{std::move(candidate), std::move(*file)};
    if (file.error() != std::errc::file_exists) return fail(ProjectError::io(std::move(candidate), file.error()));
  }
}

}  // namespace kr::core
