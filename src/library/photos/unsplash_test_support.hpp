#pragma once
// The loopback server answering as the backend and as the Unsplash image
// host, with the program's backend settings pointed at it (the shared test
// helpers come with the music tests' support).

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
#include "library/music/music_test_support.hpp"
#include "library/photos/photo_download.hpp"

namespace kr::library::testing {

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

}  // namespace kr::library::testing
