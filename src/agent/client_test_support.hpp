#pragma once
// The loopback backend of the agent client's tests: a real HTTPS server for
// the backend's host name that answers the agent function from a script of
// replies, one per request (the last one answering every later request), and
// a client setup that records the waits between tries instead of sleeping.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "agent/client.hpp"
#include "core/json/json.hpp"
#include "core/json/json_reader.hpp"
#include "fixtures/https_server.hpp"

namespace kr::agent::testing {

inline constexpr std::string_view kAgentHost = "backend.kestrova.test";
inline constexpr std::string_view kAgentPath = "/functions/v1/agent";
inline constexpr std::string_view kAgentKey = "anon-key.Zq81";
inline constexpr std::string_view kAgentDevice = "5f0c0ffee5d1a7e0b2b9d3c4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c0d1e2f3a4";

struct ScriptedAgentBackend {
  test::HttpsServer server{{std::string(kAgentHost)}};
  AgentBackendConfig config{"https://" + std::string(kAgentHost) + std::string(kAgentPath), std::string(kAgentKey),
                            std::string(kAgentDevice)};
  std::shared_ptr<std::vector<std::chrono::milliseconds>> waits =
      std::make_shared<std::vector<std::chrono::milliseconds>>();
  AgentCallControl control{nullptr, [waits = waits](std::chrono::milliseconds wait, const std::atomic<bool>*) {
                             waits->push_back(wait);
                           }};

  // Answers the coming requests with `replies` in order.
  void answer(std::vector<test::Reply> replies) {
    auto script = std::make_shared<std::vector<test::Reply>>(std::move(replies));
    auto next = std::make_shared<std::size_t>(0);
    auto mutex = std::make_shared<std::mutex>();
    server.route("POST", std::string(kAgentPath), [script, next, mutex](const test::RecordedRequest&) {
      std::lock_guard lock(*mutex);
      const std::size_t index = std::min(*next, script->size() - 1);
      ++*next;
      return (*script)[index];
    });
  }

  std::size_t tries() const { return server.requests_to(kAgentPath).size(); }

  // The "request" member of each envelope received, in order.
  std::vector<core::Json> bodies() const {
    std::vector<core::Json> out;
    for (const auto& request : server.requests_to(kAgentPath)) {
      auto envelope = core::parse_json(request.body);
      out.push_back(envelope && envelope->is_object() ? (*envelope)["request"] : core::Json());
    }
    return out;
  }
};

}  // namespace kr::agent::testing
