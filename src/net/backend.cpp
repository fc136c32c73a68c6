#include "net/backend.hpp"

#include <chrono>
#include <utility>

#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "core/log.hpp"

namespace kr::net {
namespace {

using core::Json;

constexpr std::string_view kUnreachable =
    "Could not reach the Kestrova backend. Check your internet connection and try again.";
constexpr std::string_view kUntrusted =
    "The Kestrova backend's certificate is not trusted by this computer. To trust a private authority, name its "
    "certificate file in SSL_CERT_FILE.";
constexpr std::string_view kTooLarge = "the backend's reply is too large";
constexpr std::string_view kUnreadable = "The Kestrova backend sent a reply that could not be read. Try again in a moment.";

const std::shared_ptr<spdlog::logger>& log() {
  static const auto logger = core::logger("kr_net::backend");
  return logger;
}

BackendError error(std::uint16_t status, std::string message) { return {status, std::move(message)}; }

// The failure of a request that got no usable answer. Failures of the
// network itself ask the user to check the connection; the rest name their
// kind.
BackendError transport_failure(const TransportError& failure) {
  switch (failure.kind) {
    case TransportKind::DnsFailed:
    case TransportKind::ConnectionFailed:
    case TransportKind::Io:
    case TransportKind::TimedOut:
    case TransportKind::BodyCut:
      return error(0, std::string(kUnreachable));
    case TransportKind::BodyTooLarge:
      return error(0, std::string(kTooLarge));
    case TransportKind::UntrustedCertificate:
      return error(0, std::string(kUntrusted));
    default:
      return error(0, "The Kestrova backend did not answer (" + std::string(failure.kind_name()) +
                          "). Try again in a moment.");
  }
}

// The failure of an answer with an error status.
BackendError status_failure(std::uint16_t status, std::string_view body) {
  auto value = core::parse_json(body);
  if (value && value->is_object()) {
    const auto found = value->find("error");
    if (found != value->end() && found->is_string()) return error(status, found->get<std::string>());
  }
  return error(status, "server returned " + std::to_string(status));
}

// The body of a reply with a success status, checked to be one JSON value.
Result<std::string, BackendError> exchange(const BackendSettings& settings, std::string_view function,
                                           const Json& body, std::uint64_t time_limit_s) {
  const Client client(backend_client_settings(time_limit_s));
  auto response = client.send(backend_request(settings, function, core::write_json_compact(body)));
  if (!response) return fail(transport_failure(response.error()));
  const auto status = static_cast<std::uint16_t>(response->status());
  auto text = response->read_to_string(kBackendReplyLimit);
  if (!text) return fail(transport_failure(text.error()));
  if (status >= 400) return fail(status_failure(status, *text));
  core::JsonReader reader(*text);
  auto checked = reader.skip_value();
  if (checked) checked = reader.finish();
  if (!checked) {
    // The reader's words ("expected value at line 1 column 1") are for the log.
    log()->warn("backend function {}: the reply is no JSON: {}", function, checked.error().display());
    return fail(error(0, std::string(kUnreadable)));
  }
  return std::move(*text);
}

// The exchange with its call logged by function name, status and time.
Result<std::string, BackendError> logged_exchange(std::string_view function, const Json& body,
                                                  std::uint64_t time_limit_s) {
  auto settings = backend_settings();
  if (!settings) return fail(error(0, std::move(settings.error().message)));
  const auto started = std::chrono::steady_clock::now();
  auto result = exchange(*settings, function, body, time_limit_s);
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  log()->debug("backend function {}: {} after {} ms", function,
               result ? std::string("answered") : "failed with status " + std::to_string(result.error().status),
               elapsed.count());
  return result;
}

std::string reduced_message(std::string_view function, BackendError failure) {
  if (failure.status == 404) return "the " + std::string(function) + " service is not available yet";
  return std::move(failure.message);
}

}  // namespace

Request backend_request(const BackendSettings& settings, std::string_view function, std::string body_text) {
  Request request = Request::post(settings.base_url + "/functions/v1/" + std::string(function), std::move(body_text));
  request.credential("apikey", settings.anon_key)
      .credential("Authorization", "Bearer " + settings.anon_key)
      .header("Content-Type", "application/json");
  return request;
}

ClientSettings backend_client_settings(std::uint64_t time_limit_s) {
  ClientSettings settings;
  const auto limit = std::chrono::seconds(static_cast<std::chrono::seconds::rep>(
      std::min<std::uint64_t>(time_limit_s, std::uint64_t{1} << 30)));
  settings.total_timeout = limit;
  settings.connect_timeout = std::min<std::chrono::milliseconds>(settings.connect_timeout, limit);
  settings.https_only = true;
  return settings;
}

Result<Json, BackendError> backend_post_json(std::string_view function, const Json& body,
                                             std::uint64_t time_limit_s) {
  KR_TRY_ASSIGN(const std::string text, logged_exchange(function, body, time_limit_s));
  auto value = core::parse_json(text);
  if (!value) {
    log()->warn("backend function {}: the reply is no JSON: {}", function, value.error().display());
    return fail(error(0, std::string(kUnreadable)));
  }
  return std::move(*value);
}

Result<Json, std::string> call_backend_function(std::string_view function, const Json& body,
                                                std::uint64_t time_limit_s) {
  auto result = backend_post_json(function, body, time_limit_s);
  if (!result) return fail(reduced_message(function, std::move(result.error())));
  return std::move(*result);
}

Result<std::string, std::string> call_backend_function_text(std::string_view function, const Json& body,
                                                            std::uint64_t time_limit_s) {
  auto result = logged_exchange(function, body, time_limit_s);
  if (!result) return fail(reduced_message(function, std::move(result.error())));
  return std::move(*result);
}

}  // namespace kr::net
