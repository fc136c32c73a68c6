#pragma once
// The loopback server answering as the backend, the Jamendo audio and cover
// hosts, Dropbox and one other file host, with the program's backend
// settings pointed at it; tracks and audio bytes for the music tests; and
// what the photo tests share with them: `wait_for`, `names_in`, `file_text`
// and `ProgressLog` (`kBackendHost` and `body_of` come from
// library/backend_test_support.hpp).

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/testing/watched.hpp"
#include "fixtures/https_server.hpp"
#include "library/backend_test_support.hpp"
#include "net/backend.hpp"
#include "core/progress_cell.hpp"
#include "library/music/music_search.hpp"
#include "library/music/music_track.hpp"
#include "core/repaint.hpp"

namespace kr::library::testing {

inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string file_text(const std::filesystem::path& path) {
  auto text = core::read_file(path);
  return text ? *text : std::string("(unreadable)");
}

// The progress cell's value at every repaint.
struct ProgressLog {
  core::ProgressCell cell{-1.0f};
  std::mutex mutex;
  std::vector<float> seen;
  core::RepaintRequest repaint() {
    return [this] {
      std::lock_guard lock(mutex);
      seen.push_back(cell.load());
    };
  }
};

// Polls `poll` until it gives a value, at most the overall limit.
template <class Poll>
auto wait_for(Poll poll) -> decltype(poll()) {
  const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto value = poll()) return value;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ADD_FAILURE() << "nothing came within 10 s";
  return {};
}


inline constexpr std::string_view kJamendoAudioHost = "prod-1.storage.jamendo.com";
inline constexpr std::string_view kJamendoCoverHost = "usercontent.jamendo.com";
inline constexpr std::string_view kDropboxHost = "www.dropbox.com";
inline constexpr std::string_view kFileHost = "files.example.test";
inline constexpr std::string_view kJamendoFunction = "/functions/v1/jamendo";

inline constexpr std::string_view kLicenceBy = "https://creativecommons.org/licenses/by/4.0/";
inline constexpr std::string_view kLicenceByNc = "https://creativecommons.org/licenses/by-nc/3.0/";
inline constexpr std::string_view kLicenceBySa = "https://creativecommons.org/licenses/by-sa/3.0/";

struct MusicServer {
  test::HttpsServer server{{std::string(kBackendHost), std::string(kJamendoAudioHost), std::string(kJamendoCoverHost),
                            std::string(kDropboxHost), std::string(kFileHost)}};
  net::ScopedBackendSettings backend{{"https://" + std::string(kBackendHost), "test-anon-key"}};

  void answer_jamendo(test::Handler handler) { server.route("POST", std::string(kJamendoFunction), std::move(handler)); }
  void answer_jamendo(test::Reply reply) { server.route("POST", std::string(kJamendoFunction), std::move(reply)); }

  std::vector<test::RecordedRequest> requests_to_host(std::string_view host) const {
    std::vector<test::RecordedRequest> out;
    for (auto& request : server.requests()) {
      if (request.host == host) out.push_back(std::move(request));
    }
    return out;
  }
};

inline std::string url_on(std::string_view host, std::string_view path) {
  return "https://" + std::string(host) + std::string(path);
}

// A Jamendo track whose audio and cover are on the fixture's Jamendo hosts.
inline Track jamendo_track(std::string id, std::string_view licence = kLicenceBy) {
  Track track;
  track.id = std::move(id);
  track.name = "Song " + track.id;
  track.artist = "Artist " + track.id;
  track.duration = 120;
  track.download = url_on(kJamendoAudioHost, "/download/track/" + track.id + "/mp32/") + "?client_id=secret";
  track.image = url_on(kJamendoCoverHost, "/") + "?type=album&id=" + track.id;
  track.licenseUrl = std::string(licence);
  track.shareUrl = "https://www.jamendo.com/track/" + track.id;
  return track;
}

// The first bytes of files of each format, at least 12 bytes long.
inline std::string mp3_bytes(std::size_t size = 4096) {
  std::string out = "ID3\x04";
  out.resize(size, '\x55');
  return out;
}
inline std::string wav_bytes() { return std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + std::string(64, '\0'); }

// A track of a search reply as the backend writes it; no licence gives null.
inline std::string track_json(std::string_view id, std::string_view name, std::string_view licence) {
  std::string text = R"({"id":")" + std::string(id) + R"(","name":")" + std::string(name) +
                     R"(","artist":"A &amp; B","download":"https://prod-1.storage.jamendo.com/x","duration":60)";
  text += licence.empty() ? R"(,"licenseUrl":null})" : R"(,"licenseUrl":")" + std::string(licence) + R"("})";
  return text;
}

// The ids of a reply's tracks, in order.
inline std::vector<std::string> ids_of(const MusicSearchReply& reply) {
  std::vector<std::string> ids;
  for (const Track& track : reply.results) ids.push_back(track.id);
  return ids;
}

}  // namespace kr::library::testing
