#pragma once
// Chapters of an export, written as an ffmpeg metadata file that the encoder
// reads as one more input and copies into the output.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "core/work_file_hold.hpp"
#include "media/media_error.hpp"

namespace kr::media {

// One chapter of the export.
struct EncoderChapter {
  double start_ms = 0;  // start on the output timeline
  std::string title;

  friend bool operator==(const EncoderChapter&, const EncoderChapter&) = default;
};

// The end of the last chapter: the length of the output when given, else one
// second after the last chapter's start. `chapters` must not be empty.
double chapters_end_ms(std::span<const EncoderChapter> chapters, std::optional<double> duration_ms);

// A title or other value escaped for the metadata file: "=", ";", "#",
// backslash and line feed each get a backslash in front; nothing else changes.
std::string escape_metadata_value(std::string_view value);

// The text of the metadata file: the header line ";FFMETADATA1", then per
// chapter the lines "[CHAPTER]", "TIMEBASE=1/1000", "START=", "END=" and
// "title=", each ended by a line feed. A chapter ends where the next one
// starts (the last at `end_ms`), and at least 1 ms after its own start.
std::string chapter_metadata_text(std::span<const EncoderChapter> chapters, double end_ms);

// A metadata file of its own: created exclusively (mode 0600) in a folder
// made for it alone (mode 0700, "kr-chapters-" and six letters or digits) in
// the system's temporary folder, so that no other user can read, replace or
// predict it; the folder is held while the value lives (see
// core/work_file_hold.hpp). Removed, with its folder, when the value goes.
// Whether `name` is that of a ChapterFile's folder. A process killed during
// an export leaves one.
bool is_chapter_folder_name(std::string_view name);

class ChapterFile {
 public:
  // Writes `text` to a new file. Errors: Io when the temporary folder is
  // missing, is not a folder, or the file cannot be made or written.
  static Result<ChapterFile, MediaError> create(std::string_view text);

  ChapterFile(ChapterFile&& other) noexcept;
  ChapterFile& operator=(ChapterFile&& other) noexcept;
  ChapterFile(const ChapterFile&) = delete;
  ChapterFile& operator=(const ChapterFile&) = delete;
  ~ChapterFile();

  const std::filesystem::path& path() const { return path_; }

 private:
  ChapterFile(std::filesystem::path folder, std::filesystem::path path, core::WorkFileHold hold)
      : folder_(std::move(folder)), path_(std::move(path)), hold_(std::move(hold)) {}
  void remove();

  std::filesystem::path folder_;
  std::filesystem::path path_;
  core::WorkFileHold hold_;  // held while the file is in use, see core/work_file_hold.hpp
};

}  // namespace kr::media
