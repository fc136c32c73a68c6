#include "audio/wav_writer.hpp"

#include <sys/mman.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/file_size_limit.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::audio {
namespace {

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}
std::uint16_t u16_at(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}
std::int16_t sample_at(const std::string& bytes, std::size_t index) {
  return static_cast<std::int16_t>(u16_at(bytes, 44 + 2 * index));
}

TEST(WavWriter, WritesTheCanonicalMonoHeader) {
  const auto empty = wav_bytes(44100, {});
  ASSERT_TRUE(empty.has_value());
  ASSERT_EQ(empty->size(), 44u);
  EXPECT_EQ(empty->substr(0, 4), "RIFF");
  EXPECT_EQ(u32_at(*empty, 4), 36u);
  EXPECT_EQ(empty->substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32_at(*empty, 16), 16u);
  EXPECT_EQ(u16_at(*empty, 20), 1u);  // integer PCM
  EXPECT_EQ(u16_at(*empty, 22), 1u);  // mono
  EXPECT_EQ(u32_at(*empty, 24), 44100u);
  EXPECT_EQ(u32_at(*empty, 28), 88200u);
  EXPECT_EQ(u16_at(*empty, 32), 2u);
  EXPECT_EQ(u16_at(*empty, 34), 16u);
  EXPECT_EQ(empty->substr(36, 4), "data");
  EXPECT_EQ(u32_at(*empty, 40), 0u);

  const std::vector<float> samples{2.0f, -3.0f, 1.0f, -1.0f, 0.5f, -0.5f, 0.0f, std::nanf("")};
  const auto bytes = wav_bytes(48000, samples);
  ASSERT_TRUE(bytes.has_value());
  ASSERT_EQ(bytes->size(), 44 + 2 * samples.size());
  EXPECT_EQ(u32_at(*bytes, 4), 36 + 2 * samples.size());
  EXPECT_EQ(u32_at(*bytes, 40), 2 * samples.size());
  const std::int16_t expected[] = {32767, -32767, 32767, -32767, 16383, -16383, 0, 0};
  for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(sample_at(*bytes, i), expected[i]) << i;
}

TEST(WavWriter, RefusesMoreSamplesThanTheSizesCanCount) {
  // Address space for 2,147,483,630 samples that is never touched.
  const std::size_t count = 2'147'483'630;
  void* memory = ::mmap(nullptr, count * sizeof(float), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  const auto refused = wav_bytes(48000, std::span(static_cast<const float*>(memory), count));
  test::TempFolder folder;
  const auto saved = save_wav_file(folder / "long.wav", 48000, std::span(static_cast<const float*>(memory), count));
  ::munmap(memory, count * sizeof(float));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "the recording is too long for a WAV file");
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().text(), "the recording is too long for a WAV file");
  EXPECT_FALSE(std::filesystem::exists(folder / "long.wav"));
}

TEST(WavWriter, SavesOverTheOldFileOrLeavesItWhenWritingFails) {
  test::TempFolder folder;
  const auto path = folder / "voiceover.wav";
  const std::vector<float> first{0.25f, -0.25f};
  ASSERT_TRUE(save_wav_file(path, 48000, first));
  const auto before = core::read_file(path);
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(*before, *wav_bytes(48000, first));

  const std::vector<float> second(1000, 0.5f);
  const auto failed = [&] {
    test::ScopedFileSizeLimit limit(1024);
    return save_wav_file(path, 48000, second);
  }();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().text(), "could not write " + path.string() + ": File too large");
  EXPECT_EQ(core::read_file(path).value(), *before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

  const auto missing = folder / "no such folder" / "voiceover.wav";
  const auto nowhere = save_wav_file(missing, 48000, first);
  ASSERT_FALSE(nowhere.has_value());
  EXPECT_TRUE(nowhere.error().text().starts_with("could not write " + missing.string() + ": ")) << nowhere.error().text();
}

}  // namespace
}  // namespace kr::audio
