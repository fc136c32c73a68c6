#include "audio/take_file.hpp"

#include <system_error>

#include "audio/wav_writer.hpp"
#include "core/local_time.hpp"
#include "core/project_error.hpp"

namespace kr::audio {

namespace fs = std::filesystem;

std::string take_file_name(std::chrono::system_clock::time_point local) {
  return "voiceover-" + core::local_time_stamp(local) + ".wav";
}

Result<std::variant<TakeTooShort, FinishedTake>> voice_over_take_file_name(MicrophoneTake take, const fs::path& folder,
                                                                           std::chrono::system_clock::time_point now) {
  const std::uint32_t rate = take.sample_rate;
  const TakeCapture capture = stop_microphone_take(std::move(take));
  const double duration_ms =
      rate > 0 ? static_cast<double>(capture.samples.size()) * 1000.0 / static_cast<double>(rate) : 0.0;
  if (duration_ms < kShortestTakeMs) return TakeTooShort{};
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail_with("could not create " + core::path_display(folder) + ": " + ec.message());
  FinishedTake finished{take_file_name(now), duration_ms, capture.voiced_windows < 4, capture.clipped_samples >= 16};
  KR_TRY(save_wav_file(folder / finished.file_name, rate, capture.samples));
  return finished;
}

}  // namespace kr::audio
