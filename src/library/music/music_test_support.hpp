#pragma once
// The loopback server answering as the backend, the Jamendo audio and cover
// hosts, Dropbox and one other file host, with the program's backend
// settings pointed at it; tracks and audio bytes for the music tests; and
// what the photo tests share with them: `wait_for`, `names_in`, `file_text`
// and `ProgressLog` (`kBackendHost` and `body_of` come from
// library/backend_test_support.hpp).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/testing/watched.hpp"
#include "fixtures/https_server.hpp"
#include "media/ffmpeg.hpp"
#include "platform/process.hpp"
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

// A real sound file of `seconds` of a tone, made once per call's arguments by
// ffmpeg into a file of `extension` (which picks the format) with the
// encoder options `codec`.
inline std::string sound_file_bytes(const std::string& extension, std::size_t seconds,
                                    const std::vector<std::string>& codec = {}) {
  static std::mutex lock;
  static std::map<std::string, std::string> made;
  std::string key = extension + " " + std::to_string(seconds);
  for (const std::string& arg : codec) key += " " + arg;
  const std::lock_guard hold(lock);
  if (auto found = made.find(key); found != made.end()) return found->second;
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) /
                                     ("kr-sound-" + std::to_string(::getpid()) + "-" + std::to_string(made.size()) +
                                      "." + extension);
  platform::Command command(media::ffmpeg_location().value_or("ffmpeg"));
  command.args = {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=8000:duration=" + std::to_string(seconds), "-ac", "1"};
  command.args.insert(command.args.end(), codec.begin(), codec.end());
  command.args.push_back(file.string());
  auto ran = platform::run_to_completion(std::move(command), {.time_limit = std::chrono::seconds(120)});
  EXPECT_TRUE(ran && ran->status.success()) << (ran ? ran->stderr_bytes : "ffmpeg did not start");
  std::string bytes = core::read_file(file).value_or("");
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return made.emplace(std::move(key), std::move(bytes)).first->second;
}

// A real MP3 (a tone, 8 kbit/s, mono) of at least `size` bytes and at least
// 121 s, longer than `jamendo_track` lists, as the downloads check what they
// keep.
inline std::string mp3_bytes(std::size_t size = 4096) {
  std::string bytes =
      sound_file_bytes("mp3", std::max<std::size_t>(121, size / 1000 + 1), {"-c:a", "libmp3lame", "-b:a", "8k"});
  EXPECT_GE(bytes.size(), size);
  return bytes;
}
inline std::string ogg_bytes() { return sound_file_bytes("ogg", 1, {"-c:a", "libvorbis"}); }
inline std::string flac_bytes() { return sound_file_bytes("flac", 1); }
// A real WAV file: one second of silence, 8 kHz, 16-bit mono.
inline std::string wav_bytes() {
  constexpr std::uint32_t kData = 16000;
  auto le = [](std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    return out;
  };
  return "RIFF" + le(36 + kData, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) +
         le(2, 2) + le(16, 2) + "data" + le(kData, 4) + std::string(kData, '\0');
}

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
