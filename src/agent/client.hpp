#pragma once
// The agent service request: the one call through which the agent reaches
// the hosted model. A finished Messages API request body gets the chosen
// model id, is wrapped with this computer's identifier into the envelope the
// backend's "agent" function expects, and is posted; the answer is the
// reply's JSON value or one sentence ready to show to the user.
//
//   auto config = agent::agent_backend_config();
//   if (!config) show(config.error());
//   auto reply = agent::post_agent_request(*config, resolve_model_id(setting), std::move(body));
//   if (!reply) show(reply.error());                // a sentence, or the server's message
//
// The exchange: POST `endpoint` with "apikey: <key>", "Authorization: Bearer
// <key>" (credentials: a redirect to another origin drops them, and gets no
// body) and "Content-Type: application/json", the body
// {"device": <device id>, "request": <body with "model">} as compact JSON,
// 600 s for the whole exchange, https only. At most three tries:
// - no answer at all (no name, no connection, a broken connection, the time
//   limit): wait 2 s after the first try and 4 s after the second; after the
//   third, "Could not reach the Kestrova server (<kind>). Check your
//   connection." with the transport's short name of the failure; a
//   certificate this computer does not trust ends the exchange at once with
//   kAgentServerUntrusted (the transport's words go to the log);
// - any status below 400: the body read as one JSON value (null included);
//   an unreadable body, one that is no JSON and one above 64 MiB give
//   "Claude sent a reply that could not be read: <reason>". Never retried;
// - 429, 529 and 500 or above: tried again after the reply's "retry-after"
//   seconds (a plain unsigned decimal only) or 2 s × the try number, at most
//   30 s either way; the last one and every other status of 400 or above
//   becomes the error of `agent_status_error`.
//
// Guarantees:
// - Neither the key nor the device identifier nor any body (the user's words,
//   the stills of the recording) reaches a log line or an error text. Log
//   lines (debug, target "kr_agent::client") name the try, the status and
//   the time taken.
// - Every try is a new exchange on a connection of its own; the call keeps
//   nothing between calls, and any number of calls may run at once.
// - The call blocks its thread, waits between tries included. The only way
//   to end it early is the abandon flag of `AgentCallControl` (the editor is
//   closing): set, it ends a transfer within 50 ms and a wait at once, and
//   the call fails with `kAgentRequestAbandoned`.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "agent/client_settings.hpp"
#include "core/json/json.hpp"
#include "core/result.hpp"

namespace kr::agent {

// Where and as whom the agent's requests go. The caller owns it and lends it
// to each call. `api_key` and `device_id` are sent, never logged or shown.
struct AgentBackendConfig {
  // The whole address of the agent function: the backend's base address
  // followed by "/functions/v1/agent".
  std::string endpoint;
  // The backend's anonymous key.
  std::string api_key;
  // This computer's identifier, as every backend request sends it.
  std::string device_id;
  // The period of the floor under the speed of a reply's body
  // (net::download_low_speed, measured once the head has arrived: the model
  // may think for minutes before it answers); tests shorten it.
  std::chrono::milliseconds low_speed_period{std::chrono::seconds(60)};
};

// Where the agent's requests go for the agent settings `settings` (the
// file's; see agent/client_settings.hpp): KR_AGENT_ENDPOINT when it is set
// and not empty, else `settings.endpoint`, else the backend's base address
// followed by "/functions/v1/agent"; with the backend's key
// (net::backend_settings) and this computer's identifier
// (platform::device_id). A chosen address must be "https://", a host and
// any path, without user name, query, fragment or white space. Fails with
// one sentence, checked in this order:
//   no identifier    "Kestrova cannot identify this computer, so the agent is
//                    not available."
//   no backend       the sentence of net::backend_settings (the key is the
//                    backend's, whatever service the agent uses)
//   refused address  "Kestrova does not use the agent address in <where>: it
//                    must be https:// and a host name, with no user name,
//                    query or fragment." (<where>: KR_AGENT_ENDPOINT or
//                    "endpoint" of agent.json)
// This is what an agent run asks first; the agent panel shows its sentence.
Result<AgentBackendConfig, std::string> agent_backend_config(const Settings& settings);

// The same with the settings in the user's config folder.
Result<AgentBackendConfig, std::string> agent_backend_config();

// The wait between two tries. Returns when `duration` has passed, or at once
// when `abandon` (may be null) is or becomes set; tests pass one that only
// records the wait.
using RetryWait = std::function<void(std::chrono::milliseconds duration, const std::atomic<bool>* abandon)>;

// The waiting of the program: sleeps, looking at `abandon` every 10 ms.
void sleep_unless_abandoned(std::chrono::milliseconds duration, const std::atomic<bool>* abandon);

// How one call may be cut short, and how it waits between tries.
// A wait before the next try, told before it begins: how long it lasts,
// and whether the service answered and asked for it (busy: 429, 529, 500
// or above) rather than not answering at all.
struct RetryNotice {
  std::chrono::milliseconds wait{0};
  bool busy = false;
  friend bool operator==(const RetryNotice&, const RetryNotice&) = default;
};

struct AgentCallControl {
  // Set when nobody waits for the answer any more (the editor is closing):
  // the transfer or the wait in progress ends at once. Null: never.
  const std::atomic<bool>* abandon = nullptr;
  RetryWait wait = sleep_unless_abandoned;
  // Called on the calling thread before each wait between tries (may be
  // empty), so that a screen can say why nothing happens meanwhile.
  std::function<void(const RetryNotice&)> retrying;
};

// The error of a call given up because its abandon flag was set.
inline constexpr std::string_view kAgentRequestAbandoned = "The agent request was abandoned.";
// The failure of a server whose certificate no trusted authority signed.
inline constexpr std::string_view kAgentServerUntrusted =
    "The Kestrova server's certificate is not trusted by this computer. To trust a private authority, name its "
    "certificate file in SSL_CERT_FILE (the README says how).";

// The largest reply body the call reads; real replies are far smaller
// (16,000 tokens at most).
inline constexpr std::size_t kAgentReplyLimit = 64 * 1024 * 1024;

// Sets `request`'s member "model" to `model`: a new member goes after the
// existing ones, an existing one is replaced where it stands. `request` must
// be a JSON object.
void set_request_model(core::Json& request, std::string_view model);

// The envelope {"device": device_id, "request": request} as compact JSON
// text (members in insertion order, UTF-8), written without copying
// `request`.
std::string agent_request_envelope(std::string_view device_id, const core::Json& request);

// The final error of a reply with `status` (400 or above) and `body` (its
// text, read as JSON; anything else counts as null). The message is the
// body's "error" → "message" when that is a string, else its "error" when
// that is a string, else empty. First row that matches:
//   400–499 except 429, message not empty   the message
//   404                                     "The agent is not available on the Kestrova server yet."
//   429                                     "Too many requests right now. Wait a moment and try again."
//   529                                     "Claude is overloaded right now. Try again in a moment."
//   message empty                           "Claude returned an error (<status>)."
//   otherwise                               "Claude returned an error (<status>): <message>"
std::string agent_status_error(int status, std::string_view body);

// Posts `request` (a JSON object, taken over) with "model" set to `model`,
// as the header describes, and waits for the reply's JSON value or the
// error text.
Result<core::Json, std::string> post_agent_request(const AgentBackendConfig& config, std::string_view model,
                                                   core::Json request, const AgentCallControl& control = {});

// The same for an envelope already written by `agent_request_envelope`
// (callers that build the body from parts they keep).
Result<core::Json, std::string> post_agent_envelope(const AgentBackendConfig& config, std::string_view envelope,
                                                    const AgentCallControl& control = {});

}  // namespace kr::agent
