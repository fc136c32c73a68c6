#include "media/chapters_metadata.hpp"

#include <fcntl.h>

#include <cmath>

#include "core/id.hpp"
#include "core/posix_file.hpp"
#include "core/work_file_hold.hpp"
#include "media/numbers.hpp"

namespace kr::media {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFolderPrefix = "kr-chapters-";

}  // namespace

bool is_chapter_folder_name(std::string_view name) {
  if (!name.starts_with(kFolderPrefix)) return false;
  return core::is_id_text(name.substr(kFolderPrefix.size()), 6);
}

double chapters_end_ms(std::span<const EncoderChapter> chapters, std::optional<double> duration_ms) {
  if (duration_ms) return *duration_ms;
  return chapters.back().start_ms + 1000.0;
}

std::string escape_metadata_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n') out += '\\';
    out += c;
  }
  return out;
}

std::string chapter_metadata_text(std::span<const EncoderChapter> chapters, double end_ms) {
  std::string out = ";FFMETADATA1\n";
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    const double start = chapters[i].start_ms;
    const double next = i + 1 < chapters.size() ? chapters[i + 1].start_ms : end_ms;
    // fmax lets a number win over not-a-number.
    const double end = std::fmax(next, start + 1.0);
    out += "[CHAPTER]\nTIMEBASE=1/1000\n";
    out += "START=" + std::to_string(round_to_int64(start)) + "\n";
    out += "END=" + std::to_string(round_to_int64(end)) + "\n";
    out += "title=" + escape_metadata_value(chapters[i].title) + "\n";
  }
  return out;
}

Result<ChapterFile, MediaError> ChapterFile::create(std::string_view text) {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return fail(MediaError::io_error(ec));

  auto made = core::make_held_work_folder(temp, kFolderPrefix.substr(0, kFolderPrefix.size() - 1));
  if (!made) return fail(MediaError::io_error(made.error()));
  const fs::path folder = made->first;

  auto unique = core::make_unique_file(folder, "chapters-", ".txt");
  if (!unique) {
    fs::remove(folder, ec);
    return fail(MediaError::io_error(unique.error()));
  }
  ChapterFile file(folder, unique->path, std::move(made->second));
  auto written = core::write_all(unique->file.get(), text);
  auto closed = unique->file.close();
  if (!written) return fail(MediaError::io_error(written.error()));
  if (!closed) return fail(MediaError::io_error(closed.error()));
  return file;
}

ChapterFile::ChapterFile(ChapterFile&& other) noexcept
    : folder_(std::exchange(other.folder_, {})), path_(std::exchange(other.path_, {})), hold_(std::move(other.hold_)) {}

ChapterFile& ChapterFile::operator=(ChapterFile&& other) noexcept {
  if (this != &other) {
    remove();
    folder_ = std::exchange(other.folder_, {});
    path_ = std::exchange(other.path_, {});
    hold_ = std::move(other.hold_);
  }
  return *this;
}

ChapterFile::~ChapterFile() { remove(); }

void ChapterFile::remove() {
  std::error_code ec;
  if (!path_.empty()) fs::remove(path_, ec);
  if (!folder_.empty()) fs::remove(folder_, ec);
  path_.clear();
  folder_.clear();
  hold_ = core::WorkFileHold();
}

}  // namespace kr::media
