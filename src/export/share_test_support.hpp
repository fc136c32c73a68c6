#pragma once
// The share server of the share tests: one loopback HTTPS server that plays
// the backend (the "share" function), the upload host and the page host, with
// replies a test can change per action.

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>


#include "core/json/json_reader.hpp"
#include "fixtures/https_server.hpp"
#include "net/backend.hpp"

namespace kr::export_::testing {

inline constexpr const char* kBackendKey = "test-anon-key-5d2f";
inline constexpr const char* kLinkId = "Ab3dE6gH9jK1";
// Upload addresses carry signatures, as the real ones do.
inline constexpr const char* kVideoUpload = "https://uploads.kestrova.test/v/Ab3dE6gH9jK1.mp4?sig=video-signature-77";
inline constexpr const char* kPosterUpload = "https://uploads.kestrova.test/p/Ab3dE6gH9jK1.jpg?sig=poster-signature-88";
inline constexpr const char* kPageLink = "https://share.kestrova.app/s/Ab3dE6gH9jK1";
inline constexpr const char* kVideoFile = "https://files.kestrova.test/Ab3dE6gH9jK1.mp4";
inline constexpr const char* kPosterFile = "https://files.kestrova.test/Ab3dE6gH9jK1.jpg";

class ShareServer {
 public:
  ShareServer() {
    replies_["create"] = kr::test::Reply::json(std::string(R"({"id":")") + kLinkId + R"(","upload":{"video":")" +
                                               kVideoUpload + R"(","poster":")" + kPosterUpload + R"("}})");
    replies_["complete"] = kr::test::Reply::json(std::string(R"({"url":")") + kPageLink + R"("})");
    replies_["get"] = kr::test::Reply::json(std::string(R"({"video":")") + kVideoFile + R"(","poster":")" +
                                            kPosterFile + R"("})");
    server.route("POST", "/functions/v1/share", [this](const kr::test::RecordedRequest& request) {
      auto body = core::parse_json(request.body);
      std::string action;
      if (body && body->is_object() && body->contains("action") && (*body)["action"].is_string())
        action = (*body)["action"].get<std::string>();
      std::lock_guard lock(mutex_);
      auto found = replies_.find(action);
      return found == replies_.end() ? kr::test::Reply::json(R"({"error":"unknown action"})", 400) : found->second;
    });
    server.route("PUT", "/v/Ab3dE6gH9jK1.mp4", kr::test::Reply::status_only(200));
    server.route("PUT", "/p/Ab3dE6gH9jK1.jpg", kr::test::Reply::status_only(200));
  }

  // Sets what the share function answers to `action`.
  void reply(const std::string& action, kr::test::Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[action] = std::move(reply);
  }

  // The actions of the share calls and the paths of the uploads, in order:
  // "create", "PUT /p/...", "PUT /v/...", "complete", "get".
  std::vector<std::string> conversation() const {
    std::vector<std::string> steps;
    for (const auto& request : server.requests()) {
      if (request.method == "PUT") {
        steps.push_back("PUT " + request.path);
        continue;
      }
      auto body = core::parse_json(request.body);
      steps.push_back(body && body->is_object() && body->contains("action") ? (*body)["action"].get<std::string>()
                                                                           : request.path);
    }
    return steps;
  }

  // The body of the share call with `action`; "" when there was none.
  std::string call_body(const std::string& action) const {
    for (const auto& request : server.requests_to("/functions/v1/share")) {
      auto body = core::parse_json(request.body);
      if (body && body->is_object() && body->contains("action") && (*body)["action"] == action) return request.body;
    }
    return {};
  }

  kr::test::HttpsServer server{{"backend.kestrova.test", "uploads.kestrova.test", "files.kestrova.test",
                                "share.kestrova.app"}};
  net::ScopedBackendSettings backend{{"https://backend.kestrova.test", kBackendKey}};

 private:
  mutable std::mutex mutex_;
  std::map<std::string, kr::test::Reply> replies_;
};

}  // namespace kr::export_::testing
