#pragma once
// What the narration tests share: private per-user and speech model folders,
// one loopback server answering as the backend and as the model server (the
// local voice's stand-in files, pinned by a digest table of the test's own),
// the voice-cloning stand-in in place, an own voice, and cloud replies.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base64.hpp"
#include "core/files.hpp"
#include "core/sha256.hpp"
#include "core/testing/scoped_env.hpp"
#include "fixtures/https_server.hpp"
#include "net/backend.hpp"
#include "speech/model_files.hpp"
#include "speech/testing/stand_in_pins.hpp"
#include "library/narration/narration_read.hpp"
#include "library/voices/voice_test_support.hpp"

namespace kr::library::testing {

inline constexpr std::string_view kModelHost = "models.kestrova.app";

// Little-endian 16-bit PCM of `count` samples of a steady `value`.
inline std::string steady_pcm(std::size_t count, std::int16_t value = 8000) {
  std::string bytes;
  bytes.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    bytes += static_cast<char>(value & 0xff);
    bytes += static_cast<char>((value >> 8) & 0xff);
  }
  return bytes;
}

// A cloud speech reply of `count` samples whose alignment spells `word`.
inline test::Reply cloud_reply(std::size_t count, const std::string& word = "Hi") {
  std::string characters;
  std::string starts;
  std::string ends;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const std::string sep = i == 0 ? "" : ",";
    characters += sep + "\"" + word[i] + "\"";
    starts += sep + std::to_string(0.1 * double(i));
    ends += sep + std::to_string(0.1 * double(i + 1));
  }
  return test::Reply::json(R"({"audio":")" + core::base64_encode(steady_pcm(count)) +
                           R"(","alignment":{"characters":[)" + characters +
                           R"(],"character_start_times_seconds":[)" + starts +
                           R"(],"character_end_times_seconds":[)" + ends + "]}}");
}

struct NarrationFixture {
  VoiceFolders voices;
  test::HttpsServer server{{std::string(kBackendHost), std::string(kModelHost)}};
  net::ScopedBackendSettings backend{{"https://" + std::string(kBackendHost), "test-anon-key"}};
  std::filesystem::path models = voices.temp.path() / "models";
  test::ScopedEnv models_env{"KR_WHISPER_MODELS", models.string()};
  std::filesystem::path package = voices.temp.path() / "Demo.kestrova";
  // The local voice stand-in (and the voice-cloning one, once linked),
  // pinned as the model store must accept them.
  speech::testing::StandInPins pins;

  NarrationFixture() {
    std::filesystem::create_directories(models);
    std::filesystem::create_directories(package);
    for (const auto& file : speech::kokoro_model_files()) {
      auto bytes = core::read_file(std::filesystem::path(KR_TTS_MODEL_DIR) / file.relative_name);
      EXPECT_TRUE(bytes) << file.relative_name;
      const std::string url = speech::kokoro_file_urls(file).front();
      server.route("GET", url.substr(url.find('/', 8)), test::Reply::bytes(bytes ? *bytes : ""));
    }
    pins.add_folder("kokoro-v1.0", KR_TTS_MODEL_DIR);
  }

  static std::filesystem::path clone_stand_in() {
    return std::filesystem::path(KR_CLONE_MODELS_DIR) / "standard" / "chatterbox-turbo-q4";
  }

  // The voice-cloning stand-in in the speech models folder, and the own
  // voice "my_voice:a" with a reference of 6 s.
  void add_own_voice() {
    std::filesystem::create_directory_symlink(clone_stand_in(), models / "chatterbox-turbo-q4");
    pins.add_folder("chatterbox-turbo-q4", clone_stand_in());
    voices.add_voice("a", R"({"name":"Ann","seconds":6,"createdAt":"2025-01-01T10:00:00Z"})", 6);
  }

  NarrationServices services() const {
    NarrationServices s;
    s.models.pinned = pins.table();
    s.backend = &voices.backend;
    return s;
  }

  std::filesystem::path voiceovers() const { return package / "voiceovers"; }
  std::vector<test::RecordedRequest> model_requests() const {
    std::vector<test::RecordedRequest> found;
    for (auto& request : server.requests()) {
      if (request.host == kModelHost) found.push_back(request);
    }
    return found;
  }
  void answer_speech(test::Handler handler) { server.route("POST", kVoicePath, std::move(handler)); }
  void answer_speech(test::Reply reply) { server.route("POST", kVoicePath, std::move(reply)); }
};

}  // namespace kr::library::testing
