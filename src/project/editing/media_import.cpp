#include "project/editing/media_import.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "core/atomic_file.hpp"
#include "core/id.hpp"
#include "core/posix_file.hpp"
#include "core/project_error.hpp"
#include "core/sha256.hpp"
#include "core/utf8.hpp"
#include "project/package_folder.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

std::string failure(std::string_view what, const fs::path& path, std::error_code error) {
  return std::string(what) + " " + core::path_display(path) + ": " + error.message();
}

// Streams `in` into `out`, feeding every chunk to `digest`; the failure as a
// sentence.
Result<void, std::string> copy_hashing(int in, const fs::path& source, int out, const fs::path& copy,
                                       core::Sha256& digest) {
  std::vector<char> buffer(kChunkBytes);
  for (;;) {
    auto got = core::read_some(in, buffer);
    if (!got) return fail(failure("could not read", source, got.error()));
    if (*got == 0) return {};
    const std::string_view chunk(buffer.data(), *got);
    digest.update(chunk);
    if (auto written = core::write_all(out, chunk); !written) {
      return fail(failure("could not write", copy, written.error()));
    }
  }
}

// The source's file name for the stored name; "media" when it has none or it
// is not UTF-8.
std::string stored_file_name(const fs::path& source) {
  const std::string name = source.filename().string();
  if (name.empty() || name == "." || name == ".." || !core::is_valid_utf8(name)) return "media";
  return name;
}

}  // namespace

Result<MediaItem> import_media_file(const fs::path& package_dir, const fs::path& source,
                                    std::optional<double> duration_ms, bool has_audio) {
  const auto kind = media_kind_of_path(source);
  if (!kind) return fail_with("not an image, video or audio file: " + core::path_display(source));

  auto in = core::FileDescriptor::open(source, O_RDONLY);
  if (!in) return fail_with(failure("could not read", source, in.error()));

  KR_TRY_ASSIGN(const fs::path media_dir, package_subfolder(package_dir, "media"));

  // A name of its own per import, so concurrent imports never share a file.
  // Its target is named by its digest, once the copy is complete.
  const fs::path copy_path = media_dir / (".import-" + core::new_id() + ".tmp");
  auto copy = core::AtomicFile::create_at(copy_path, fs::path(), core::StaleTemp::Refuse);
  if (!copy) return fail_with(failure("could not write", copy_path, copy.error()));

  core::Sha256 digest;
  if (auto copied = copy_hashing(in->get(), source, copy->descriptor(), copy_path, digest); !copied) {
    return fail_with(copied.error());
  }
  if (auto finished = copy->finish(); !finished) return fail_with(failure("could not write", copy_path, finished.error()));
  // The first 4 bytes of the digest as 8 lowercase hex digits.
  const core::Sha256Digest bytes = digest.finish();
  const std::string hash = core::hex_lower(std::span(bytes).first(4));

  const std::string stored_name = hash + "-" + stored_file_name(source);
  const fs::path target = media_dir / stored_name;
  std::error_code status_error;
  // The same content under the same name is there already: keep that file.
  if (!fs::is_regular_file(target, status_error)) {
    if (auto moved = copy->commit_to(target); !moved) return fail_with(failure("could not write", target, moved.error()));
  }

  MediaItem item;
  item.id = "m_" + hash;
  item.path = "media/" + stored_name;
  item.kind = *kind;
  item.durationMs = duration_ms;
  item.hasAudio = has_audio;
  item.alpha = false;
  item.origin = Json("import");
  return item;
}

}  // namespace kr::project
