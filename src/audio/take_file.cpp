#include "audio/take_file.hpp"

#include <cstdio>
#include <ctime>
#include <system_error>

#include "audio/wav_writer.hpp"
#include "core/project_error.hpp"

namespace kr::audio {

namespace fs = std::filesystem;

std::string take_file_name(std::chrono::system_clock::time_point local) {
  using namespace std::chrono;
  const auto since = local.time_since_epoch();
  const auto whole = floor<seconds>(since);
  const auto millis = duration_cast<milliseconds>(since - whole).count();
  const std::time_t t = static_cast<std::time_t>(whole.count());
  std::tm parts{};
  localtime_r(&t, &parts);
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  char millis_text[8];
  std::snprintf(millis_text, sizeof millis_text, "-%03d", static_cast<int>(millis));
  return "voiceover-" + std::string(text, length) + millis_text + ".wav";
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
