#pragma once
// Calls of the vendor's backend functions: one POST of a JSON body to a named
// function over HTTPS, its answer read as one JSON value or turned into an
// error for the user.
//
//   auto reply = net::call_backend_function("unsplash", body, 15);
//   if (!reply) show(reply.error());            // a message for the user
//
//   auto answer = net::backend_post_json("share", body, 15);
//   if (!answer && answer.error().status == 402) ...;   // callers that react to statuses
//
// The request: POST `base_url` + "/functions/v1/" + the function's name, with
// the headers "apikey: <key>", "Authorization: Bearer <key>" (both
// credentials: a redirect to another origin drops them, and gets no body)
// and "Content-Type: application/json", and the body as compact JSON
// (members in insertion order). One exchange per call on a connection of its
// own, limited as a whole to the caller's time limit; no retry, no cookies,
// no state kept.
//
// Where the backend is and its key are the settings of
// net/backend_settings.hpp, read when the program starts.
//
// Guarantees:
// - While there is no backend (none configured, or a setting refused), every
//   call fails at once with status 0 and the sentence that says why, and
//   nothing is sent.
// - https only (also for redirects); at most 5 redirects.
// - A reply body is read up to 64 MiB; a longer one fails with status 0
//   ("the backend's reply is too large") instead of filling the memory.
// - No log line holds the key, the Authorization header, a request or reply
//   body or a device id: calls are logged (debug, target "kr_net::backend")
//   by function name, status and time.
// - Both calls may run on any number of threads at once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "net/backend_settings.hpp"
#include "net/http_client.hpp"

namespace kr::net {

// The largest reply body read into memory.
inline constexpr std::size_t kBackendReplyLimit = 64 * 1024 * 1024;

// The request for the backend function `function` with `body_text` (compact
// JSON), headers included, for callers that send it with a client of their
// own (the agent client). `settings` come from `backend_settings`.
Request backend_request(const BackendSettings& settings, std::string_view function, std::string body_text);

// Settings of a client for backend calls with a whole-exchange limit of
// `time_limit_s` seconds (https only, gzip offered).
ClientSettings backend_client_settings(std::uint64_t time_limit_s);

// A failed backend call.
struct BackendError {
  // The reply's HTTP status; 0 when none was received (not configured,
  // transport failure, a success reply that could not be read).
  std::uint16_t status = 0;
  // A sentence or phrase for the user:
  //   no backend       the sentence of `backend_settings` (kBackendNotConfigured,
  //                    or the refusal of a setting)
  //   no connection    "Could not reach the Kestrova backend. Check your
  //                    internet connection and try again." (name look-up,
  //                    connection, read or write failure, time limit)
  //   untrusted        "The Kestrova backend's certificate is not trusted by
//                    this computer. To trust a private authority, name its
//                    certificate file in SSL_CERT_FILE."
//   other transport  "The Kestrova backend did not answer (<kind>). Try
  //                    again in a moment." (<kind> as TransportError::kind_name)
  //   reply too large  "the backend's reply is too large"
  //   status < 400     "The Kestrova backend sent a reply that could not be
  //                    read. Try again in a moment." for a body that is no
  //                    JSON (an empty body included); the JSON reader's
  //                    description goes to the log (warning)
  //   status >= 400    the reply's member `error` when the body is an object
  //                    holding a string there, else "server returned <status>"
  std::string message;

  friend bool operator==(const BackendError&, const BackendError&) = default;
};

// Posts `body` to the backend function `function` and waits, at most
// `time_limit_s` seconds, for the reply's JSON value.
Result<core::Json, BackendError> backend_post_json(std::string_view function, const core::Json& body,
                                                   std::uint64_t time_limit_s);

// `backend_post_json` with the failure reduced to its message; a 404 becomes
// "the <function> service is not available yet", whatever the body said.
Result<core::Json, std::string> call_backend_function(std::string_view function, const core::Json& body,
                                                      std::uint64_t time_limit_s);

// `call_backend_function` giving the reply's text (checked to be one JSON
// value, with the same failures), for readers that must see what a parsed
// value loses: a key given twice keeps only its last value there.
Result<std::string, std::string> call_backend_function_text(std::string_view function, const core::Json& body,
                                                            std::uint64_t time_limit_s);

}  // namespace kr::net
