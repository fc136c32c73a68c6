#pragma once
// The faces of the installed fonts and the choice of a fallback face for a
// character that the embedded families lack.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "render/text/font_database.hpp"
#include "render/text/font_face.hpp"

namespace kr::render {

// The families searched first for a fallback face, in this order.
inline constexpr std::array<std::string_view, 15> fallback_families = {
    "Kohinoor Devanagari", "Noto Sans Devanagari", "Devanagari Sangam MN", "Geeza Pro",
    "Noto Sans Arabic",    "PingFang SC",          "Hiragino Sans",        "Apple SD Gothic Neo",
    "Noto Sans CJK SC",    "Noto Sans CJK JP",     "Noto Sans CJK KR",     "Noto Serif CJK SC",
    "Noto Serif CJK JP",   "Noto Serif CJK KR",    "Arial Unicode MS",
};

// Parsed faces of a font database, the font files they were read from, and
// fallback answers per character; each cache has its own mutex, none is ever
// emptied, and no two are held at once. Faces are handed out as plain
// pointers that stay valid as long as the library.
//
// One library serves the whole process (`system_fonts`); tests make their own
// over a database of their choosing.
class FontLibrary {
 public:
  // Counts of the expensive steps, for tests and diagnostics.
  struct Stats {
    std::uint64_t fallback_searches = 0;  // fallback searches run (cache misses)
    std::uint64_t face_parses = 0;        // database faces parsed (or tried)
    std::uint64_t file_maps = 0;          // font files memory-mapped
  };

  // `database` is called, at most once, when a database is first needed; the
  // database it returns must outlive the library.
  explicit FontLibrary(std::function<const FontDatabase&()> database);
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // The face `id` of the database when it covers `c` and has outlines, else
  // null. A face is parsed once; a face that fails to parse is remembered as
  // such. An identifier the database does not know, or a file that cannot be
  // opened or mapped, gives null without remembering anything.
  const FontFace* database_face_for(FontId id, char32_t c);

  // A face of the installed fonts that covers `c`: the best face of the first
  // of `fallback_families` that is installed and covers it, else the first
  // face in database order that covers it, else null. The answer, null too, is
  // remembered for good; the search runs once per character (or once per
  // thread when several ask for the same new character at the same moment).
  const FontFace* fallback_font_for(char32_t c);

  const FontDatabase& database();
  Stats stats() const;

 private:
  std::span<const std::uint8_t> mapped_file(const std::string& path);
  const FontFace* search_fallback(char32_t c);

  std::function<const FontDatabase&()> make_database_;
  std::once_flag database_once_;
  const FontDatabase* database_ = nullptr;

  // One slot per database face; its own mutex makes a face parse once even
  // when several threads ask for it first at the same moment.
  struct FaceSlot {
    std::mutex parse_mutex;
    std::atomic<bool> parsed{false};
    std::unique_ptr<FontFace> face;  // null once parsed: the face failed to parse
  };
  FaceSlot& slot_for(FontId id);

  std::mutex faces_mutex_;
  std::unordered_map<FontId, std::unique_ptr<FaceSlot>> faces_;
  std::mutex files_mutex_;
  std::unordered_map<std::string, std::span<const std::uint8_t>> files_;  // never unmapped
  std::mutex fallback_mutex_;
  std::unordered_map<char32_t, const FontFace*> fallback_;

  std::atomic<std::uint64_t> fallback_searches_{0};
  std::atomic<std::uint64_t> face_parses_{0};
  std::atomic<std::uint64_t> file_maps_{0};
};

// The process-wide font database: the installed fonts as the default
// fontconfig configuration lists them, loaded on first use (guarded, from any
// thread). Fonts installed later are not seen.
const FontDatabase& system_font_db();

// The process-wide library over `system_font_db`; lives until the process ends.
FontLibrary& system_fonts();

// `system_fonts().fallback_font_for(c)`.
const FontFace* fallback_font_for(char32_t c);

// `system_fonts().database_face_for(id, c)`.
const FontFace* database_face_for(FontId id, char32_t c);

}  // namespace kr::render
