#pragma once
// Where new recordings go.

#include <filesystem>

namespace kr::app {

// The folder that receives new recordings: "Recordings" in the per-user data
// folder (created by nothing here), or, when there is no data folder, this
// process's private stand-in folder "kestrova-recordings-XXXXXX" in the
// temporary folder (platform::stand_in_folder, made at the first call).
std::filesystem::path recordings_dir();

}  // namespace kr::app
