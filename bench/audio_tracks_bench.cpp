// The memory the player's recorded tracks take: a one-hour project with
// microphone, system sound and a boosted copy of the microphone, each
// decoded by ffmpeg (from a one-hour 48 kHz mono WAV made first) into the
// player's scratch files. "resident_mb" is the process's resident memory
// after all three are decoded and held; "peak_mb" the most it ever held.
// Held in memory, as floats at 48 kHz stereo, the three would take 4.1 GB.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "audio/audio_player.hpp"
#include "audio/track_samples.hpp"
#include "media/audio.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kr;

double resident_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

double peak_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One hour of a tone with a little noise, written by ffmpeg itself.
fs::path one_hour_source(const fs::path& folder) {
  const fs::path path = folder / "hour.wav";
  const std::string command = "ffmpeg -nostdin -loglevel error -f lavfi -i 'sine=frequency=330:sample_rate=48000:"
                              "duration=3600' -af 'volume=0.3' -ac 1 -c:a pcm_s16le -y '" + path.string() + "'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "making the one-hour source failed\n");
    std::exit(1);
  }
  return path;
}

void BM_ThreeOneHourTracks(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("kr-tracks-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path source = one_hour_source(folder);
  for (auto _ : state) {
    std::vector<audio::TrackSamples> held;
    for (const double boost : {0.0, 0.0, 6.0}) {
      auto track = audio::decode_track_samples(source, audio::kPlaybackRate, audio::kPlaybackChannels,
                                               media::voice_enhance_filter("voice", boost),
                                               media::InputOrigin::Foreign, folder / "scratch");
      if (!track) {
        state.SkipWithError(track.error().display().c_str());
        break;
      }
      held.push_back(std::move(*track));
    }
    if (held.size() < 3) break;
    state.counters["resident_mb"] = resident_mb();
    state.counters["peak_mb"] = peak_mb();
    state.counters["frames"] = static_cast<double>(held.front().frames());
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_ThreeOneHourTracks)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
