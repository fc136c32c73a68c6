// Writes the widget gallery's pages as PNG files into a folder, to look at or
// to take as the new goldens:
//   kr_ui_gallery <folder> [video driver, default "offscreen"]

#include <cstdio>
#include <filesystem>
#include <string>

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
    if (auto written = kr::ui::gallery::write_page_png(page, folder); !written) {
      std::fprintf(stderr, "%s\n", written.error().text().c_str());
      return 1;
    }
    std::printf("%s\n", (folder / (page.name + ".png")).c_str());
  }
  return 0;
}
