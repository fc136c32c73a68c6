#pragma once
// Ending a microphone take as a file: the capture is stopped, judged (too
// short, silent, distorted) and written as a mono 16-bit WAV file named after
// the local time. Shared by the editor's voice-over takes and the own-voice
// form's samples, which pass their own folders.

#include <chrono>
#include <filesystem>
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

// Stops `take` and, unless it holds under 300 ms, creates `folder` with its
// parents and writes the samples there at the take's rate under
// `take_file_name` of `now` (replacing a file of that name). Errors: the
// file system's text for the folder; "could not write <path>: <reason>".
Result<std::variant<TakeTooShort, FinishedTake>> voice_over_take_file_name(
    MicrophoneTake take, const std::filesystem::path& folder,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace kr::audio
