#include "render/text/font_library.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include "core/posix_file.hpp"

namespace kr::render {

FontLibrary::FontLibrary(std::function<const FontDatabase&()> database)
    : make_database_(std::move(database)) {}

FontLibrary::~FontLibrary() {
  faces_.clear();
  for (auto& [path, bytes] : files_)
    munmap(const_cast<std::uint8_t*>(bytes.data()), bytes.size());
}

const FontDatabase& FontLibrary::database() {
  std::call_once(database_once_, [&] { database_ = &make_database_(); });
  return *database_;
}

FontLibrary::Stats FontLibrary::stats() const {
  return {fallback_searches_.load(), face_parses_.load(), file_maps_.load()};
}

std::span<const std::uint8_t> FontLibrary::mapped_file(const std::string& path) {
  // Held while opening and mapping, so that a file is mapped only once.
  std::lock_guard lock(files_mutex_);
  if (auto it = files_.find(path); it != files_.end()) return it->second;
  auto file = core::FileDescriptor::open(path, O_RDONLY);
  if (!file) return {};
  const auto info = core::file_status(file->get());
  if (!info || !info->is_regular() || info->size == 0) return {};
  const auto size = static_cast<std::size_t>(info->size);
  void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file->get(), 0);
  if (data == MAP_FAILED) return {};
  ++file_maps_;
  std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data), size);
  files_.emplace(path, bytes);
  return bytes;
}

FontLibrary::FaceSlot& FontLibrary::slot_for(FontId id) {
  std::lock_guard lock(faces_mutex_);
  std::unique_ptr<FaceSlot>& slot = faces_[id];
  if (!slot) slot = std::make_unique<FaceSlot>();
  return *slot;
}

const FontFace* FontLibrary::database_face_for(FontId id, char32_t c) {
  const std::optional<FontSource> source = database().source(id);
  if (!source) return nullptr;
  FaceSlot& slot = slot_for(id);
  if (!slot.parsed.load(std::memory_order_acquire)) {
    std::lock_guard lock(slot.parse_mutex);
    if (!slot.parsed.load(std::memory_order_relaxed)) {
      // A file that cannot be opened or mapped leaves the slot untried.
      const std::span<const std::uint8_t> bytes = mapped_file(source->path);
      if (bytes.empty()) return nullptr;
      ++face_parses_;
      slot.face = FontFace::parse(bytes, source->index, source->named_instance);
      slot.parsed.store(true, std::memory_order_release);
    }
  }
  const FontFace* face = slot.face.get();
  if (face && face->has_outlines() && face->covers(c)) return face;
  return nullptr;
}

const FontFace* FontLibrary::search_fallback(char32_t c) {
  ++fallback_searches_;
  const FontDatabase& db = database();
  for (std::string_view family : fallback_families) {
    if (const std::optional<FontId> id = db.best_face(family, 700)) {
      if (const FontFace* face = database_face_for(*id, c)) return face;
    }
  }
  for (FontId id : db.faces_covering(c)) {
    if (const FontFace* face = database_face_for(id, c)) return face;
  }
  return nullptr;
}

const FontFace* FontLibrary::fallback_font_for(char32_t c) {
  {
    std::lock_guard lock(fallback_mutex_);
    if (auto it = fallback_.find(c); it != fallback_.end()) return it->second;
  }
  const FontFace* face = search_fallback(c);
  std::lock_guard lock(fallback_mutex_);
  return fallback_.try_emplace(c, face).first->second;
}

const FontDatabase& system_font_db() {
  static const FontDatabase* db = FontDatabase::load_default().release();
  return *db;
}

FontLibrary& system_fonts() {
  static FontLibrary* library = new FontLibrary([]() -> const FontDatabase& { return system_font_db(); });
  return *library;
}

const FontFace* fallback_font_for(char32_t c) { return system_fonts().fallback_font_for(c); }

const FontFace* database_face_for(FontId id, char32_t c) {
  return system_fonts().database_face_for(id, c);
}

}  // namespace kr::render
