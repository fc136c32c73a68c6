#include "app/services/recordings_folder.hpp"

#include "platform/paths.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

}  // namespace

fs::path recordings_dir() {
  if (auto recordings = platform::user_folders().recordings) return *recordings;
  if (auto stand_in = platform::stand_in_folder("recordings")) return *stand_in;
  // Not even a private folder can be made: a recording started there fails
  // on its own, with the system's reason.
  return fs::path("/nonexistent") / "kestrova-recordings";
}

}  // namespace kr::app
