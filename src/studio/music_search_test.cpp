#include "studio/music_search.hpp"

#include <gtest/gtest.h>

#include "studio/music_panel_state.hpp"
#include "studio/music_test_support.hpp"

namespace kr::studio {
namespace {

using test::RecordedRequest;
using test::Reply;
using testing::body_of;
using testing::MusicServer;

std::string track_json(std::string_view id, std::string_view name, std::string_view licence) {
  std::string text = R"({"id":")" + std::string(id) + R"(","name":")" + std::string(name) +
                     R"(","artist":"A &amp; B","download":"https://prod-1.storage.jamendo.com/x","duration":60)";
  text += licence.empty() ? R"(,"licenseUrl":null})" : R"(,"licenseUrl":")" + std::string(licence) + R"("})";
  return text;
}

std::vector<std::string> ids_of(const MusicSearchReply& reply) {
  std::vector<std::string> ids;
  for (const Track& track : reply.results) ids.push_back(track.id);
  return ids;
}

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

TEST(JamendoSearch, OnlyTheNewestSearchReachesThePanel) {
  MusicServer music;
  music.answer_jamendo([](const RecordedRequest& request) {
    const core::Json body = body_of(request);
    const bool first = body["query"] == "first";
    Reply reply = Reply::json(R"({"results":[)" + track_json(first ? "old" : "new", "n", testing::kLicenceBy) +
                              R"(],"totalPages":2})");
    if (first) reply.delay = std::chrono::milliseconds(400);
    return reply;
  });
  MusicPanelState state;
  state.list_error = "earlier failure";
  state.query = "first";
  spawn_jamendo_search(state, {}, 1);
  EXPECT_FALSE(state.list_error);
  state.query = "  second ";
  state.instrumental_only = false;
  spawn_jamendo_search(state, {}, 3);
  EXPECT_EQ(state.search_page_requested, 3u);

  auto message = testing::wait_for([&]() -> std::optional<MusicSearchMessage> {
    auto received = state.search_receiver->try_recv();
    if (received.status != core::RecvStatus::Value) return std::nullopt;
    return std::move(received.value);
  });
  ASSERT_TRUE(message && *message);
  EXPECT_EQ(ids_of(**message), std::vector<std::string>({"new"}));
  // The older search still ends, and its reply goes nowhere.
  testing::wait_for([&] { return music.server.requests_to(testing::kJamendoFunction).size() == 2 ? std::optional(1) : std::nullopt; });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(state.search_receiver->try_recv().status, core::RecvStatus::Closed);
  const auto requests = music.server.requests_to(testing::kJamendoFunction);
  ASSERT_EQ(requests.size(), 2u);
  bool saw_second = false;
  for (const auto& request : requests) {
    if (body_of(request)["query"] == "second") {
      saw_second = true;
      EXPECT_EQ(request.body, R"({"query":"second","page":3,"instrumental":false,"noncommercial":false})");
    }
  }
  EXPECT_TRUE(saw_second);
}

}  // namespace
}  // namespace kr::studio
