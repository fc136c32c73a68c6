#pragma once
// Music clips and the sound files of takes and clips for the audio lanes' package
// tests.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/wav_writer.hpp"
#include "project/document/document_test_support.hpp"
#include "project/document/items.hpp"
#include "project/timeline/music_clip.hpp"

namespace kr::studio::testing {

// A 48 kHz mono tone of `seconds` whose loudness rises from a fifth of
// `level` to `level`, so that a waveform shows where the file starts again.
inline void write_tone(const std::filesystem::path& path, double seconds, float level = 0.2f) {
  std::vector<float> samples(static_cast<std::size_t>(48000 * seconds));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float rise = 0.2f + 0.8f * static_cast<float>(i) / static_cast<float>(samples.size());
    samples[i] = level * rise * std::sin(static_cast<float>(i) * 0.06f);
  }
  std::filesystem::create_directories(path.parent_path());
  auto saved = audio::save_wav_file(path, 48000, samples);
  ASSERT_TRUE(saved) << saved.error().message;
}

using project::testing::voice_over_take;

// The music clip `id` over [start, start + duration) without a file of its own.
inline project::MusicClip music(const char* id, double start, double duration, std::uint32_t lane) {
  project::MusicClip m;
  m.id = id;
  m.outputStartMs = start;
  m.durationMs = duration;
  m.layer = lane;
  return m;
}

}  // namespace kr::studio::testing
