#include "recording/loom_lookup.hpp"

#include <array>
#include <mutex>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"
#include "fixtures/https_server.hpp"

namespace kr::recording {
namespace {

using kr::test::HttpsServer;
using kr::test::RecordedRequest;
using kr::test::Reply;

constexpr std::string_view kId = "0123456789abcdef0123456789abcdef";

core::Json json(std::string_view text) {
  auto value = core::parse_json(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : core::Json();
}

TEST(LoomShareLink, ParsesShareLinks) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"  www.loom.com/share/Weekly-Demo-Take-2-0123456789ABCDEF0123456789abcdef?sid=5#t=3 \u00a0",
       "0123456789abcdef0123456789abcdef"},
      {"https://loom.com/embed/0123456789abcdef", "0123456789abcdef"},
      {"http://www.LOOM.com/v/0123456789abcdef/more/pieces", "0123456789abcdef"},
      {"https://www.loom.com/share/" + std::string(64, 'a'), std::string(64, 'a')},
      {"HTTPS://www.loom.com/share/0123456789abcdef", std::nullopt},
      {"https://www.loom.com:443/share/0123456789abcdef", std::nullopt},
      {"https://user@www.loom.com/share/0123456789abcdef", std::nullopt},
      {"https://evil.test?.loom.com/share/0123456789abcdef", std::nullopt},
      {"https://notloom.com/share/0123456789abcdef", std::nullopt},
      {"https://loom.com.evil.test/share/0123456789abcdef", std::nullopt},
      {"https://www.loom.com/Share/0123456789abcdef", std::nullopt},
      {"https://www.loom.com/share", std::nullopt},
      {"https://www.loom.com/share/", std::nullopt},
      {"https://www.loom.com/share/0123456789abcde", std::nullopt},
      {"https://www.loom.com/share/" + std::string(65, 'a'), std::nullopt},
      {"https://www.loom.com/share/0123456789abcdeg", std::nullopt},
      {"https://www.loom.com/share/demo-0123456789abcdef-", std::nullopt},
      {"www.loom.com", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_loom_share_link(text), expected) << text;

  const LoomSettings other{"https://video.example.test", "example.test"};
  EXPECT_EQ(parse_loom_share_link("share.example.test/share/0123456789abcdef", other), "0123456789abcdef");
  EXPECT_EQ(parse_loom_share_link("www.loom.com/share/0123456789abcdef", other), std::nullopt);
}

TEST(LoomAnswers, VideoFacts) {
  const std::vector<std::pair<std::string, LoomVideo>> cases = {
      {R"({"data":{"getVideo":{"name":"   ","createdAt":"2024-05-01T10:00:00Z","downloadable":true,"download_enabled":false}}})",
       LoomVideo{std::nullopt, "2024-05-01T10:00:00Z", false}},
      {R"({"data":{"getVideo":{"name":" Team sync ","download_enabled":false}}})", LoomVideo{"Team sync", std::nullopt, false}},
      {R"({"data":{"getVideo":{"downloadable":true,"download_enabled":true}}})", LoomVideo{std::nullopt, std::nullopt, true}},
      {R"({"data":{"getVideo":{"name":5,"downloadable":"yes"}}})", LoomVideo{}},
      {R"({"data":{"getVideo":null}})", LoomVideo{}},
      {R"({"errors":[]})", LoomVideo{}},
      {R"([1,2])", LoomVideo{}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(loom_video_from_json(json(text)), expected) << text;
}

TEST(LoomAnswers, SourceAnswers) {
  using K = LoomSourceKind;
  const std::vector<std::pair<std::string, std::optional<LoomSource>>> cases = {
      {R"({"url":"https://cdn.test/v.mp4"})", LoomSource{K::Mp4, "https://cdn.test/v.mp4"}},
      {R"({"url":"https://cdn.test/x/Playlist.M3U8?a=1"})", LoomSource{K::Hls, "https://cdn.test/x/Playlist.M3U8?a=1"}},
      {R"({"url":"https://cdn.test/x/manifest.mpd"})", LoomSource{K::Dash, "https://cdn.test/x/manifest.mpd"}},
      {R"({"url":"https://cdn.test/x/list.m3u8.mp4?f=.m3u8"})", LoomSource{K::Mp4, "https://cdn.test/x/list.m3u8.mp4?f=.m3u8"}},
      {R"({"url":"http://cdn.test/v.mp4"})", std::nullopt},
      {R"({"url":null})", std::nullopt},
      {R"({"link":"https://cdn.test/v.mp4"})", std::nullopt},
      {R"({"url":"https://cdn.test/v.mp4?old=1","part_credentials":{"Signature":"s","Key-Pair-Id":""}})",
       LoomSource{K::Mp4, "https://cdn.test/v.mp4?old=1"}},
      {R"({"url":"https://cdn.test/v.mp4?old=1","part_credentials":{"Expires":"+17","Signature":"s","Key-Pair-Id":"k"}})",
       LoomSource{K::Mp4, "https://cdn.test/v.mp4?Expires=17&Signature=s&Key-Pair-Id=k"}},
      {R"({"url":"https://cdn.test/v.mp4","part_credentials":{"Policy":"p","Expires":5,"Signature":"s","Key-Pair-Id":"k"}})",
       LoomSource{K::Mp4, "https://cdn.test/v.mp4?Policy=p&Signature=s&Key-Pair-Id=k"}},
      {R"({"url":"https://cdn.test/v.mp4","part_credentials":{"Policy":"","Expires":18446744073709551615,"Signature":"s","Key-Pair-Id":"k"}})",
       LoomSource{K::Mp4, "https://cdn.test/v.mp4?Expires=18446744073709551615&Signature=s&Key-Pair-Id=k"}},
      {R"({"url":"https://cdn.test/v.mp4","part_credentials":{"Expires":-1,"Signature":"s","Key-Pair-Id":"k"}})",
       LoomSource{K::Mp4, "https://cdn.test/v.mp4?Signature=s&Key-Pair-Id=k"}},
      {R"({"url":"https://cdn.test/v.mp4","part_credentials":{"Expires":1.5,"Signature":"s","Key-Pair-Id":"k"}})",
       LoomSource{K::Mp4, "https://cdn.test/v.mp4?Signature=s&Key-Pair-Id=k"}},
      {R"({"url":"https://cdn.test/v.mp4","part_credentials":{"Expires":"18446744073709551616","Signature":"s","Key-Pair-Id":"k"}})",
       LoomSource{K::Mp4, "https://cdn.test/v.mp4?Signature=s&Key-Pair-Id=k"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(loom_source_from_json(json(text)), expected) << text;
}

TEST(LoomAnswers, QueryParametersAndSignedCookies) {
  const std::string_view url = "https://x.test/p?a=1&b=&c&a=2&k=v#h";
  EXPECT_EQ(url_query_param(url, "a"), "1");
  EXPECT_EQ(url_query_param(url, "b"), "");
  EXPECT_EQ(url_query_param(url, "c"), std::nullopt);
  EXPECT_EQ(url_query_param(url, "k"), "v#h");
  EXPECT_EQ(url_query_param(url, "A"), std::nullopt);
  EXPECT_EQ(url_query_param("https://x.test/p", "a"), std::nullopt);

  const std::vector<std::pair<std::string, std::optional<std::string>>> cookies = {
      {"https://c.test/m.m3u8?Expires=17&Signature=s%2F&Key-Pair-Id=k",
       "CloudFront-Expires=17; CloudFront-Signature=s%2F; CloudFront-Key-Pair-Id=k"},
      {"https://c.test/m.m3u8?Expires=17&Policy=p&Signature=s&Key-Pair-Id=k",
       "CloudFront-Policy=p; CloudFront-Signature=s; CloudFront-Key-Pair-Id=k"},
      {"https://c.test/m.m3u8?Policy=p&Signature=s", std::nullopt},
      {"https://c.test/m.m3u8?Signature=s&Key-Pair-Id=k", std::nullopt},
      {"https://c.test/m.m3u8", std::nullopt},
  };
  for (const auto& [source, expected] : cookies) EXPECT_EQ(cloudfront_cookie_header(source), expected) << source;
}

// The service's campaign and GraphQL endpoints on the loopback server, each
// campaign attempt answered from a table.
class LoomService {
 public:
  LoomService() : server_({"www.loom.com", "cdn.loom.com"}) {
    const std::string base = "/api/campaigns/sessions/" + std::string(kId);
    server_.route("POST", base + "/transcoded-url",
                  [this](const RecordedRequest& r) { return campaign(r.body.empty() ? 3 : 1); });
    server_.route("POST", base + "/raw-url", [this](const RecordedRequest& r) { return campaign(r.body.empty() ? 4 : 2); });
    server_.route("POST", "/graphql", [this](const RecordedRequest& r) {
      std::lock_guard lock(mutex_);
      if (r.body.find("\"acceptableMimes\":[\"MP4\"]") != std::string::npos) return graphql_mp4_;
      if (r.body.find("\"acceptableMimes\":[\"M3U8\"]") != std::string::npos) return graphql_m3u8_;
      return graphql_video_;
    });
  }

  // Replies of attempts 1 to 4; attempts not named answer 204.
  void campaign_replies(std::vector<std::pair<int, Reply>> replies) {
    std::lock_guard lock(mutex_);
    for (auto& [attempt, reply] : replies) attempts_[static_cast<std::size_t>(attempt - 1)] = std::move(reply);
  }
  void graphql(Reply mp4, Reply m3u8) {
    std::lock_guard lock(mutex_);
    graphql_mp4_ = std::move(mp4);
    graphql_m3u8_ = std::move(m3u8);
  }
  void video_facts(Reply reply) {
    std::lock_guard lock(mutex_);
    graphql_video_ = std::move(reply);
  }
  // The attempts made, by number, in order. A request that the server cut
  // off on a reused connection is sent once more by the transport on a new
  // one; that repeat is one attempt.
  std::vector<int> attempts_made() const {
    std::vector<int> out;
    for (const auto& r : server_.requests()) {
      int attempt = 0;
      if (r.path.ends_with("/transcoded-url")) attempt = r.body.empty() ? 3 : 1;
      if (r.path.ends_with("/raw-url")) attempt = r.body.empty() ? 4 : 2;
      if (attempt != 0 && (out.empty() || out.back() != attempt)) out.push_back(attempt);
    }
    return out;
  }
  // The mimes of the GraphQL source queries made, in order.
  std::vector<std::string> source_queries() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests_to("/graphql")) {
      if (r.body.find("[\"MP4\"]") != std::string::npos) out.push_back("MP4");
      if (r.body.find("[\"M3U8\"]") != std::string::npos) out.push_back("M3U8");
    }
    return out;
  }
  HttpsServer& server() { return server_; }

 private:
  Reply campaign(int attempt) {
    std::lock_guard lock(mutex_);
    return attempts_[static_cast<std::size_t>(attempt - 1)];
  }

  HttpsServer server_;
  mutable std::mutex mutex_;
  std::array<Reply, 4> attempts_ = {Reply::status_only(204), Reply::status_only(204), Reply::status_only(204),
                                    Reply::status_only(204)};
  Reply graphql_mp4_ = Reply::json(R"({"data":{"getVideo":{"nullableRawCdnUrl":null}}})");
  Reply graphql_m3u8_ = Reply::json(R"({"data":{"getVideo":{"nullableRawCdnUrl":null}}})");
  Reply graphql_video_ = Reply::json(R"({"data":null})");
};

Reply source_answer(std::string_view url) { return Reply::json(R"({"url":")" + std::string(url) + R"("})"); }

Reply cdn_answer(std::string_view url) {
  return Reply::json(R"({"data":{"getVideo":{"nullableRawCdnUrl":{"url":")" + std::string(url) +
                     R"(","credentials":{"Policy":"pol","Signature":"sig","KeyPairId":"kp"}}}}})");
}

Reply dropped() {
  Reply reply;
  reply.drop_connection = true;
  return reply;
}

constexpr std::string_view kHls = "https://cdn.loom.com/sessions/a/playlist.m3u8";
constexpr std::string_view kHlsLater = "https://cdn.loom.com/sessions/b/playlist.m3u8";
constexpr std::string_view kMp4 = "https://cdn.loom.com/sessions/a/video.mp4";

TEST(LoomSource, AttemptsRunInOrderOfPrecedence) {
  using K = LoomSourceKind;
  struct Case {
    std::string name;
    std::vector<std::pair<int, Reply>> attempts;
    Reply graphql_mp4;
    Reply graphql_m3u8;
    Result<LoomSource, std::string> expected;
    std::vector<int> attempts_made;
    std::vector<std::string> queries;
  };
  const Reply none = Reply::json(R"({"data":{"getVideo":{"nullableRawCdnUrl":null}}})");
  const std::string mp4_signed = std::string(kMp4) + "?Policy=pol&Signature=sig&Key-Pair-Id=kp";
  const std::vector<Case> cases = {
      {"429 on the first attempt",
       {{1, Reply::status_only(429)}, {2, source_answer(kMp4)}}, none, none,
       fail(std::string("capture: Loom is busy right now. Wait a minute and try again.")), {1}, {}},
      {"204 four times, then the GraphQL MP4",
       {}, cdn_answer(kMp4), none, LoomSource{K::Mp4, mp4_signed}, {1, 2, 3, 4}, {"MP4"}},
      {"HLS then MP4",
       {{1, source_answer(kHls)}, {2, source_answer(kMp4)}}, none, none, LoomSource{K::Mp4, std::string(kMp4)}, {1, 2}, {}},
      {"HLS on attempts 1 and 3",
       {{1, source_answer(kHls)}, {2, Reply::status_only(404)}, {3, source_answer(kHlsLater)}, {4, Reply::json("nope")}},
       none, none, LoomSource{K::Hls, std::string(kHls)}, {1, 2, 3, 4}, {"MP4"}},
      {"HLS on attempts 1 and 3, the GraphQL MP4 wins",
       {{1, source_answer(kHls)}, {3, source_answer(kHlsLater)}}, cdn_answer(kMp4), none,
       LoomSource{K::Mp4, mp4_signed}, {1, 2, 3, 4}, {"MP4"}},
      {"DASH and a server error are skipped, the GraphQL HLS is last",
       {{1, source_answer("https://cdn.loom.com/x/manifest.mpd")}, {2, Reply::status_only(500)}},
       none, cdn_answer(kHls), LoomSource{K::Hls, std::string(kHls) + "?Policy=pol&Signature=sig&Key-Pair-Id=kp"},
       {1, 2, 3, 4}, {"MP4", "M3U8"}},
      {"a transport failure with nothing remembered",
       {{1, dropped()}}, cdn_answer(kMp4), none,
       fail(std::string("capture: Could not reach Loom (Network Error). Check your connection and try again.")), {1}, {}},
      {"a transport failure after an HLS answer",
       {{1, source_answer(kHls)}, {2, dropped()}}, none, cdn_answer(kHlsLater), LoomSource{K::Hls, std::string(kHls)},
       {1, 2}, {"MP4"}},
      {"nothing anywhere",
       {}, none, none,
       fail(std::string("capture: Loom has no public video at that link. In Loom, set the video's sharing to "
                        "\u201cAnyone with the link\u201d and try again. A video that is still uploading can be "
                        "imported once it is done.")),
       {1, 2, 3, 4}, {"MP4", "M3U8"}},
  };
  for (const auto& c : cases) {
    LoomService service;
    service.campaign_replies(c.attempts);
    service.graphql(c.graphql_mp4, c.graphql_m3u8);
    auto source = loom_video_source(kId);
    if (c.expected) {
      ASSERT_TRUE(source) << c.name << ": " << source.error().display();
      EXPECT_EQ(*source, *c.expected) << c.name;
    } else {
      ASSERT_FALSE(source) << c.name;
      EXPECT_EQ(source.error().kind(), RecordingError::Kind::Capture) << c.name;
      EXPECT_EQ(source.error().display(), c.expected.error()) << c.name;
    }
    EXPECT_EQ(service.attempts_made(), c.attempts_made) << c.name;
    EXPECT_EQ(service.source_queries(), c.queries) << c.name;
  }
}

TEST(LoomSource, RequestsCarryTheServiceForm) {
  LoomService service;
  service.graphql(cdn_answer(kMp4), Reply::status_only(500));
  ASSERT_TRUE(loom_video_source(kId));
  const auto requests = service.server().requests();
  ASSERT_EQ(requests.size(), 5u);
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> anonymous_ids;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& r = requests[i];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.host, "www.loom.com");
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("User-Agent"), "Kestrova");
    if (i < 2) {
      EXPECT_EQ(r.header("Content-Type"), "application/json");
      std::smatch match;
      ASSERT_TRUE(std::regex_search(r.body, match, uuid)) << r.body;
      anonymous_ids.insert(match.str());
      EXPECT_EQ(r.body, R"({"anonID":")" + match.str() + R"(","deviceID":null,"force_original":false,"password":null})");
    } else {
      EXPECT_EQ(r.body, "");
      EXPECT_EQ(r.header("Content-Length"), "0");
      EXPECT_FALSE(r.header("Content-Type"));
    }
  }
  EXPECT_EQ(anonymous_ids.size(), 2u);
  EXPECT_EQ(requests[4].path, "/graphql");
  EXPECT_EQ(requests[4].body,
            R"({"operationName":"GetVideoSource","variables":{"videoId":")" + std::string(kId) +
                R"(","password":null,"acceptableMimes":["MP4"]},"query":"query GetVideoSource($videoId: ID!, )"
                R"($password: String, $acceptableMimes: [CloudfrontVideoAcceptableMime]) { getVideo(id: $videoId, )"
                R"(password: $password) { ... on RegularUserVideo { id nullableRawCdnUrl(acceptableMimes: )"
                R"($acceptableMimes, password: $password) { url credentials { Policy Signature KeyPairId } } } )"
                R"(__typename } }"})");
}

TEST(LoomVideoFacts, AskTheServiceAndNeverFail) {
  LoomService service;
  service.video_facts(Reply::json(R"({"data":{"getVideo":{"name":" Demo ","createdAt":"2024-05-01","downloadable":true}}})"));
  EXPECT_EQ(loom_get_video(kId), (LoomVideo{"Demo", "2024-05-01", true}));
  const auto requests = service.server().requests_to("/graphql");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body,
            R"({"operationName":"GetVideo","variables":{"videoId":")" + std::string(kId) +
                R"(","password":null},"query":"query GetVideo($videoId: ID!, $password: String) { getVideo(id: )"
                R"($videoId, password: $password) { ... on RegularUserVideo { id name createdAt downloadable )"
                R"(download_enabled } __typename } }"})");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");

  for (const Reply& reply : {Reply::status_only(500), Reply::json("not json"), dropped()}) {
    service.video_facts(reply);
    EXPECT_EQ(loom_get_video(kId), LoomVideo{});
  }
}

}  // namespace
}  // namespace kr::recording
