#include "net/http_client.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "net/test_routing.hpp"
#include "fixtures/https_server.hpp"
#include "net/url.hpp"

namespace kr::net {
namespace {

using namespace std::chrono_literals;
using test::HttpsServer;
using test::RecordedRequest;
using test::Reply;

std::string read_all(Response& response, std::size_t chunk = 4096) {
  std::string out;
  std::vector<std::byte> buffer(chunk);
  while (true) {
    auto count = response.read(buffer);
    if (!count) {
      ADD_FAILURE() << count.error().display();
      return out;
    }
    if (*count == 0) return out;
    out.append(reinterpret_cast<const char*>(buffer.data()), *count);
  }
}

std::string pattern(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return out;
}

// A loopback port on which nothing listens.
std::uint16_t closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

TEST(HttpClient, GetSendsTheClientHeadersAndReadsStatusHeadersAndBody) {
  HttpsServer server;
  Reply reply = Reply::bytes("hello body");
  reply.status = 202;
  reply.headers.push_back({"X-Answer", "42"});
  server.route("GET", "/hello", reply);

  Client client;
  auto response = client.send(Request::get(server.url("/hello?token=secret")).header("Accept", "*/*"));
  ASSERT_TRUE(response) << response.error().display();
  EXPECT_EQ(response->status(), 202);
  EXPECT_EQ(response->header("x-answer"), "42");
  EXPECT_EQ(response->content_length(), 10u);
  EXPECT_EQ(read_all(*response), "hello body");

  const auto requests = server.requests_to("/hello");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].host, "kestrova.test");
  EXPECT_EQ(requests[0].query, "token=secret");
  EXPECT_EQ(requests[0].header("User-Agent"), "Kestrova");
  EXPECT_EQ(requests[0].header("Accept-Encoding"), "gzip");
  EXPECT_EQ(requests[0].header("Accept"), "*/*");
}

TEST(HttpClient, GzipBodiesArriveDecoded) {
  HttpsServer server;
  const std::string json = "{\"items\":[" + std::string(20000, ' ') + "1]}";
  server.route("GET", "/data", Reply::json(json));
  Client client;
  auto response = client.send(Request::get(server.url("/data")));
  ASSERT_TRUE(response) << response.error().display();
  EXPECT_EQ(response->header("Content-Encoding"), "gzip");
  EXPECT_EQ(read_all(*response), json);

  Client plain({.accept_gzip = false});
  auto unencoded = plain.send(Request::get(server.url("/data")));
  ASSERT_TRUE(unencoded);
  EXPECT_FALSE(unencoded->header("Content-Encoding"));
  EXPECT_EQ(read_all(*unencoded), json);
}

TEST(HttpClient, PostBodiesMemoryAndStreamed) {
  HttpsServer server;
  server.route("POST", "/echo", [](const RecordedRequest& r) { return Reply::bytes(r.body); });
  server.route("PUT", "/echo", [](const RecordedRequest& r) { return Reply::bytes(r.method + ":" + r.body); });
  Client client;

  auto json = client.send(Request::post(server.url("/echo"), R"({"a":1})").header("Content-Type", "application/json"));
  ASSERT_TRUE(json);
  EXPECT_EQ(read_all(*json), R"({"a":1})");

  auto empty = client.send(Request::post(server.url("/echo"), ""));
  ASSERT_TRUE(empty);
  EXPECT_EQ(read_all(*empty), "");

  const std::string big = pattern(300'000);
  for (const bool known_length : {true, false}) {
    Request streamed;
    streamed.method = "PUT";
    streamed.url = server.url("/echo");
    std::size_t offset = 0;
    streamed.body_source = [&](std::span<std::byte> buffer) -> Result<std::size_t, std::string> {
      const std::size_t count = std::min(buffer.size(), big.size() - offset);
      std::memcpy(buffer.data(), big.data() + offset, count);
      offset += count;
      return count;
    };
    if (known_length) streamed.body_length = big.size();
    auto answer = client.send(std::move(streamed));
    ASSERT_TRUE(answer) << answer.error().display();
    EXPECT_EQ(read_all(*answer), "PUT:" + big) << known_length;
  }

  const auto posts = server.requests_to("/echo");
  ASSERT_GE(posts.size(), 4u);
  EXPECT_EQ(posts[0].header("Content-Type"), "application/json");
  EXPECT_EQ(posts[1].header("Content-Length"), "0");
  EXPECT_FALSE(posts[1].header("Content-Type"));
  EXPECT_FALSE(posts[1].header("Expect"));
  EXPECT_EQ(posts[2].header("Content-Length"), std::to_string(big.size()));
  EXPECT_EQ(posts[3].header("Transfer-Encoding"), "chunked");
}

TEST(HttpClient, AFailingBodySourceFailsTheRequestWithItsSentence) {
  HttpsServer server;
  server.route("POST", "/upload", Reply::status_only(200));
  Request request;
  request.method = "POST";
  request.url = server.url("/upload");
  request.body_source = [](std::span<std::byte>) -> Result<std::size_t, std::string> {
    return fail(std::string("the file could not be read"));
  };
  auto response = Client().send(std::move(request));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error(), (TransportError{TransportKind::Io, "the file could not be read"}));
}

TEST(HttpClient, LargeBodiesStreamInPiecesOfTheCallersBuffer) {
  HttpsServer server;
  const std::string body = pattern(6 * 1024 * 1024 + 17);
  server.route("GET", "/big", Reply::bytes(body));
  Client client;
  auto response = client.send(Request::get(server.url("/big")));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->content_length(), body.size());
  EXPECT_EQ(read_all(*response, 256 * 1024), body);
  // Once the end is reached, reading stays at the end.
  std::array<std::byte, 16> more;
  EXPECT_EQ(response->read(more), 0u);
}

TEST(HttpClient, RedirectsAreFollowedUpToTheLimit) {
  HttpsServer server;
  for (int i = 0; i < 7; ++i) {
    server.route("GET", "/hop" + std::to_string(i), Reply::redirect("/hop" + std::to_string(i + 1)));
  }
  server.route("GET", "/hop7", Reply::bytes("landed"));
  Client client;

  auto five = client.send(Request::get(server.url("/hop2")));
  ASSERT_TRUE(five) << five.error().display();
  EXPECT_EQ(five->status(), 200);
  EXPECT_EQ(five->url(), server.url("/hop7"));
  EXPECT_EQ(read_all(*five), "landed");

  auto six = client.send(Request::get(server.url("/hop1")));
  ASSERT_FALSE(six);
  EXPECT_EQ(six.error().kind, TransportKind::TooManyRedirects);
  EXPECT_EQ(six.error().kind_name(), "Too Many Redirects");

  Client no_follow({.max_redirects = 0});
  auto as_is = no_follow.send(Request::get(server.url("/hop1")));
  ASSERT_TRUE(as_is);
  EXPECT_EQ(as_is->status(), 302);
  EXPECT_EQ(as_is->header("Location"), "/hop2");
}

TEST(HttpClient, RedirectsChangeMethodAndDropCredentialsAcrossOrigins) {
  HttpsServer server({"first.test", "second.test"});
  server.route("POST", "/see-other", Reply::redirect("/landing", 303));
  server.route("POST", "/temporary", Reply::redirect("/landing", 307));
  server.route("GET", "/away", Reply::redirect("https://second.test/landing"));
  server.route("GET", "/near", Reply::redirect("https://first.test/landing"));
  server.route("GET", "/landing", Reply::bytes("ok"));
  server.route("POST", "/landing", [](const RecordedRequest& r) { return Reply::bytes(r.body); });
  Client client;

  auto get = client.send(Request::post(server.url("/see-other"), "form").header("Content-Type", "text/plain"));
  ASSERT_TRUE(get);
  auto kept = client.send(Request::post(server.url("/temporary"), "form").header("Content-Type", "text/plain"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(read_all(*kept), "form");

  for (const char* path : {"/away", "/near"}) {
    auto response = client.send(Request::get(server.url(path))
                                    .header("Cookie", "session=1")
                                    .header("Authorization", "Bearer t")
                                    .credential("apikey", "key")
                                    .header("X-Plain", "kept"));
    ASSERT_TRUE(response) << path;
  }
  const auto landings = server.requests_to("/landing");
  ASSERT_EQ(landings.size(), 4u);
  EXPECT_EQ(landings[0].method, "GET");
  EXPECT_EQ(landings[0].body, "");
  EXPECT_FALSE(landings[0].header("Content-Type"));
  EXPECT_EQ(landings[1].method, "POST");
  EXPECT_EQ(landings[2].host, "second.test");
  EXPECT_FALSE(landings[2].header("Cookie"));
  EXPECT_FALSE(landings[2].header("Authorization"));
  EXPECT_FALSE(landings[2].header("apikey"));
  EXPECT_EQ(landings[2].header("X-Plain"), "kept");
  EXPECT_EQ(landings[3].host, "first.test");
  EXPECT_EQ(landings[3].header("Cookie"), "session=1");
  EXPECT_EQ(landings[3].header("Authorization"), "Bearer t");
  EXPECT_EQ(landings[3].header("apikey"), "key");
}

TEST(HttpClient, ARequestBodyIsNotSentOnToAnotherOrigin) {
  HttpsServer server({"first.test", "second.test"});
  for (const int status : {307, 308}) {
    server.route("POST", "/keep" + std::to_string(status),
                 Reply::redirect("https://second.test/landing", status));
  }
  server.route("POST", "/found", Reply::redirect("https://second.test/landing", 302));
  server.route("POST", "/landing", [](const RecordedRequest& r) { return Reply::bytes(r.body); });
  server.route("GET", "/landing", Reply::bytes("got"));
  Client client;

  for (const int status : {307, 308}) {
    auto answer = client.send(Request::post(server.url("/keep" + std::to_string(status)), "secret form")
                                  .credential("apikey", "key"));
    ASSERT_TRUE(answer) << answer.error().display();
    EXPECT_EQ(answer->status(), status);
    EXPECT_EQ(answer->header("Location"), "https://second.test/landing");
  }
  // A 302 turns the POST into a GET without body, which may go elsewhere.
  auto get = client.send(Request::post(server.url("/found"), "secret form").credential("apikey", "key"));
  ASSERT_TRUE(get);
  EXPECT_EQ(read_all(*get), "got");

  const auto landings = server.requests_to("/landing");
  ASSERT_EQ(landings.size(), 1u);
  EXPECT_EQ(landings[0].method, "GET");
  EXPECT_EQ(landings[0].body, "");
  EXPECT_FALSE(landings[0].header("apikey"));
}

TEST(HttpClient, TransportFailuresHaveTheirKinds) {
  HttpsServer server({"kestrova.test", "bounce.test"});
  server.route("GET", "/to-http", Reply::redirect("http://kestrova.test/plain"));
  Reply drop;
  drop.drop_connection = true;
  server.route("GET", "/drop", drop);
  ScopedTestRouting closed({"closed.test"}, closed_port(), server.ca_pem());

  struct Case {
    std::string url;
    ClientSettings settings;
    TransportKind kind;
  };
  const std::vector<Case> cases = {
      {"not a url", {}, TransportKind::BadUrl},
      {"ftp://kestrova.test/file", {}, TransportKind::UnknownScheme},
      {"http://kestrova.test/plain", {.https_only = true}, TransportKind::InsecureRequest},
      {server.url("/to-http"), {.https_only = true}, TransportKind::InsecureRequest},
      {"https://elsewhere.example/", {}, TransportKind::DnsFailed},
      {"https://closed.test/", {}, TransportKind::ConnectionFailed},
      {server.url("/drop"), {}, TransportKind::Io},
  };
  for (const auto& c : cases) {
    auto response = Client(c.settings).send(Request::get(c.url));
    ASSERT_FALSE(response) << c.url;
    EXPECT_EQ(response.error().kind, c.kind) << c.url << ": " << response.error().display();
  }
  for (const std::string& value : {std::string("a\r\nX-Injected: 1"), std::string("a\0b", 3)}) {
    auto response = Client().send(Request::get(server.url("/")).header("Cookie", value));
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, TransportKind::BadHeader);
  }
  EXPECT_TRUE(server.requests_to("/").empty());
  EXPECT_EQ(server.requests_to("/plain").size(), 0u);

  // A certificate that does not name the host is refused.
  ScopedTestRouting misnamed({"misnamed.test"}, server.port(), server.ca_pem());
  auto untrusted = Client().send(Request::get("https://misnamed.test/"));
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error().kind, TransportKind::UntrustedCertificate);
  EXPECT_EQ(untrusted.error().kind_name(), "Certificate Not Trusted");
}

// A server signed by a private authority is trusted as curl's own tool
// trusts it: through CURL_CA_BUNDLE, else SSL_CERT_FILE, naming the
// authority's certificate file; without them it is not trusted.
TEST(HttpClient, TheEnvironmentNamesTheAuthoritiesTrusted) {
  kr::test::TempFolder folder;
  HttpsServer server({"kestrova.test"});
  server.route("GET", "/hello", Reply::bytes("hello"));
  server.stop_routing();
  const std::filesystem::path ca_file = folder.path() / "private-ca.pem";
  ASSERT_TRUE(core::atomic_write(ca_file, server.ca_pem()));
  const std::string missing = (folder.path() / "missing.pem").string();
  const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/hello";

  struct Case {
    std::string name;
    std::optional<std::string> curl_ca_bundle;
    std::optional<std::string> ssl_cert_file;
    bool trusted;
  };
  const std::vector<Case> cases = {
      {"the system's authorities alone", std::nullopt, std::nullopt, false},
      {"SSL_CERT_FILE", std::nullopt, ca_file.string(), true},
      {"CURL_CA_BUNDLE", ca_file.string(), std::nullopt, true},
      {"CURL_CA_BUNDLE comes first", ca_file.string(), missing, true},
      {"an empty value names nothing", "", ca_file.string(), true},
  };
  kr::test::ScopedEnv no_folder("SSL_CERT_DIR", std::nullopt);
  kr::test::ScopedEnv no_proxy("NO_PROXY", "127.0.0.1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kr::test::ScopedEnv bundle("CURL_CA_BUNDLE", c.curl_ca_bundle);
    kr::test::ScopedEnv file("SSL_CERT_FILE", c.ssl_cert_file);
    auto response = Client().send(Request::get(url));
    if (c.trusted) {
      ASSERT_TRUE(response) << response.error().display();
      EXPECT_EQ(response->status(), 200);
      const auto body = response->read_to_string(100);
      ASSERT_TRUE(body);
      EXPECT_EQ(*body, "hello");
    } else {
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error().kind, TransportKind::UntrustedCertificate) << response.error().display();
    }
  }
  EXPECT_EQ(server.requests_to("/hello").size(), 4u);
}

TEST(HttpClient, ACaFileInTheEnvironmentKeepsAChildProgramOnTheLoopbackAddress) {
  kr::test::TempFolder folder;
  const std::filesystem::path ca_file = folder.path() / "ca.pem";
  const std::string ca_pem = test::make_test_certificates({"kestrova.test"}).ca_pem;
  ASSERT_TRUE(core::atomic_write(ca_file, ca_pem));
  {
    kr::test::ScopedEnv unset("KR_TEST_CA_FILE", std::nullopt);
    EXPECT_FALSE(detail::current_test_routing());
  }
  const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
      {ca_file, ca_pem + "\n"},
      {folder.path() / "missing.pem", ""},  // no CA to trust: nothing connects
  };
  for (const auto& [file, bundle] : cases) {
    SCOPED_TRACE(file.string());
    kr::test::ScopedEnv set("KR_TEST_CA_FILE", file.string());
    const auto routing = detail::current_test_routing();
    ASSERT_TRUE(routing);
    EXPECT_TRUE(routing->hosts.empty());
    EXPECT_EQ(routing->ca_bundle, bundle);
    auto response = Client().send(Request::get("https://elsewhere.example/"));
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, TransportKind::DnsFailed);
  }
}

TEST(HttpClient, ABodyCutBeforeItsLengthFailsAfterTheBytesThatCame) {
  HttpsServer server;
  Reply reply = Reply::bytes(pattern(100'000));
  reply.cut_after = 50'000;
  server.route("GET", "/cut", reply);
  auto response = Client().send(Request::get(server.url("/cut")));
  ASSERT_TRUE(response);
  std::vector<std::byte> buffer(8192);
  std::size_t received = 0;
  Result<std::size_t, TransportError> count;
  while ((count = response->read(buffer)) && *count > 0) received += *count;
  ASSERT_FALSE(count);
  EXPECT_EQ(count.error().kind, TransportKind::BodyCut);
  EXPECT_EQ(count.error().kind_name(), "Network Error");
  EXPECT_EQ(received, 50'000u);
  EXPECT_EQ(response->read(buffer).error().kind, TransportKind::BodyCut);
}

TEST(HttpClient, TimeLimitsAndCancelStopWaiting) {
  HttpsServer server;
  Reply late = Reply::bytes("late");
  late.delay = 3s;
  server.route("GET", "/late", late);
  Reply stalls = Reply::bytes(pattern(4000));
  stalls.stall_after = 1000;
  stalls.stall = 3s;
  server.route("GET", "/stalls", stalls);

  const auto started = std::chrono::steady_clock::now();
  auto head = Client({.read_timeout = 300ms}).send(Request::get(server.url("/late")));
  ASSERT_FALSE(head);
  EXPECT_EQ(head.error(), (TransportError{TransportKind::TimedOut, "no data arrived for 300 milliseconds"}));

  auto body = Client({.read_timeout = 300ms}).send(Request::get(server.url("/stalls")));
  ASSERT_TRUE(body);
  std::string got;
  std::vector<std::byte> buffer(4096);
  Result<std::size_t, TransportError> count;
  while ((count = body->read(buffer)) && *count > 0) got.append(reinterpret_cast<char*>(buffer.data()), *count);
  ASSERT_FALSE(count);
  EXPECT_EQ(count.error().kind, TransportKind::TimedOut);
  EXPECT_EQ(got.size(), 1000u);

  auto total = Client({.total_timeout = 400ms}).send(Request::get(server.url("/late")));
  ASSERT_FALSE(total);
  EXPECT_EQ(total.error(), (TransportError{TransportKind::TimedOut, "the request took longer than 400 milliseconds"}));

  std::atomic<bool> cancel{false};
  Request request = Request::get(server.url("/late"));
  request.cancelled = [&] { return cancel.load(); };
  std::thread canceller([&] {
    std::this_thread::sleep_for(200ms);
    cancel = true;
  });
  auto cancelled = Client().send(std::move(request));
  canceller.join();
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().kind, TransportKind::Cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2900ms);
}

TEST(HttpClient, ACancelScopeEndsTheRequestsOfItsThreadOnly) {
  HttpsServer server;
  Reply silent = Reply::bytes("late");
  silent.delay = 10min;
  server.route("GET", "/silent", silent);
  server.route("GET", "/body", Reply::bytes("whole"));
  Reply stalls = Reply::bytes(pattern(4000));
  stalls.stall_after = 1000;
  stalls.stall = 10min;
  server.route("GET", "/stalls", stalls);
  const auto flag = std::make_shared<std::atomic<bool>>(false);
  const Client client;

  // A response made in a scope that has ended still stops with its flag.
  std::optional<Response> body;
  {
    const CancelScope outer(flag);
    const CancelScope inner(nullptr);
    auto sent = client.send(Request::get(server.url("/stalls")));
    ASSERT_TRUE(sent) << sent.error().detail;
    body.emplace(std::move(*sent));
  }
  // Another thread's request and one sent after the scope take no notice.
  std::thread other([&] {
    const auto got = client.send(Request::get(server.url("/body")));
    EXPECT_TRUE(got);
  });
  other.join();

  std::optional<Result<Response, TransportError>> waiting;
  std::thread scoped([&] {
    const CancelScope scope(flag);
    waiting.emplace(client.send(Request::get(server.url("/silent"))));
  });
  ASSERT_TRUE(server.wait_for_request("/silent", test::kEventWaitLimit));
  const auto cancelled_at = std::chrono::steady_clock::now();
  flag->store(true);
  scoped.join();
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, 1s);
  ASSERT_FALSE(*waiting);
  EXPECT_EQ(waiting->error().kind, TransportKind::Cancelled);

  std::vector<std::byte> buffer(4096);
  Result<std::size_t, TransportError> read;
  while ((read = body->read(buffer)) && *read > 0) {
  }
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, TransportKind::Cancelled);
  EXPECT_TRUE(client.send(Request::get(server.url("/body"))));
}

TEST(HttpClient, ALowSpeedLimitEndsStallsButNotASlowReader) {
  HttpsServer server;
  Reply late = Reply::bytes("late");
  late.delay = 3s;
  server.route("GET", "/late", late);
  Reply stalls = Reply::bytes(pattern(4000));
  stalls.stall_after = 1000;
  stalls.stall = 3s;
  server.route("GET", "/stalls", stalls);
  server.route("GET", "/large", Reply::bytes(pattern(6 << 20)));
  // The period leaves room for a slow TLS handshake on a loaded machine.
  const Client client({.low_speed = LowSpeedLimit{.bytes_per_second = 1, .period = 700ms}});
  const TransportError too_slow{TransportKind::TimedOut, "less than 1 byte per second arrived for 700 milliseconds"};

  const auto started = std::chrono::steady_clock::now();
  auto head = client.send(Request::get(server.url("/late")));
  ASSERT_FALSE(head);
  EXPECT_EQ(head.error(), too_slow);

  auto body = client.send(Request::get(server.url("/stalls")));
  ASSERT_TRUE(body);
  std::vector<std::byte> buffer(64 * 1024);
  std::size_t received = 0;
  Result<std::size_t, TransportError> count;
  while ((count = body->read(buffer)) && *count > 0) received += *count;
  ASSERT_FALSE(count);
  EXPECT_EQ(count.error(), too_slow);
  EXPECT_EQ(received, 1000u);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2900ms);

  // A reader slower than the limit leaves the buffer full; that wait is its
  // own, not the server's.
  auto large = client.send(Request::get(server.url("/large")));
  ASSERT_TRUE(large);
  received = 0;
  while ((count = large->read(buffer)) && *count > 0) {
    if (received == 0) std::this_thread::sleep_for(1000ms);
    received += *count;
  }
  ASSERT_TRUE(count) << count.error().display();
  EXPECT_EQ(received, std::size_t{6} << 20);
}

TEST(HttpClient, ABodyLimitEndsEndlessBodiesAtTheLimit) {
  HttpsServer server;
  constexpr std::uint64_t kEndless = std::uint64_t{1} << 40;
  server.route("GET", "/endless", Reply::generated(kEndless, "endless", /*chunked=*/true));
  server.route("GET", "/announced", Reply::generated(kEndless, "endless"));
  server.route("GET", "/exact", Reply::bytes(pattern(3000)));
  // Gzip-coded: the Content-Length counts the coded bytes, the limit the
  // decoded ones.
  server.route("GET", "/coded", Reply::json("\"" + std::string(100'000, 'a') + "\""));
  const Client client;
  struct Case {
    std::string path;
    std::uint64_t limit;
    std::uint64_t received;
    std::optional<std::string> failure;
  };
  const std::vector<Case> cases = {
      {"/endless", 1 << 20, 1 << 20, "the answer is larger than 1 MiB"},
      {"/announced", 1 << 20, 0, "the answer is larger than 1 MiB"},
      {"/exact", 3000, 3000, std::nullopt},
      {"/exact", 2999, 0, "the answer is larger than 2999 bytes"},  // refused by its length
      {"/coded", 100'002, 100'002, std::nullopt},
      {"/coded", 50'000, 50'000, "the answer is larger than 50000 bytes"},
  };
  const auto started = std::chrono::steady_clock::now();
  for (const auto& c : cases) {
    auto response = client.send(Request::get(server.url(c.path)));
    ASSERT_TRUE(response) << c.path;
    response->limit_body(c.limit);
    response->limit_body(c.limit + 1000);  // a looser limit later changes nothing
    std::vector<std::byte> buffer(64 * 1024);
    std::uint64_t received = 0;
    Result<std::size_t, TransportError> count;
    while ((count = response->read(buffer)) && *count > 0) received += *count;
    EXPECT_EQ(received, c.received) << c.path << " " << c.limit;
    if (c.failure) {
      ASSERT_FALSE(count) << c.path << " " << c.limit;
      EXPECT_EQ(count.error(), (TransportError{TransportKind::BodyTooLarge, *c.failure}));
      EXPECT_EQ(response->read(buffer).error().kind, TransportKind::BodyTooLarge);
    } else {
      EXPECT_TRUE(count) << count.error().display();
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(HttpClient, TheDownloadFloorEndsADrippingServer) {
  HttpsServer server;
  server.route("GET", "/drip", Reply::drip(1 << 20, 2, 50ms));
  server.route("GET", "/steady", Reply::drip(4000, 1000, 50ms));
  const Client client({.low_speed = download_low_speed(400ms)});
  std::vector<std::byte> buffer(4096);

  const auto started = std::chrono::steady_clock::now();
  auto drip = client.send(Request::get(server.url("/drip")));
  ASSERT_TRUE(drip);
  Result<std::size_t, TransportError> count;
  while ((count = drip->read(buffer)) && *count > 0) {
  }
  ASSERT_FALSE(count);
  EXPECT_EQ(count.error(), (TransportError{TransportKind::TimedOut,
                                           "less than 1024 bytes per second arrived for 400 milliseconds"}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);

  // 20 KiB per second is fast enough.
  auto steady = client.send(Request::get(server.url("/steady")));
  ASSERT_TRUE(steady);
  EXPECT_EQ(read_all(*steady).size(), 4000u);
}

TEST(HttpClient, ReadToStringKeepsToItsLimit) {
  HttpsServer server;
  server.route("GET", "/ten", Reply::bytes("0123456789"));
  Client client;
  auto fits = client.send(Request::get(server.url("/ten")));
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->read_to_string(10), "0123456789");
  auto over = client.send(Request::get(server.url("/ten")));
  ASSERT_TRUE(over);
  EXPECT_EQ(over->read_to_string(9).error().kind, TransportKind::BodyTooLarge);
}

TEST(HttpClient, ChunkedBodiesHaveNoLength) {
  HttpsServer server;
  Reply reply = Reply::bytes(pattern(70'000));
  reply.chunked = true;
  server.route("GET", "/chunked", reply);
  auto response = Client().send(Request::get(server.url("/chunked")));
  ASSERT_TRUE(response);
  EXPECT_FALSE(response->content_length());
  EXPECT_EQ(read_all(*response), pattern(70'000));
}

TEST(HttpClient, OneClientServesManyThreads) {
  HttpsServer server;
  server.route("GET", "/n", [](const RecordedRequest& r) { return Reply::bytes(r.query); });
  Client client;
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        const std::string query = std::to_string(t) + "-" + std::to_string(i);
        auto response = client.send(Request::get(server.url("/n?" + query)));
        if (response && response->read_to_string(100) == query) ++good;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good, 40);
}

TEST(HttpValues, UnsignedDecimals) {
  const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases = {
      {"0", 0},   {"17", 17}, {"+17", 17}, {"18446744073709551615", UINT64_MAX}, {"18446744073709551616", {}},
      {"", {}},   {"+", {}},  {"-1", {}},  {"1.5", {}},  {" 2", {}},  {"2 ", {}},  {"++1", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_unsigned_decimal(text), expected) << text;
}

TEST(HttpValues, AddressesForLogsAndOrigins) {
  EXPECT_EQ(url_for_log("https://user:pw@Host.test:8443/a/b.m3u8?Signature=x#frag"), "https://host.test:8443/a/b.m3u8");
  EXPECT_EQ(url_for_log("https://host.test"), "https://host.test/");
  EXPECT_EQ(url_for_log("nonsense"), "(unreadable address)");
  EXPECT_EQ(resolve_url("https://a.test/x/y?q=1", "../z"), "https://a.test/z");
  EXPECT_EQ(resolve_url("https://a.test/x/y", "https://b.test/w"), "https://b.test/w");
  EXPECT_TRUE(same_origin("https://a.test/x", "https://A.test:443/y"));
  EXPECT_FALSE(same_origin("https://a.test/x", "https://a.test:8443/x"));
  EXPECT_FALSE(same_origin("https://a.test/x", "http://a.test/x"));
}

}  // namespace
}  // namespace kr::net
