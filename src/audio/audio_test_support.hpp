#pragma once
// Projects, views and a stand-in decoder for the tests of the audio player
// and its decoders.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/timeline.hpp"
#include "core/testing/watched.hpp"
#include "project/document/document_test_support.hpp"
#include "project/document/project.hpp"
#include "project/timeline/scene_lists.hpp"
#include "audio/audio_player.hpp"

namespace kr::audio::testing {

using project::testing::video_slice;

// The take `id` playing `file` from source time `anchor` for `duration` ms,
// raised by `boost` dB.
inline project::VoiceOver take(std::string id, std::string file, double anchor, double duration, double boost = 0) {
  project::VoiceOver v = project::testing::voice_over_take(std::move(id), anchor, duration);
  v.fileName = std::move(file);
  v.krBoostDb = boost;
  return v;
}

inline project::AudioClip mic_clip(std::string id, double start, double length, double boost) {
  project::AudioClip clip;
  clip.id = std::move(id);
  clip.track = project::AudioTrackKind::Microphone;
  clip.outputStartMs = start;
  clip.sourceEndMs = length;
  clip.krBoostDb = boost;
  return clip;
}

inline project::MusicClip music_clip(std::string id, double start, double duration,
                                     std::optional<std::string> file = std::nullopt) {
  project::MusicClip clip;
  clip.id = std::move(id);
  clip.outputStartMs = start;
  clip.durationMs = duration;
  clip.fileName = std::move(file);
  return clip;
}

// A project of one scene showing the recording from 0 to `length_ms`, with
// unit microphone volume.
inline project::Project project_of(double length_ms) {
  project::Project p;
  p.config.audio.volume = 1;
  p.config.audio.backgroundAudioVolume = 1;
  p.config.audio.microphoneAudioPreset = "voice";
  project::Scene scene;
  scene.id = "s";
  scene.slices = {video_slice("a", 0, length_ms)};
  p.scenes.push_back(std::move(scene));
  return p;
}

// A project with its timeline and audio files, and the view of it. Take
// files are `folder`/voiceovers/<name>, music `folder`/assets/<name> when
// present.
struct ProjectFixture {
  project::Project project;
  engine::SegmentList segments;
  std::filesystem::path folder;
  std::vector<std::filesystem::path> microphone_files;
  std::vector<std::filesystem::path> system_audio_files;

  AudioProjectView view() {
    segments = engine::timeline_segments(project.scenes.front().slices);
    AudioProjectView v;
    v.project = &project;
    v.segments = &segments;
    for (const auto& file : microphone_files) v.microphone_pieces.push_back({.file = file});
    for (const auto& file : system_audio_files) v.system_audio_pieces.push_back({.file = file});
    v.package_path = folder;
    const auto base = folder;
    v.voice_over_path = [base](std::string_view name) -> std::optional<std::filesystem::path> {
      return base / "voiceovers" / std::string(name);
    };
    v.music_path = [base](std::string_view name) -> std::optional<std::filesystem::path> {
      auto path = base / "assets" / std::string(name);
      std::error_code error;
      if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
      return path;
    };
    return v;
  }
};

// A decoder standing in for ffmpeg: it notes every call, answers `frames`
// stereo frames of the value `value_for(path, filter)` and fails for files
// named "broken*". While `hold` is set, calls wait until `release()`.
class FakeDecoder {
 public:
  struct Call {
    std::filesystem::path path;
    std::optional<std::string> filter;
  };

  std::size_t frames = 480;

  AudioDecodeFunction function() {
    return [this](const std::filesystem::path& path, std::uint32_t rate, std::uint16_t channels,
                  const std::optional<std::string>& filter) -> Result<DecodedAudio, media::MediaError> {
      std::unique_lock lock(mutex_);
      calls_.push_back(Call{path, filter});
      ++waiting_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !held_; });
      --waiting_;
      if (path.filename().string().starts_with("broken"))
        return fail(media::MediaError::ffmpeg_failed("exit status: 1", "no audio stream"));
      const float value = filter ? 0.5f : 0.25f;
      return DecodedAudio{std::make_shared<const std::vector<float>>(frames * channels, value), rate, channels};
    };
  }

  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  // Waits until `count` calls are waiting while held.
  bool wait_for_waiting(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kr::test::kEventWaitLimit, [&] { return waiting_ >= count; });
  }
  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
  bool held_ = false;
  int waiting_ = 0;
};

// Waits until no decoder thread runs.
inline bool wait_for_decodes(const EditorAudio& audio) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (audio.counters->pending_decodes.load() > 0) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace kr::audio::testing
