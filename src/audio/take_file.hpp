#pragma once
// Ending a microphone take as a file: the capture is stopped, judged (too
// short, silent, distorted) and written as a mono 16-bit WAV file named after
// the local time. Shared by the editor's voice-over takes and the own-voice
// form's samples, which pass their own folders.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "audio/microphone.hpp"
#include "core/result.hpp"

namespace kr::audio {

// Takes under this many milliseconds of audio are dropped.
inline constexpr double kShortestTakeMs = 300;

struct FinishedTake {
  std::string file_name;  // inside the folder it was written to
  double duration_ms = 0;
  bool silent = false;     // fewer than 4 voiced 50 ms windows
  bool distorted = false;  // 16 clipped samples or more
};
struct TakeTooShort {};

// "voiceover-" + `local` as "%Y%m%d-%H%M%S-" and three digits of
// milliseconds + ".wav".
std::string take_file_name(std::chrono::system_clock::time_point local);

// Makes the folder a take is written to and gives its path; asked only once
// the take is long enough to be written.
using TakeFolder = std::function<Result<std::filesystem::path>()>;

// `folder`, made with all its missing parents (the own-voice samples, which
// live in the user's data folder). Errors: "could not create <path>: <reason>".
TakeFolder take_folder_with_parents(std::filesystem::path folder);

// The "voiceovers" folder of the package at `package_dir`, made only inside
// a package folder that exists (`project::package_subfolder`): a take never
// rebuilds a package that was deleted while it was open. Errors: "the
// project folder no longer exists", or the folder's own.
TakeFolder package_take_folder(std::filesystem::path package_dir);

// Stops `take` and, unless it holds under 300 ms, asks `folder` for its
// folder and writes the samples there at the take's rate under
// `take_file_name` of `now` (replacing a file of that name). Errors: those of
// `folder`; "could not write <path>: <reason>".
Result<std::variant<TakeTooShort, FinishedTake>> voice_over_take_file_name(
    MicrophoneTake take, const TakeFolder& folder,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace kr::audio
