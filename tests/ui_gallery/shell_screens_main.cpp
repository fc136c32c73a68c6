// Writes the shell's screens and dialogs as PNG files into a folder, to look
// at them:
//   kr_shell_screens <folder> [video driver, default "offscreen"]

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/files.hpp"
#include "render/image.hpp"
#include "ui_gallery/shell_scenes.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kr_shell_screens <folder> [video driver]\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  auto pages = kr::ui::gallery::render_scenes(argc > 2 ? argv[2] : "offscreen", kr::ui::gallery::shell_scenes());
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
