#pragma once
// The fonts installed on the machine, as fontconfig knows them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace kr::render {

// Identifies one face of a `FontDatabase`: its place in the database's order.
using FontId = std::uint32_t;

// Where a face of the database comes from.
struct FontSource {
  std::string path;
  unsigned index = 0;           // face index within the file
  unsigned named_instance = 0;  // 1-based named instance of a variable face, 0 for none
};

// A snapshot of the installed fonts taken once through fontconfig: every face
// with its file, face index, family names, weight, width, slant, whether it
// has outlines, and the characters its character map holds. Read-only after
// creation, so it may be queried from any thread without locking.
class FontDatabase {
 public:
  // The fonts of the fontconfig configuration file `config_file` (with its
  // includes).
  static Result<std::unique_ptr<FontDatabase>> load(const std::filesystem::path& config_file);
  // The fonts of the default configuration ($FONTCONFIG_FILE or the system's
  // own); an empty database when fontconfig cannot load one.
  static std::unique_ptr<FontDatabase> load_default();

  ~FontDatabase();
  FontDatabase(const FontDatabase&) = delete;
  FontDatabase& operator=(const FontDatabase&) = delete;

  std::size_t size() const;

  // The file and face index of `id`; none for an identifier the database does
  // not know.
  std::optional<FontSource> source(FontId id) const;

  // The family names of `id` (empty for an unknown identifier).
  std::vector<std::string> families(FontId id) const;

  // The best face of `family` (compared without regard to ASCII case) for
  // `weight` (100..900), normal width and upright style, in the manner of CSS
  // font matching; none when no face has that family.
  std::optional<FontId> best_face(std::string_view family, int weight) const;

  // The faces with outlines whose character set holds `c`, in database order.
  std::vector<FontId> faces_covering(char32_t c) const;

 private:
  struct Face;
  FontDatabase() = default;
  static std::unique_ptr<FontDatabase> from_config(void* config);

  void* config_ = nullptr;  // FcConfig*, kept for the character sets it owns
  std::vector<Face> faces_;
};

}  // namespace kr::render
