#pragma once
// The loopback server answering as the backend and as the Unsplash image
// host, with the program's backend settings pointed at it.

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
#include "fixtures/https_server.hpp"
#include "net/backend.hpp"
#include "library/photos/photo_download.hpp"

namespace kr::library::testing {

inline constexpr std::string_view kBackendHost = "backend.kestrova.test";
inline constexpr std::string_view kUnsplashPath = "/functions/v1/unsplash";

struct UnsplashServer {
  test::HttpsServer server{{std::string(kBackendHost), std::string(kUnsplashImageHost)}};
  net::ScopedBackendSettings backend{{"https://" + std::string(kBackendHost), "test-anon-key"}};

  void answer_unsplash(test::Handler handler) { server.route("POST", std::string(kUnsplashPath), std::move(handler)); }
  void answer_unsplash(test::Reply reply) { server.route("POST", std::string(kUnsplashPath), std::move(reply)); }
  // An image at https://images.unsplash.com<path>.
  void serve_image(const std::string& path, test::Reply reply) { server.route("GET", path, std::move(reply)); }

  std::vector<test::RecordedRequest> image_requests() const {
    std::vector<test::RecordedRequest> out;
    for (auto& request : server.requests()) {
      if (request.host == kUnsplashImageHost) out.push_back(std::move(request));
    }
    return out;
  }
};

inline std::string image_url(std::string_view path) { return "https://" + std::string(kUnsplashImageHost) + std::string(path); }

// A recorded request body read as JSON (null when it is none).
inline core::Json body_of(const test::RecordedRequest& request) {
  auto value = core::parse_json(request.body);
  EXPECT_TRUE(value) << request.body;
  return value ? *value : core::Json();
}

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

// Polls `poll` until it gives a value, at most 10 s.
template <class Poll>
auto wait_for(Poll poll) -> decltype(poll()) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto value = poll()) return value;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ADD_FAILURE() << "nothing came within 10 s";
  return {};
}

}  // namespace kr::library::testing
