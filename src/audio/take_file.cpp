#include "audio/take_file.hpp"

#include <system_error>

#include "audio/wav_writer.hpp"
#include "core/local_time.hpp"
#include "core/project_error.hpp"
#include "project/package_folder.hpp"

namespace kr::audio {

namespace fs = std::filesystem;

std::string take_file_name(std::chrono::system_clock::time_point local) {
  return "voiceover-" + core::local_time_stamp(local) + ".wav";
}

TakeFolder take_folder_with_parents(fs::path folder) {
  return [folder = std::move(folder)]() -> Result<fs::path> {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail_with("could not create " + core::path_display(folder) + ": " + ec.message());
    return folder;
  };
}

TakeFolder package_take_folder(fs::path package_dir) {
  return [package_dir = std::move(package_dir)] { return project::package_subfolder(package_dir, "voiceovers"); };
}

Result<std::variant<TakeTooShort, FinishedTake>> voice_over_take_file_name(MicrophoneTake take, const TakeFolder& folder,
                                                                           std::chrono::system_clock::time_point now) {
  const std::uint32_t rate = take.sample_rate;
  const TakeCapture capture = stop_microphone_take(std::move(take));
  const double duration_ms =
      rate > 0 ? static_cast<double>(capture.samples.size()) * 1000.0 / static_cast<double>(rate) : 0.0;
  if (duration_ms < kShortestTakeMs) return TakeTooShort{};
  KR_TRY_ASSIGN(const fs::path target, folder());
  FinishedTake finished{take_file_name(now), duration_ms, capture.voiced_windows < 4, capture.clipped_samples >= 16};
  KR_TRY(save_wav_file(target / finished.file_name, rate, capture.samples));
  return finished;
}

}  // namespace kr::audio
