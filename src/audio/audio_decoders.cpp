#include "audio/audio_decoders.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "audio/peak_pyramid.hpp"
#include "core/files.hpp"
#include "core/jobs.hpp"
#include "core/log.hpp"
#include "core/project_error.hpp"
#include "project/editing/music_clips.hpp"
#include "project/package_folder.hpp"

namespace kr::audio {
namespace {

const std::shared_ptr<spdlog::logger>& audio_log() {
  static const auto logger = core::logger("kestrova::audio");
  return logger;
}

// What a worker holds: the player, the counters and the decoder, all shared
// with the editor, so that a worker outliving the editor still finishes.
struct WorkerShare {
  std::shared_ptr<SharedAudioPlayer> player;
  std::shared_ptr<AudioCounters> counters;
  AudioDecodeFunction decode;
  bool stand_in = false;  // `decode` is the editor's own, not ffmpeg
};

// A recording's playlist names segments of any extension.
media::InputOrigin decode_origin(const std::filesystem::path& path) {
  return path.extension() == ".m3u8" ? media::InputOrigin::OwnRecording : media::InputOrigin::Foreign;
}

WorkerShare worker_share(const EditorAudio& audio) {
  AudioDecodeFunction decode = audio.decode;
  const bool stand_in = static_cast<bool>(decode);
  if (!decode)
    decode = [](const std::filesystem::path& path, std::uint32_t rate, std::uint16_t channels,
                const std::optional<std::string>& filter) {
      return media::decode_audio(path, rate, channels, filter, decode_origin(path));
    };
  return WorkerShare{audio.player, audio.counters, std::move(decode), stand_in};
}

Result<DecodedAudio, media::MediaError> decode_job(const WorkerShare& share, const std::filesystem::path& path,
                                                   const std::optional<std::string>& filter) {
  return share.decode(path, kPlaybackRate, kPlaybackChannels, filter);
}

void log_decode_failure(std::string_view what, const std::filesystem::path& path, const media::MediaError& error) {
  audio_log()->warn("{} decode failed for {}: {}", what, core::path_display(path), error.display());
}

// The decoder threads of the whole process, for `wait_for_audio_decodes`.
struct RunningDecoders {
  std::mutex mutex;
  std::size_t count = 0;
  std::condition_variable idle;  // told when the count drops to 0
};

RunningDecoders& running_decoders() {
  static RunningDecoders running;
  return running;
}

void count_decoder(int step) {
  RunningDecoders& running = running_decoders();
  std::lock_guard lock(running.mutex);
  running.count = step > 0 ? running.count + 1 : running.count - 1;
  if (running.count == 0) running.idle.notify_all();
}

// A recording file's samples: in a scratch file, so that an hour of sound
// takes no memory; in memory from a stand-in decoder, or when the scratch
// file fails (a full disk), as sound held in memory beats none.
Result<TrackSamples, media::MediaError> decode_track_job(const WorkerShare& share, const TrackJob& job) {
  if (share.stand_in) return decode_job(share, job.path, job.filter);
  auto spilled = decode_track_samples(job.path, kPlaybackRate, kPlaybackChannels, job.filter,
                                      decode_origin(job.path), track_scratch_folder());
  if (spilled) return spilled;
  log_decode_failure("audio (into a scratch file)", job.path, spilled.error());
  return decode_job(share, job.path, job.filter);
}

// A waveform cache file is at most this long (an hour is about 5.4 MB).
constexpr std::uint64_t kPeakCacheLimit = std::uint64_t{512} << 20;

// The job's waveform as its cache keeps it, when the cache is current.
std::shared_ptr<const PeakPyramid> read_peak_cache(const TrackJob& job) {
  if (job.peaks_cache.empty()) return nullptr;
  const auto source = peak_source_of(job.path, track_decoding(job));
  if (!source) return nullptr;
  auto bytes = core::read_file_below(job.package / "cache", job.peaks_cache, kPeakCacheLimit);
  if (!bytes) return nullptr;
  auto peaks = parse_peak_cache(*bytes, *source);
  if (!peaks) return nullptr;
  return std::make_shared<const PeakPyramid>(std::move(*peaks));
}

// Keeps the decoded job's waveform in the package's cache; a failure only
// costs the next opening its early waveform.
void write_peak_cache(const TrackJob& job, const TrackSamples& samples) {
  if (job.peaks_cache.empty() || !samples.peaks() || !samples.peaks()->valid()) return;
  const auto source = peak_source_of(job.path, track_decoding(job));
  if (!source) return;
  auto written =
      project::write_into_package(job.package, "cache", job.peaks_cache, peak_cache_bytes(*samples.peaks(), *source));
  if (!written) audio_log()->warn("could not keep the waveform of {}: {}", core::path_display(job.path), written.error().text());
}

// The cached waveforms of `jobs`, put where the GUI finds them while the
// reload of `generation` is the latest. Returns which jobs had one.
std::vector<bool> publish_cached_peaks(const WorkerShare& share, const std::vector<TrackJob>& jobs,
                                       std::uint64_t generation) {
  std::vector<bool> found(jobs.size(), false);
  std::vector<CachedTrackPeaks> cached;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    auto peaks = read_peak_cache(jobs[i]);
    if (!peaks) continue;
    found[i] = true;
    cached.push_back({jobs[i].kind, jobs[i].start_ms, jobs[i].end_ms, std::move(peaks)});
  }
  {
    std::lock_guard lock(share.player->mutex);
    if (share.counters->track_generation.load() != generation) return found;
    if (cached.empty() && share.player->state.cached_peaks.empty()) return found;
    share.player->state.cached_peaks.swap(cached);
    share.counters->audio_revision.fetch_add(1);
  }
  core::wake_gui();
  return found;
}

// Counts the worker in, starts it detached and counts it out as its last
// action.
void start_worker(const WorkerShare& share, std::string name, std::function<void(const WorkerShare&)> body) {
  share.counters->pending_decodes.fetch_add(1);
  count_decoder(+1);
  core::spawn_named(std::move(name), [share, body = std::move(body)] {
    body(share);
    share.counters->pending_decodes.fetch_sub(1);
    count_decoder(-1);
  }).detach();
}

bool regular_file_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

std::vector<PlayerVoiceOver> keyed_voice_overs(std::vector<engine::VoiceOverPlacement> placements) {
  std::vector<PlayerVoiceOver> keyed;
  keyed.reserve(placements.size());
  for (auto& placement : placements) {
    std::string key = voice_over_key(placement.file_name, placement.boost_db);
    keyed.push_back(PlayerVoiceOver{std::move(placement), std::move(key)});
  }
  return keyed;
}

std::vector<MusicPlacement> music_placements(const AudioProjectView& view) {
  const auto& audio = view.project->config.audio;
  auto clips = engine::project_music_clips(*view.project, *view.segments);
  const auto fades = project::music_clip_fades(clips);
  std::vector<MusicPlacement> placements;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    auto& clip = clips[i];
    std::optional<std::string> file = clip.fileName ? clip.fileName : audio.backgroundAudioFileName;
    if (!file) continue;
    MusicPlacement placement;
    placement.file_name = std::move(*file);
    placement.fade_in_ms = fades[i].in;
    placement.fade_out_ms = fades[i].out;
    const bool silent = clip.muted || audio.muteBackgroundAudio;
    placement.gain = silent ? 0.0f : static_cast<float>(clip.volume.value_or(audio.backgroundAudioVolume));
    placement.clip = std::move(clip);
    placements.push_back(std::move(placement));
  }
  return placements;
}

}  // namespace

double voice_over_decode_boost(double boost_db) {
  if (!std::isfinite(boost_db)) return 0;
  return std::clamp(boost_db, 0.0, engine::kMaxBoostDb);
}

std::string voice_over_key(std::string_view file_name, double boost_db) {
  const double boost = voice_over_decode_boost(boost_db);
  if (boost <= 0) return std::string(file_name);
  char text[32];
  std::snprintf(text, sizeof text, "@%.1fdB", boost);
  return std::string(file_name) + text;
}

std::vector<double> track_boost_levels(const std::vector<engine::AudioClipPlacement>& clips, AudioTrackKind kind) {
  std::vector<double> levels{0.0};
  for (const auto& clip : clips) {
    if (clip.track != kind) continue;
    const bool known = std::any_of(levels.begin(), levels.end(),
                                   [&](double level) { return std::abs(level - clip.boost_db) < 0.05; });
    if (!known) levels.push_back(clip.boost_db);
  }
  return levels;
}

std::string track_preset(AudioTrackKind kind, const std::string& microphone_preset) {
  return kind == AudioTrackKind::Microphone ? microphone_preset : std::string("voice");
}

void audio_spawn_loader(EditorAudio& audio, const AudioProjectView& view) {
  const auto clips = engine::project_music_clips(*view.project, *view.segments);
  const auto& background = view.project->config.audio.backgroundAudioFileName;
  std::vector<std::string> names;
  {
    std::lock_guard lock(audio.player->mutex);
    const auto& cache = audio.player->state.music_cache;
    for (const auto& clip : clips) {
      const std::optional<std::string>& name = clip.fileName ? clip.fileName : background;
      if (name && !cache.contains(*name)) names.push_back(*name);
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<MusicJob> jobs;
  for (auto& name : names) {
    auto path = view.music_path ? view.music_path(name) : std::nullopt;
    if (path) jobs.push_back(MusicJob{std::move(name), std::move(*path)});
  }
  if (jobs.empty()) return;
  start_worker(worker_share(audio), "kr-music-decode", [jobs = std::move(jobs)](const WorkerShare& share) {
    for (const auto& job : jobs) {
      auto decoded = decode_job(share, job.path, std::nullopt);
      if (!decoded) {
        log_decode_failure("music", job.path, decoded.error());
        continue;
      }
      std::lock_guard lock(share.player->mutex);
      share.player->state.music_cache.insert_or_assign(job.name, std::move(*decoded));
    }
    share.counters->audio_revision.fetch_add(1);
  });
}

void audio_decode_voice_overs(EditorAudio& audio, const AudioProjectView& view) {
  if (view.project->scenes.empty()) return;
  const std::string preset = view.project->config.audio.microphoneAudioPreset;
  struct Wanted {
    std::string key;
    std::string file_name;
    double boost = 0;
  };
  std::vector<Wanted> wanted;
  {
    std::lock_guard lock(audio.player->mutex);
    AudioPlayer& player = audio.player->state;
    if (player.voice_over_preset != preset) {
      player.voice_over_cache.clear();
      player.voice_over_preset = preset;
    }
    for (const auto& take : view.project->scenes.front().voiceOvers) {
      if (take.fileName.empty()) continue;
      const double boost = voice_over_decode_boost(take.krBoostDb);
      std::string key = voice_over_key(take.fileName, boost);
      if (!player.voice_over_cache.contains(key)) wanted.push_back(Wanted{std::move(key), take.fileName, boost});
    }
  }
  std::sort(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) { return a.key < b.key; });
  wanted.erase(std::unique(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) { return a.key == b.key; }),
               wanted.end());
  std::vector<VoiceOverJob> jobs;
  for (auto& entry : wanted) {
    auto path = view.voice_over_path ? view.voice_over_path(entry.file_name) : std::nullopt;
    if (!path || !regular_file_exists(*path)) continue;
    jobs.push_back(VoiceOverJob{std::move(entry.key), std::move(*path), media::voice_enhance_filter(preset, entry.boost),
                                preset});
  }
  if (jobs.empty()) return;
  start_worker(worker_share(audio), "kr-voice-decode", [jobs = std::move(jobs)](const WorkerShare& share) {
    for (const auto& job : jobs) {
      auto decoded = decode_job(share, job.path, job.filter);
      if (!decoded) {
        log_decode_failure("voice-over", job.path, decoded.error());
        continue;
      }
      std::lock_guard lock(share.player->mutex);
      AudioPlayer& player = share.player->state;
      // Decoded with a preset that has been replaced since: the cache now
      // holds the new preset's copies, and the next starter queued this key.
      if (player.voice_over_preset != job.preset) continue;
      player.voice_over_cache.insert_or_assign(job.key, std::move(*decoded));
    }
    share.counters->audio_revision.fetch_add(1);
  });
}

void audio_decode_voice_overs(EditorAudio& audio, const session::EditSession& session) {
  audio_decode_voice_overs(audio, audio_project_view(session));
}

void audio_sync_with_project(EditorAudio& audio, const AudioProjectView& view) {
  if (view.project->scenes.empty()) return;  // an open package always has a scene
  const project::Scene& scene = view.project->scenes.front();
  auto clips = engine::scene_audio_clips(scene, requested_track_kinds(view), view.project->config.audio);
  auto voice_overs = keyed_voice_overs(engine::voice_over_placements(scene, *view.segments));
  auto music = music_placements(view);
  const double duration = view.segments->output_length_ms();
  {
    std::lock_guard lock(audio.player->mutex);
    AudioPlayer& player = audio.player->state;
    player.clips.swap(clips);
    player.voice_overs.swap(voice_overs);
    player.music.swap(music);
    player.duration_ms = duration;
  }
  // The old lists are freed here, outside the lock.
  audio_spawn_loader(audio, view);
  audio_decode_voice_overs(audio, view);
}

void audio_sync_with_project(EditorAudio& audio, const session::EditSession& session) {
  audio_sync_with_project(audio, audio_project_view(session));
}

std::string track_decoding(const TrackJob& job) {
  std::string text = "rate=" + std::to_string(kPlaybackRate);
  text.append(" channels=").append(std::to_string(kPlaybackChannels));
  text.append(" filter=").append(job.filter.value_or(""));
  return text;
}

namespace {

// `job` with its waveform cache when it is the copy the waveform shows and
// the project lives in a package.
TrackJob waveform_job(TrackJob job, const std::filesystem::path& package, bool shown) {
  if (!shown || package.empty()) return job;
  job.package = package;
  job.peaks_cache = peak_cache_name(job.path.filename().string(), track_decoding(job));
  return job;
}

}  // namespace

std::vector<TrackJob> plan_track_jobs(const AudioProjectView& view) {
  if (view.project->scenes.empty()) return {};
  const auto clips = engine::scene_audio_clips(view.project->scenes.front(), requested_track_kinds(view),
                                               view.project->config.audio);
  const std::string& microphone_preset = view.project->config.audio.microphoneAudioPreset;
  std::vector<TrackJob> jobs;
  auto add_files = [&](const std::vector<session::AudioPiece>& pieces, AudioTrackKind kind) {
    if (pieces.empty()) return;
    const auto levels = track_boost_levels(clips, kind);
    const std::string preset = track_preset(kind, microphone_preset);
    for (const auto& piece : pieces)
      for (const double level : levels)
        jobs.push_back(waveform_job(TrackJob{piece.file, level, kind, media::voice_enhance_filter(preset, level),
                                             piece.start_ms, piece.end_ms},
                                    view.package_path, level == levels.front()));
  };
  add_files(view.microphone_pieces, AudioTrackKind::Microphone);
  add_files(view.system_audio_pieces, AudioTrackKind::SystemAudio);
  return jobs;
}

void audio_decode_clips(EditorAudio& audio, const AudioProjectView& view) {
  const std::uint64_t generation = audio.counters->track_generation.fetch_add(1) + 1;
  audio.counters->audio_revision.fetch_add(1);
  auto jobs = plan_track_jobs(view);
  audio_sync_with_project(audio, view);
  start_worker(worker_share(audio), "kr-track-decode",
               [jobs = std::move(jobs), generation](const WorkerShare& share) {
                 const std::vector<bool> cached = publish_cached_peaks(share, jobs, generation);
                 std::vector<DecodedTrack> tracks;
                 for (std::size_t i = 0; i < jobs.size(); ++i) {
                   const TrackJob& job = jobs[i];
                   auto decoded = decode_track_job(share, job);
                   if (!decoded) {
                     log_decode_failure("audio", job.path, decoded.error());
                     continue;
                   }
                   if (!cached[i]) write_peak_cache(job, *decoded);
                   tracks.push_back(
                       DecodedTrack{std::move(*decoded), job.boost_db, job.kind, job.start_ms, job.end_ms});
                 }
                 {
                   std::lock_guard lock(share.player->mutex);
                   if (share.counters->track_generation.load() == generation) {
                     share.player->state.tracks.swap(tracks);
                     share.counters->audio_revision.fetch_add(1);
                   }
                 }
                 core::wake_gui();
                 // The replaced or dropped list is freed here, outside the lock.
               });
}

void audio_decode_clips(EditorAudio& audio, const session::EditSession& session) {
  audio_decode_clips(audio, audio_project_view(session));
}

bool wait_for_audio_decodes(std::chrono::milliseconds limit) {
  RunningDecoders& running = running_decoders();
  std::unique_lock lock(running.mutex);
  return running.idle.wait_for(lock, limit, [&] { return running.count == 0; });
}

}  // namespace kr::audio
