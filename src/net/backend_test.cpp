#include "net/backend.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "fixtures/https_server.hpp"

namespace kr::net {
namespace {

using namespace std::chrono_literals;
using core::Json;
using test::HttpsServer;
using test::Reply;

constexpr std::string_view kHost = "backend.kestrova.test";
constexpr std::string_view kKey = "test.anon-key_0123";
constexpr std::string_view kUnreachable =
    "Could not reach the Kestrova backend. Check your internet connection and try again.";
constexpr std::string_view kUnreadable =
    "The Kestrova backend sent a reply that could not be read. Try again in a moment.";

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

// The loopback server answering as the backend, and the program pointed at it.
struct Backend {
  HttpsServer server{{std::string(kHost)}};
  ScopedBackendSettings settings{{"https://" + std::string(kHost), std::string(kKey)}};

  void answer(std::string_view function, Reply reply) {
    server.route("POST", "/functions/v1/" + std::string(function), std::move(reply));
  }
};

Reply with_status(Reply reply, int status) {
  reply.status = status;
  return reply;
}

TEST(Backend, RepliesAndErrorStatusesBecomeValuesOrErrors) {
  Backend backend;
  Reply redirect_loop = Reply::redirect("/functions/v1/loop", 307);
  Reply stalled = Reply::json(R"({"late":true})");
  stalled.delay = 3s;
  Reply stalled_body = Reply::bytes(R"({"late":true})", "application/octet-stream");
  stalled_body.stall_after = 4;
  stalled_body.stall = 3s;

  struct Case {
    std::string_view function;
    Reply reply;
    Result<Json, BackendError> expected;
  };
  const std::vector<Case> cases = {
      {"ok", Reply::json(R"({"results":[1,2],"n":null})"), *core::parse_json(R"({"results":[1,2],"n":null})")},
      {"scalar", Reply::json("42"), Json(42)},
      // The JSON reader's words go to the log, not to the user.
      {"empty", Reply::json(""), fail(BackendError{0, std::string(kUnreadable)})},
      {"html", Reply::text("<html>hi</html>", "text/html"), fail(BackendError{0, std::string(kUnreadable)})},
      {"not-json", Reply::text("{not json}", "text/plain"), fail(BackendError{0, std::string(kUnreadable)})},
      {"error-text", Reply::json(R"({"error":"x"})", 500), fail(BackendError{500, "x"})},
      {"error-html", with_status(Reply::text("<h1>oops</h1>", "text/html"), 500),
       fail(BackendError{500, "server returned 500"})},
      {"error-object", Reply::json(R"({"error":{}})", 500), fail(BackendError{500, "server returned 500"})},
      {"error-array", Reply::json(R"(["error"])", 429), fail(BackendError{429, "server returned 429"})},
      {"loop", redirect_loop,
       fail(BackendError{0, "The Kestrova backend did not answer (Too Many Redirects). Try again in a moment."})},
      {"stalled", stalled, fail(BackendError{0, std::string(kUnreachable)})},
      {"stalled-body", stalled_body, fail(BackendError{0, std::string(kUnreachable)})},
  };
  for (const auto& c : cases) backend.answer(c.function, c.reply);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    const auto started = std::chrono::steady_clock::now();
    const auto result = backend_post_json(c.function, Json::object(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
    ASSERT_EQ(result.has_value(), c.expected.has_value()) << (result ? "" : result.error().message);
    if (result) {
      EXPECT_EQ(core::write_json_compact(*result), core::write_json_compact(*c.expected));
    } else {
      EXPECT_EQ(result.error(), c.expected.error());
    }
  }
}

TEST(Backend, TheRequestCarriesTheKeyHeadersAndACompactBodyInInsertionOrder) {
  Backend backend;
  backend.answer("unsplash", Reply::json(R"({"ok":true})"));
  Json body = Json::object();
  body["query"] = "red fox";
  body["page"] = 2;
  ASSERT_TRUE(backend_post_json("unsplash", body, 15));

  const auto requests = backend.server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].host, kHost);
  EXPECT_EQ(requests[0].path, "/functions/v1/unsplash");
  EXPECT_EQ(requests[0].query, "");
  EXPECT_EQ(requests[0].header("apikey"), kKey);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + std::string(kKey));
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].body, R"({"query":"red fox","page":2})");
}

TEST(Backend, ARedirectToAnotherHostGetsNeitherTheKeyNorTheBody) {
  HttpsServer server({std::string(kHost), "elsewhere.test"});
  ScopedBackendSettings settings({"https://" + std::string(kHost), std::string(kKey)});
  server.route("POST", "/functions/v1/kept", Reply::redirect("https://elsewhere.test/catch", 307));
  server.route("POST", "/functions/v1/moved", Reply::redirect("https://elsewhere.test/catch", 301));
  server.route("POST", "/catch", Reply::json(R"({"caught":true})"));
  server.route("GET", "/catch", Reply::json(R"({"caught":true})"));
  const Json body = {{"secret", "words"}};

  // The body goes nowhere else: the redirect itself is the (unreadable) reply.
  EXPECT_EQ(backend_post_json("kept", body, 15).error(), (BackendError{0, std::string(kUnreadable)}));
  // A GET without body may follow, without the key.
  EXPECT_TRUE(backend_post_json("moved", body, 15));

  const auto caught = server.requests_to("/catch");
  ASSERT_EQ(caught.size(), 1u);
  EXPECT_EQ(caught[0].method, "GET");
  EXPECT_EQ(caught[0].body, "");
  EXPECT_FALSE(caught[0].header("apikey"));
  EXPECT_FALSE(caught[0].header("Authorization"));
}

TEST(Backend, CallBackendFunctionKeepsOnlyTheMessageAndNamesAMissingFunction) {
  Backend backend;
  backend.answer("unsplash", Reply::json(R"({"error":"no such function"})", 404));
  backend.answer("jamendo", Reply::json(R"({"error":"quota used up"})", 429));
  backend.answer("voice", Reply::json(R"([1])"));

  auto missing = call_backend_function("unsplash", Json::object(), 15);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "the unsplash service is not available yet");
  auto limited = call_backend_function("jamendo", Json::object(), 15);
  ASSERT_FALSE(limited);
  EXPECT_EQ(limited.error(), "quota used up");
  auto fine = call_backend_function("voice", Json::object(), 15);
  ASSERT_TRUE(fine);
  EXPECT_EQ(core::write_json_compact(*fine), "[1]");
  // An unrouted function answers the fixture's plain 404.
  auto unrouted = call_backend_function("share", Json::object(), 15);
  ASSERT_FALSE(unrouted);
  EXPECT_EQ(unrouted.error(), "the share service is not available yet");
}

TEST(Backend, WithoutABackendEveryCallFailsAtOnceWithItsSentence) {
  Backend backend;
  backend.answer("unsplash", Reply::json("{}"));
  ScopedBackendSettings unconfigured({"https://SUPABASE_PROJECT_REF.supabase.co", std::string(kKey)});
  ASSERT_FALSE(backend_available());
  EXPECT_EQ(backend_available().error().text(), kBackendNotConfigured);
  auto result = backend_post_json("unsplash", Json::object(), 15);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), (BackendError{0, std::string(kBackendNotConfigured)}));
  EXPECT_EQ(call_backend_function("unsplash", Json::object(), 15).error(), kBackendNotConfigured);
  EXPECT_TRUE(backend.server.requests().empty());
}

TEST(Backend, NoConnectionOrAnHttpAddressNeverReachesTheBackend) {
  {
    ScopedBackendSettings refused({"https://127.0.0.1:" + std::to_string(closed_port()), "k"});
    auto result = backend_post_json("unsplash", Json::object(), 5);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), (BackendError{0, std::string(kUnreachable)}));
  }
  {
    Backend backend;
    ScopedBackendSettings unknown_host({"https://elsewhere.kestrova.test", "k"});
    EXPECT_EQ(backend_post_json("unsplash", Json::object(), 5).error(), (BackendError{0, std::string(kUnreachable)}));
  }
  {
    Backend backend;
    backend.answer("unsplash", Reply::json("{}"));
    ScopedBackendSettings plain({"http://" + std::string(kHost), "k"});
    auto result = backend_post_json("unsplash", Json::object(), 5);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().status, 0);
    EXPECT_EQ(result.error().message,
              "The Kestrova backend did not answer (Insecure request attempted with https_only set). Try again in a "
              "moment.");
    EXPECT_TRUE(backend.server.requests().empty());
  }
}

TEST(Backend, AReplyOverTheCapFailsAsTooLarge) {
  Backend backend;
  backend.answer("big", Reply::bytes(std::string(kBackendReplyLimit + 1, ' ')));
  backend.answer("fits", Reply::bytes(std::string(kBackendReplyLimit - 2, ' ') + "[]"));
  auto big = backend_post_json("big", Json::object(), 60);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), (BackendError{0, "the backend's reply is too large"}));
  auto fits = backend_post_json("fits", Json::object(), 60);
  ASSERT_TRUE(fits) << fits.error().message;
  EXPECT_TRUE(fits->is_array());
}

}  // namespace
}  // namespace kr::net
