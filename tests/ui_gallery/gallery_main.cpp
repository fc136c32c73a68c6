// Writes the widget gallery's pages as PNG files into a folder, to look at or
// to take as the new goldens:
//   kr_ui_gallery <folder> [video driver, default "offscreen"]

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/files.hpp"
#include "render/image.hpp"
#include "ui_gallery/gallery.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kr_ui_gallery <folder> [video driver]\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  auto pages = kr::ui::gallery::render_gallery(argc > 2 ? argv[2] : "offscreen");
  if (!pages) {
    std::fprintf(stderr, "%s\n", pages.error().text().c_str());
    return 1;
  }
  for (const auto& page : *pages) {
    auto png = kr::render::encode_png_rgba(page.rgba, page.width, page.height);
    if (!png) {
      std::fprintf(stderr, "The page %s could not be encoded.\n", page.name.c_str());
      return 1;
    }
    const auto path = folder / (page.name + ".png");
    const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
    if (auto written = kr::core::atomic_write(path, bytes); !written) {
      std::fprintf(stderr, "%s could not be written.\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
