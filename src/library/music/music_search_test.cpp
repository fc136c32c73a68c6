#include "library/music/music_search.hpp"

#include <gtest/gtest.h>

#include "library/music/music_test_support.hpp"

namespace kr::library {
namespace {

using test::RecordedRequest;
using test::Reply;
using testing::body_of;
using testing::MusicServer;
using testing::ids_of;
using testing::track_json;

TEST(HtmlEntities, EachReferenceOnePassInOrder) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Rock &amp; Roll", "Rock & Roll"},
      {"&quot;Live&quot;", "\"Live\""},
      {"Don&#39;t &#039;stop&#039;", "Don't 'stop'"},
      {"&lt;b&gt;", "<b>"},
      {"&amp;lt;", "&lt;"},       // doubly escaped: one level only
      {"&amp;amp;", "&amp;"},
      {"&QUOT; &Amp; &#x27; &nbsp;", "&QUOT; &Amp; &#x27; &nbsp;"},  // case-sensitive, nothing else
      {"&&amp;quot;", "&&quot;"},
      {"no references", "no references"},
  };
  for (const auto& [text, decoded] : cases) EXPECT_EQ(decode_html_entities(text), decoded) << text;
}

TEST(JamendoLicences, OnlyAttributionAndNonCommercialOnRequest) {
  const std::vector<std::tuple<std::optional<std::string>, bool, bool>> cases = {
      // licence, kept without non-commercial, kept with it
      {std::string(testing::kLicenceBy), true, true},
      {"https://creativecommons.org/licenses/BY/4.0/", true, true},
      {std::string(testing::kLicenceByNc), false, true},
      {std::string(testing::kLicenceBySa), false, false},
      {"https://creativecommons.org/licenses/by-nc-sa/3.0/", false, false},
      {"https://creativecommons.org/licenses/by-nd/3.0/", false, false},
      {"https://example.org/licenses/by/4.0/", false, false},
      {std::nullopt, false, false},
  };
  for (const auto& [licence, commercial, noncommercial] : cases) {
    Track track = testing::jamendo_track("1");
    track.licenseUrl = licence;
    EXPECT_EQ(licence_allows_video(track, false), commercial) << licence.value_or("(none)");
    EXPECT_EQ(licence_allows_video(track, true), noncommercial) << licence.value_or("(none)");
  }
}

TEST(JamendoSearch, SendsTheTrimmedQueryAndFiltersEveryPage) {
  MusicServer music;
  const std::string reply = R"({"results":[)" + track_json("1", "Rock &amp; Roll", testing::kLicenceBy) + "," +
                            track_json("2", "Night", testing::kLicenceByNc) + "," +
                            track_json("3", "Shared", testing::kLicenceBySa) + "," + track_json("4", "Bare", "") +
                            R"(],"totalPages":7,"extra":true})";
  music.answer_jamendo(Reply::json(reply));

  auto commercial = jamendo_search(" \u00a0 calm piano\t", 2, true, false);
  ASSERT_TRUE(commercial) << commercial.error();
  EXPECT_EQ(ids_of(*commercial), std::vector<std::string>({"1"}));
  EXPECT_EQ(commercial->totalPages, 7u);  // as received, not recounted
  EXPECT_EQ(commercial->results[0].name, "Rock & Roll");
  EXPECT_EQ(commercial->results[0].artist, "A & B");
  EXPECT_EQ(commercial->results[0].download, "https://prod-1.storage.jamendo.com/x");

  auto noncommercial = jamendo_search("", 1, false, true);
  ASSERT_TRUE(noncommercial) << noncommercial.error();
  EXPECT_EQ(ids_of(*noncommercial), std::vector<std::string>({"1", "2"}));

  const auto requests = music.server.requests_to(testing::kJamendoFunction);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, R"({"query":"calm piano","page":2,"instrumental":true,"noncommercial":false})");
  EXPECT_EQ(requests[1].body, R"({"query":"","page":1,"instrumental":false,"noncommercial":true})");
  EXPECT_EQ(requests[0].header("apikey"), "test-anon-key");
}

TEST(JamendoSearch, RepliesAndFailures) {
  MusicServer music;
  const std::vector<std::tuple<Reply, std::string>> cases = {
      {Reply::json(R"({"results":[]})"), ""},
      {Reply::json(R"({"results":[{"id":"1"}]})"), "unexpected reply: missing field `name`"},
      {Reply::json(R"({"totalPages":3})"), "unexpected reply: missing field `results`"},
      {Reply::json(R"({"results":{},"totalPages":3})"), "unexpected reply: "},
      {Reply::json(R"({"results":[],"totalPages":-1})"), "unexpected reply: "},
      {Reply::json(R"([])"), "unexpected reply: "},
      // A parsed value would keep the last `results` and show an empty page.
      {Reply::json(R"({"results":[],"results":[]})"), "unexpected reply: duplicate field `results`"},
      {Reply::json(R"({"results":[],"totalPages":1,"totalPages":2})"), "unexpected reply: duplicate field `totalPages`"},
      {Reply::json(R"({"error":"nope"})", 404), "the jamendo service is not available yet"},
      {Reply::json(R"({"error":"Jamendo is down"})", 502), "Jamendo is down"},
  };
  for (const auto& [reply, message] : cases) {
    music.answer_jamendo(reply);
    auto page = jamendo_search("x", 1, true, false);
    if (message.empty()) {
      ASSERT_TRUE(page) << page.error();
      EXPECT_EQ(page->totalPages, 0u);
      EXPECT_TRUE(page->results.empty());
    } else {
      ASSERT_FALSE(page) << reply.body;
      EXPECT_TRUE(page.error().starts_with(message)) << page.error();
    }
  }
}

}  // namespace
}  // namespace kr::library
