#pragma once
// The loopback HTTPS server of the tests: a real TLS server on 127.0.0.1
// (cpp-httplib with OpenSSL) with a throwaway CA made for it, answering from
// routes the test sets and recording every request it gets.
//
//   kr::test::HttpsServer server({"www.loom.com", "cdn.loom.com"});
//   server.route("GET", "/video.mp4", kr::test::Reply::bytes(data));
//   server.route("POST", "/graphql", [](const kr::test::RecordedRequest& r) {
//     return kr::test::Reply::json(R"({"data":null})");
//   });
//   ... code under test asks for https://cdn.loom.com/video.mp4 ...
//   EXPECT_EQ(server.requests_to("/video.mp4").size(), 1u);
//
// While the server lives, the process's net::Client requests for its host
// names reach it (through net::ScopedTestRouting: any port in the address,
// the TLS name checked against its certificate), and requests for any other
// host fail as DnsFailed, so a test never reaches another address.
//
// An unrouted request gets 404 with the body "no route". Routes match the
// method and the path exactly (the raw path, without the query); a later
// route for the same method and path replaces the earlier one. Handlers run
// on the server's threads, several at once: a handler that keeps state of
// its own must lock it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_client.hpp"

namespace kr::test {

// A certificate authority made for one test run and a server certificate it
// signed (EC P-256, valid from an hour ago for a day) whose names are the
// given host names and the IP address 127.0.0.1.
struct TestCertificates {
  std::string ca_pem;
  std::string cert_pem;
  std::string key_pem;
};
TestCertificates make_test_certificates(const std::vector<std::string>& host_names);

// One request as the server got it.
struct RecordedRequest {
  std::string method;
  std::string host;   // the Host header without its port, lower case
  std::string path;   // the raw target up to its "?"
  std::string query;  // the raw target after its first "?", "" when none
  std::vector<net::Header> headers;
  std::string body;   // decoded from chunks when sent chunked

  std::optional<std::string> header(std::string_view name) const;  // ASCII case ignored
};

// What a route answers. Besides a plain answer, a reply can misbehave in the
// ways failure tests need: arrive late, stall inside the body, or end the
// connection before the announced Content-Length.
struct Reply {
  int status = 200;
  std::string body;
  // Sent as "Content-Type". Bodies of text types ("text/*",
  // "application/json") are gzip-encoded when the client offers gzip.
  std::string content_type = "application/octet-stream";
  std::vector<net::Header> headers;  // added to the answer
  // Wait this long before the answer's head.
  std::chrono::milliseconds delay{0};
  // After `stall_after` bytes of the body, wait `stall` before the rest.
  std::size_t stall_after = 0;
  std::chrono::milliseconds stall{0};
  // Announce the whole body's length, send only this many bytes, then close
  // the connection.
  std::optional<std::size_t> cut_after;
  // Send the body chunked, without a Content-Length.
  bool chunked = false;
  // Close the connection without any answer (after `delay`): the client
  // sees a transport failure, not a status.
  bool drop_connection = false;

  static Reply bytes(std::string body, std::string content_type = "application/octet-stream");
  static Reply json(std::string body, int status = 200);
  static Reply text(std::string body, std::string content_type = "text/plain");
  static Reply status_only(int status);
  // A redirect to `location` (any of 301, 302, 303, 307, 308).
  static Reply redirect(std::string location, int status = 302);
};

using Handler = std::function<Reply(const RecordedRequest&)>;

class HttpsServer {
 public:
  // Starts serving at a free port of 127.0.0.1 for `host_names` (the first
  // is the one `url` uses), with certificates made for them. A server that
  // cannot start fails the running test (a fatal GoogleTest failure).
  explicit HttpsServer(std::vector<std::string> host_names = {"kestrova.test"});
  // Stops the server: stalled and delayed answers end early, connections close.
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  std::uint16_t port() const;
  const std::string& ca_pem() const;
  // "https://" + the first host name (or `host`) + `path`; no port is needed
  // while the routing lives.
  std::string url(std::string_view path) const;
  std::string url_on(std::string_view host, std::string_view path) const;

  void route(std::string method, std::string path, Handler handler);
  void route(std::string method, std::string path, Reply reply);
  // Routes GET `url_prefix` + "/" + each file's path below `folder` (with
  // "/" separators) to that file's bytes, as they are now.
  void serve_folder(std::string_view url_prefix, const std::filesystem::path& folder);

  // Every request so far, in the order they arrived; or those to one path.
  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests_to(std::string_view path) const;
  void clear_requests();

  struct State;

 private:
  std::vector<std::string> hosts_;
  std::shared_ptr<State> state_;
};

}  // namespace kr::test
