// libraries: project
// A preset's meta.json as the bundle loader reads it: never crashes; an
// accepted preset has both crops cleared, and once written it reads back to
// the same text (the older form is rebuilt only once).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "project/preset/preset.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto meta = kr::project::read_preset_meta_file(text, "meta.json");
  if (!meta) return 0;
  const kr::project::Config& config = meta->projectConfig;
  if (config.camera.crop01 || !config.crop.extra.empty() ||
      !(config.crop.rect01 == kr::project::Rect{0, 0, 1, 1})) {
    std::abort();
  }
  auto written = kr::project::preset_meta_file_text(*meta);
  if (!written) return 0;
  auto again = kr::project::read_preset_meta_file(*written, "meta.json");
  if (!again) std::abort();
  auto rewritten = kr::project::preset_meta_file_text(*again);
  if (!rewritten || *rewritten != *written) std::abort();
  return 0;
}
