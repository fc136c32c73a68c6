#pragma once
// The program's HTTP client (libcurl): one request at a time per call, an
// answer whose body is read as a stream, and the few settings every caller
// names (time limits, redirects, gzip, https only).
//
//   net::Client client({.read_timeout = 60s});
//   KR_TRY_ASSIGN(auto response, client.send(net::Request::get(url)));
//   if (response.status() >= 400) ...;            // statuses are not errors
//   while (true) { KR_TRY_ASSIGN(auto n, response.read(buffer)); if (!n) break; ... }
//
// Guarantees:
// - `send` returns once the answer's status and headers are in; the body
//   stays on the connection until `read` asks for it, so a large body never
//   sits in memory (at most about 1 MiB is buffered ahead of the reader).
// - Redirects (301, 302, 303, 307, 308) are followed by the client itself, at
//   most `max_redirects` of them; 301 to 303 turn a POST into a GET without
//   body. A redirect to another origin (scheme, host or port) drops the
//   request's "Authorization", "Proxy-Authorization" and "Cookie" headers and
//   every header added with `Request::credential`, so credentials meant for
//   one host never reach another; a 307 or 308 that would send the request's
//   body to another origin is not followed (the redirect is the answer).
// - A body can be held to a size (`Response::limit_body`): reading past it
//   fails, so an endless body never fills the memory or the disk.
// - A body that ends before its Content-Length is never taken for the whole
//   body: `read` fails with BodyCut after the bytes that did arrive.
// - Every wait can be cut short by the request's cancel callback, which is
//   asked at least every 50 ms while the client waits on the network, and by
//   the cancel flags of the `CancelScope`s of the thread that sent it.
// - A server's certificate must be signed by an authority the system trusts,
//   or, as with curl's own tool, one in the file named by CURL_CA_BUNDLE or
//   else SSL_CERT_FILE (or the folder SSL_CERT_DIR), which then stand in for
//   the system's; one signed by no trusted authority fails as
//   UntrustedCertificate.
// - No log line holds an address's query or a header value: requests are
//   logged (debug level, target "kr_net") by method, scheme, host and path.
//
// Tests route host names to a loopback server with `ScopedTestRouting`
// (net/test_routing.hpp); nothing else changes for them.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "net/transport_error.hpp"

namespace kr::net {

struct Header {
  std::string name;
  std::string value;
  // A credential of the request's origin (an API key): dropped on a redirect
  // to another origin. Never set on an answer's headers.
  bool credential = false;
  friend bool operator==(const Header&, const Header&) = default;
};

// The value of the first header named `name` (compared without regard to
// ASCII case), or nullopt.
std::optional<std::string_view> find_header(const std::vector<Header>& headers, std::string_view name);

// A header value read as an unsigned 64-bit decimal: digits with an optional
// leading "+", nothing else, no overflow ("+17" is 17; "", "-1", "1.5",
// " 2" are none). The form of Content-Length and Retry-After seconds.
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text);

// A floor under the speed of an answer (see `ClientSettings::low_speed`).
struct LowSpeedLimit {
  std::uint64_t bytes_per_second = 1;
  std::chrono::milliseconds period{std::chrono::seconds(60)};
  // Measured only once the answer's head has arrived: for a service that
  // may think for minutes before it answers, and then sends its answer at
  // once (the agent), the floor catches a body that trickles without ending
  // a long wait for the head, which the whole-exchange limit bounds.
  bool after_head = false;
};

// The floor of every download too large for a whole-exchange time limit
// (models, videos, update packages): at least 1 KiB per second, measured
// over `period` (a minute; tests shorten it). A server that drips bytes
// ends such a download instead of holding it for ever.
LowSpeedLimit download_low_speed(std::chrono::milliseconds period = std::chrono::seconds(60));

// What a client does the same for each of its requests.
struct ClientSettings {
  // The "User-Agent" header (a request's own header replaces it).
  std::string user_agent = "Kestrova";
  // Longest time to resolve the name and make the connection, TLS included.
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(15)};
  // Longest wait for the next byte from the server once connected (for the
  // answer's head and for each read of the body); none: no limit.
  std::optional<std::chrono::milliseconds> read_timeout;
  // Slowest answer taken once connected: the request fails as TimedOut when
  // fewer than `bytes_per_second` × `period` bytes arrived over the last
  // `period` while the client waited for the answer's head or its body. Time
  // in which the reader left the buffer full does not count. None: no limit.
  std::optional<LowSpeedLimit> low_speed;
  // Longest wait for the server to take the next byte of the request body.
  std::optional<std::chrono::milliseconds> write_timeout;
  // Longest time for the whole exchange, redirects and body included.
  std::optional<std::chrono::milliseconds> total_timeout;
  // Redirects followed before TooManyRedirects; 0 returns a redirect answer
  // as it is.
  int max_redirects = 5;
  // Offers gzip ("Accept-Encoding: gzip") and hands out the decoded body.
  bool accept_gzip = true;
  // Refuses http addresses, also as redirect targets (InsecureRequest).
  bool https_only = false;
};

// Fills the front of `buffer` with the next bytes of a streamed request body
// and returns their count, 0 at the end; an error is a sentence of the
// caller's, which fails the request as Io with that detail.
using BodySource = std::function<Result<std::size_t, std::string>(std::span<std::byte> buffer)>;

struct Request {
  std::string method = "GET";
  std::string url;
  // Sent in this order after the client's own; a header named here replaces
  // the client's default of that name ("User-Agent", "Accept"). A name or
  // value holding CR, LF or NUL fails the request (BadHeader) unsent.
  std::vector<Header> headers;
  // The request body, sent with a Content-Length (a POST always sends one,
  // "Content-Length: 0" for an empty body). No "Content-Type" is added: name
  // one in `headers`.
  std::string body;
  // A streamed body instead of `body`: read as the server takes it, sent
  // with `body_length` as Content-Length or, without one, chunked. A
  // streamed body is not sent again, so a 307 or 308 answer to it is
  // returned as it is instead of being followed.
  BodySource body_source;
  std::optional<std::uint64_t> body_length;
  // Asked while the client waits; true stops the request with Cancelled.
  // Called on the thread that calls `send` and `read`.
  std::function<bool()> cancelled;

  static Request get(std::string url);
  static Request post(std::string url, std::string body);
  // Appends a header; returns the request for chaining.
  Request& header(std::string name, std::string value);
  // Appends a header that holds a credential of the request's origin (an API
  // key, a token): sent like any other, dropped on a redirect to another
  // origin.
  Request& credential(std::string name, std::string value);
};

// Ends every request that the current thread sends while the scope lives
// once `flag` reads true, as if each request's own `cancelled` had said so:
// a job whose requests are made deep inside other libraries stops them all
// with one flag. The flag is looked at as often as `cancelled` (also while
// a Response made in the scope is read after the scope has ended). Scopes
// nest: the flags of all scopes alive on the thread count. A null flag
// cancels nothing. Create and destroy a scope on one thread, innermost
// first.
class CancelScope {
 public:
  explicit CancelScope(std::shared_ptr<const std::atomic<bool>> flag);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

  // The flags of every scope alive on the calling thread, innermost first.
  static std::vector<std::shared_ptr<const std::atomic<bool>>> thread_flags();

 private:
  std::shared_ptr<const std::atomic<bool>> flag_;
  const CancelScope* outer_;
};

namespace detail {
struct Transfer;
struct ClientShared;
}  // namespace detail

// An answer: its status and headers, and its body read as a stream. Owns the
// connection until it is destroyed (a body left unread is dropped with it).
class Response {
 public:
  Response(Response&&) noexcept;
  Response& operator=(Response&&) noexcept;
  ~Response();

  int status() const;
  // The address that answered, after redirects.
  const std::string& url() const;
  // The answer's headers in the order sent (header names as the server wrote
  // them); the headers of redirect answers are not among them.
  const std::vector<Header>& headers() const;
  std::optional<std::string_view> header(std::string_view name) const;
  // The Content-Length header read by `parse_unsigned_decimal`; nullopt when
  // absent or not a number. With gzip it counts the encoded bytes.
  std::optional<std::uint64_t> content_length() const;

  // Holds the (decoded) body to at most `max_bytes` in all, counting what
  // was read before; a tighter earlier limit stays. Past it `read` fails as
  // BodyTooLarge ("the answer is larger than 2 MiB") after the bytes up to
  // the limit, and so does the first read when the answer announced a
  // longer Content-Length (without a content coding), before any body
  // arrives.
  void limit_body(std::uint64_t max_bytes);
  // Reads the next bytes of the (decoded) body into the front of `buffer`:
  // their count, 0 at the end of the body. Blocks until bytes arrive. After
  // a failure every further call fails the same way.
  Result<std::size_t, TransportError> read(std::span<std::byte> buffer);
  // The rest of the body; BodyTooLarge once it grows past `limit` bytes
  // (`limit_body` over the bytes read so far and `limit`).
  Result<std::string, TransportError> read_to_string(std::size_t limit);

 private:
  friend class Client;
  explicit Response(std::unique_ptr<detail::Transfer> transfer);
  std::unique_ptr<detail::Transfer> transfer_;
};

// Sends requests with one set of settings. Requests of one client share
// connections, name look-ups and TLS sessions; a client may be used by any
// number of threads at once, and its responses may outlive it.
class Client {
 public:
  explicit Client(ClientSettings settings = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const ClientSettings& settings() const { return settings_; }

  // Sends `request` and waits for the answer's head (following redirects).
  // Any HTTP status is an answer; a TransportError only when no answer came.
  Result<Response, TransportError> send(Request request) const;

 private:
  ClientSettings settings_;
  std::shared_ptr<detail::ClientShared> shared_;
};

}  // namespace kr::net
