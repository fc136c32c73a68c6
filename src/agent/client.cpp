#include "agent/client.hpp"

#include <algorithm>
#include <thread>
#include <utility>

#include "core/environment.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "core/log.hpp"
#include "net/backend.hpp"
#include "net/http_client.hpp"
#include "net/url.hpp"
#include "platform/machine_id.hpp"

namespace kr::agent {

namespace {

using core::Json;
using namespace std::chrono_literals;

constexpr int kTries = 3;
constexpr std::uint64_t kTimeLimitSeconds = 600;
constexpr std::chrono::seconds kLongestWait{30};
constexpr std::string_view kUnreadableReply = "Claude sent a reply that could not be read: ";
constexpr std::string_view kNoDeviceId = "Kestrova cannot identify this computer, so the agent is not available.";

const std::shared_ptr<spdlog::logger>& log() {
  static const auto logger = core::logger("kr_agent::client");
  return logger;
}

// Whether a chosen agent address is "https://", a host and any path, with
// nothing that could carry a credential or change the request's target
// (user name, query, fragment) and no white space or control characters.
bool acceptable_endpoint(std::string_view endpoint) {
  if (!endpoint.starts_with("https://")) return false;
  const bool plain = std::ranges::none_of(endpoint, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f || c == '?' || c == '#' || c == '@' || c == '\\';
  });
  const auto parts = net::parse_url(endpoint);
  return plain && parts && !parts->host.empty();
}

std::string endpoint_refused(std::string_view where) {
  return "Kestrova does not use the agent address in " + std::string(where) +
         ": it must be https:// and a host name, with no user name, query or fragment.";
}

bool abandoned(const std::atomic<bool>* abandon) { return abandon && abandon->load(std::memory_order_relaxed); }

net::Request agent_http_request(const AgentBackendConfig& config, std::string_view envelope,
                                const std::atomic<bool>* abandon) {
  net::Request request = net::Request::post(config.endpoint, std::string(envelope));
  request.credential("apikey", config.api_key)
      .credential("Authorization", "Bearer " + config.api_key)
      .header("Content-Type", "application/json");
  if (abandon) request.cancelled = [abandon] { return abandoned(abandon); };
  return request;
}

// The message of an error reply: its "error" → "message", else its "error",
// when that is a string; else empty.
std::string error_message(std::string_view body) {
  auto value = core::parse_json(body);
  if (!value || !value->is_object()) return {};
  const auto error = value->find("error");
  if (error == value->end()) return {};
  if (error->is_string()) return error->get<std::string>();
  if (error->is_object()) {
    const auto message = error->find("message");
    if (message != error->end() && message->is_string()) return message->get<std::string>();
  }
  return {};
}

bool retried_status(int status) { return status == 429 || status == 529 || status >= 500; }

// The wait before the next try after an answer with a retried status.
std::chrono::milliseconds status_wait(const net::Response& response, int try_number) {
  std::uint64_t seconds = 2 * static_cast<std::uint64_t>(try_number);
  if (const auto hint = response.header("retry-after")) {
    if (const auto parsed = net::parse_unsigned_decimal(*hint)) seconds = *parsed;
  }
  return std::chrono::seconds(std::min<std::uint64_t>(seconds, kLongestWait.count()));
}

// What one try came to: a final answer (value or error), or the wait before
// the next try.
struct TryOutcome {
  std::optional<Result<Json, std::string>> final;
  std::chrono::milliseconds wait{0};
  // The service answered and asked for a later try (busy or failing), as
  // opposed to no answer at all.
  bool busy = false;
};

TryOutcome final_outcome(Result<Json, std::string> result) { return {std::move(result), {}}; }

TryOutcome one_try(const net::Client& client, const AgentBackendConfig& config, std::string_view envelope,
                   const AgentCallControl& control, int try_number) {
  auto response = client.send(agent_http_request(config, envelope, control.abandon));
  if (!response) {
    const net::TransportError& failure = response.error();
    log()->debug("agent request try {}: no answer ({})", try_number, failure.kind_name());
    if (failure.kind == net::TransportKind::Cancelled) return final_outcome(fail(std::string(kAgentRequestAbandoned)));
    if (failure.kind == net::TransportKind::UntrustedCertificate) {
      log()->warn("agent request: the server's certificate is not trusted: {}", failure.detail);
      return final_outcome(fail(std::string(kAgentServerUntrusted)));
    }
    if (try_number < kTries) return {std::nullopt, std::chrono::seconds(2 * try_number)};
    return final_outcome(fail("Could not reach the Kestrova server (" + std::string(failure.kind_name()) +
                              "). Check your connection."));
  }
  const int status = response->status();
  auto body = response->read_to_string(kAgentReplyLimit);
  log()->debug("agent request try {}: status {}", try_number, status);
  if (!body && body.error().kind == net::TransportKind::Cancelled) {
    return final_outcome(fail(std::string(kAgentRequestAbandoned)));
  }
  if (status < 400) {
    if (!body) {
      if (body.error().kind == net::TransportKind::BodyTooLarge) {
        return final_outcome(fail(std::string(kUnreadableReply) + "the reply is larger than 64 MiB."));
      }
      return final_outcome(fail(std::string(kUnreadableReply) + body.error().display()));
    }
    auto value = core::parse_json(*body);
    if (!value) return final_outcome(fail(std::string(kUnreadableReply) + "Failed to read JSON: " + value.error().display()));
    return final_outcome(std::move(*value));
  }
  // An error reply whose body broke off counts as one without a body.
  const std::string_view text = body ? std::string_view(*body) : std::string_view();
  if (retried_status(status) && try_number < kTries) return {std::nullopt, status_wait(*response, try_number), true};
  return final_outcome(fail(agent_status_error(status, text)));
}

}  // namespace

Result<AgentBackendConfig, std::string> agent_backend_config(const Settings& settings) {
  const auto& device = platform::device_id();
  if (!device) return fail(std::string(kNoDeviceId));
  auto backend = net::backend_settings();
  if (!backend) return fail(std::move(backend.error().message));
  std::string endpoint = backend->base_url + "/functions/v1/agent";
  if (auto chosen = core::environment_setting("KR_AGENT_ENDPOINT")) {
    endpoint = std::move(*chosen);
    if (!acceptable_endpoint(endpoint)) return fail(endpoint_refused("KR_AGENT_ENDPOINT"));
  } else if (settings.endpoint) {
    endpoint = *settings.endpoint;
    if (!acceptable_endpoint(endpoint)) return fail(endpoint_refused("\"endpoint\" of agent.json"));
  }
  return AgentBackendConfig{std::move(endpoint), std::move(backend->anon_key), *device};
}

Result<AgentBackendConfig, std::string> agent_backend_config() {
  return agent_backend_config(load_user_agent_settings());
}

void sleep_unless_abandoned(std::chrono::milliseconds duration, const std::atomic<bool>* abandon) {
  const auto until = std::chrono::steady_clock::now() + duration;
  while (!abandoned(abandon)) {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, 10ms));
  }
}

void set_request_model(Json& request, std::string_view model) { request["model"] = std::string(model); }

std::string agent_request_envelope(std::string_view device_id, const Json& request) {
  std::string out = "{\"device\":";
  core::append_json_string(out, device_id);
  out += ",\"request\":";
  core::append_json_compact(out, request);
  out.push_back('}');
  return out;
}

std::string agent_status_error(int status, std::string_view body) {
  const std::string message = error_message(body);
  if (status >= 400 && status <= 499 && status != 429 && !message.empty()) return message;
  if (status == 404) return "The agent is not available on the Kestrova server yet.";
  if (status == 429) return "Too many requests right now. Wait a moment and try again.";
  if (status == 529) return "Claude is overloaded right now. Try again in a moment.";
  if (message.empty()) return "Claude returned an error (" + std::to_string(status) + ").";
  return "Claude returned an error (" + std::to_string(status) + "): " + message;
}

Result<Json, std::string> post_agent_request(const AgentBackendConfig& config, std::string_view model, Json request,
                                             const AgentCallControl& control) {
  set_request_model(request, model);
  const std::string envelope = agent_request_envelope(config.device_id, request);
  request = nullptr;  // the body's text is all the tries need
  return post_agent_envelope(config, envelope, control);
}

Result<Json, std::string> post_agent_envelope(const AgentBackendConfig& config, std::string_view envelope,
                                              const AgentCallControl& control) {
  const auto started = std::chrono::steady_clock::now();
  for (int try_number = 1;; ++try_number) {
    if (abandoned(control.abandon)) return fail(std::string(kAgentRequestAbandoned));
    // A client of its own per try: nothing of an earlier try is reused.
    net::ClientSettings settings = net::backend_client_settings(kTimeLimitSeconds);
    // A reply that trickles (a byte every half second) fails instead of
    // holding the agent until the whole-exchange limit.
    settings.low_speed = net::download_low_speed(config.low_speed_period);
    settings.low_speed->after_head = true;
    const net::Client client(std::move(settings));
    TryOutcome outcome = one_try(client, config, envelope, control, try_number);
    if (outcome.final) {
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      log()->debug("agent request {} after {} tries and {} ms", *outcome.final ? "answered" : "failed", try_number,
                   elapsed.count());
      return std::move(*outcome.final);
    }
    if (control.retrying) control.retrying(RetryNotice{outcome.wait, outcome.busy});
    if (control.wait) control.wait(outcome.wait, control.abandon);
  }
}

}  // namespace kr::agent
