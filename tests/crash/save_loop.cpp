// Saves the package named on the command line over and over, each time with a
// document of another size, until it is killed. Used by the crash-safety test.
#include <cstdio>
#include <string>

#include "project/package/package_files.hpp"
#include "project/package/save_package.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kr_save_loop <package folder>\n");
    return 2;
  }
  auto package = kr::project::read_package_files(argv[1]);
  if (!package) {
    std::fprintf(stderr, "%s\n", package.error().display().c_str());
    return 1;
  }
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  for (unsigned round = 0;; ++round) {
    // A name that tells the rounds apart and a payload of a varying size, so
    // that a kill lands at many different points of a write.
    package->project.name = "round " + std::to_string(round);
    package->project.data["payload"] = std::string(4096 + (round % 64) * 8192, static_cast<char>('a' + round % 26));
    package->meta.extra["round"] = round;
    if (auto saved = kr::project::save_package(*package); !saved) {
      std::fprintf(stderr, "%s\n", saved.error().display().c_str());
      return 1;
    }
  }
}
