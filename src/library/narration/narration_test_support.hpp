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
  // The digests of the local voice stand-in, by place.
  std::vector<std::string> places;
  std::vector<std::string> digests;
  std::vector<speech::PinnedDigest> table;

  NarrationFixture() {
    std::filesystem::create_directories(models);
    std::filesystem::create_directories(package);
    const auto files = speech::kokoro_model_files();
    places.reserve(files.size());
    digests.reserve(files.size());
    for (const auto& file : files) {
      auto bytes = core::read_file(std::filesystem::path(KR_TTS_MODEL_DIR) / file.relative_name);
      EXPECT_TRUE(bytes) << file.relative_name;
      const std::string url = speech::kokoro_file_urls(file).front();
      server.route("GET", url.substr(url.find('/', 8)), test::Reply::bytes(bytes ? *bytes : ""));
      places.push_back("kokoro-v1.0/" + file.relative_name);
      digests.push_back(core::sha256_hex(bytes ? *bytes : ""));
      table.push_back({places.back(), digests.back()});
    }
  }

  // The voice-cloning stand-in in the speech models folder, and the own
  // voice "my_voice:a" with a reference of 6 s.
  void add_own_voice() {
    std::filesystem::create_directory_symlink(
        std::filesystem::path(KR_CLONE_MODELS_DIR) / "standard" / "chatterbox-turbo-q4",
        models / "chatterbox-turbo-q4");
    voices.add_voice("a", R"({"name":"Ann","seconds":6,"createdAt":"2025-01-01T10:00:00Z"})", 6);
  }

  NarrationServices services() const {
    NarrationServices s;
    s.models.digests = table;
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
