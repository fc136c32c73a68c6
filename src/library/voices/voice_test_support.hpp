#pragma once
// What the own voice, studio voice, cloud speech and enhancement tests
// share: private per-user folders, own voice folders with real WAV files, and
// the loopback server answering as the backend's "my-voice", "voice" and
// "voice-enhance" functions.

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "fixtures/https_server.hpp"
#include "library/backend_test_support.hpp"
#include "net/backend.hpp"
#include "platform/testing/user_folders.hpp"
#include "speech/cloud_voices.hpp"
#include "library/voices/voice_backend.hpp"
#include "audio/wav_writer.hpp"

namespace kr::library::testing {

namespace fs = std::filesystem;

inline constexpr std::string_view kDevice = "d5a4c3b2a1f0e9d8c7b6a5f4e3d2c1b0a9f8e7d6c5b4a3f2e1d0c9b8a7f6e5d4";
inline const std::string kMyVoicePath = "/functions/v1/my-voice";
inline const std::string kVoicePath = "/functions/v1/voice";
inline const std::string kEnhancePath = "/functions/v1/voice-enhance";

// `seconds` of a 220 Hz tone at half scale.
inline std::vector<float> tone(std::uint32_t rate, double seconds) {
  std::vector<float> samples(static_cast<std::size_t>(std::llround(rate * seconds)));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 220.0 * double(i) / rate));
  }
  return samples;
}

// A test's own per-user folders, voice folders in them, and a catalogue and
// computer id of its own.
struct VoiceFolders {
  test::TempFolder temp;
  test::ScopedUserFolders folders{temp.path()};
  speech::CloudVoiceCatalogue catalogue;
  VoiceBackend backend{std::string(kDevice), &catalogue};

  fs::path voices() const { return temp.path() / "data" / "kestrova" / "my-voice-local"; }
  fs::path previews() const { return temp.path() / "cache" / "kestrova" / "voice-previews"; }

  // A voice folder `key` with a reference of `reference_s` seconds (none
  // when 0), recordings of `recordings_s` (none when 0) and `meta` as
  // voice.json when not empty.
  fs::path add_voice(const std::string& key, const std::string& meta, double reference_s = 1,
                     double recordings_s = 0) {
    const fs::path folder = voices() / key;
    fs::create_directories(folder);
    if (reference_s > 0) {
      EXPECT_TRUE(audio::save_wav_file(folder / "reference.wav", 24000, tone(24000, reference_s)));
    }
    if (recordings_s > 0) {
      EXPECT_TRUE(audio::save_wav_file(folder / "recordings.wav", 24000, tone(24000, recordings_s)));
    }
    if (!meta.empty()) {
      EXPECT_TRUE(core::atomic_write(folder / "voice.json", meta));
    }
    return folder;
  }

  fs::path add_preview(const std::string& name) {
    fs::create_directories(previews());
    EXPECT_TRUE(core::atomic_write(previews() / name, "pcm"));
    return previews() / name;
  }
};

// The loopback server standing in for the backend.
struct VoiceServer {
  test::HttpsServer server{{std::string(kBackendHost)}};
  net::ScopedBackendSettings settings{{"https://" + std::string(kBackendHost), "test-anon-key"}};

  void answer(const std::string& path, test::Handler handler) { server.route("POST", path, std::move(handler)); }
  void answer(const std::string& path, test::Reply reply) { server.route("POST", path, std::move(reply)); }
  // Answers a path from a list of replies, one per request, the last one
  // repeated.
  void answer_in_turn(const std::string& path, std::vector<test::Reply> replies) {
    auto count = std::make_shared<std::atomic<std::size_t>>(0);
    answer(path, [replies = std::move(replies), count](const test::RecordedRequest&) {
      return replies[std::min(count->fetch_add(1), replies.size() - 1)];
    });
  }
  std::vector<test::RecordedRequest> requests_to(const std::string& path) const { return server.requests_to(path); }
};

// The member names of an object, in order.
inline std::vector<std::string> keys_of(const core::Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Waits for `done`, at most the overall limit.
inline bool wait_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline std::string text_of(const fs::path& path) {
  auto text = core::read_file(path);
  return text ? *text : std::string();
}

}  // namespace kr::library::testing
