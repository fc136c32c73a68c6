#include "library/photos/photo_search.hpp"

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

#include "core/json/json_writer.hpp"
#include "library/photos/unsplash_test_support.hpp"

namespace kr::library {
namespace {

using namespace std::chrono_literals;
using test::RecordedRequest;
using test::Reply;
using testing::UnsplashServer;
using testing::wait_for;

// A reply page: one photo per page whose id names the query and the page.
Reply page_reply(const RecordedRequest& request) {
  const auto body = testing::body_of(request);
  const std::string query = body.value("query", std::string("?"));
  const auto page = body.value("page", 0u);
  const std::string id = (query.empty() ? std::string("wallpaper") : query) + "-" + std::to_string(page);
  Reply reply = Reply::json(R"({"results":[{"id":")" + id +
                            R"(","thumb":"t","full":"f","downloadLocation":"d"}],"totalPages":2})");
  if (query == "slow") reply.delay = 1s;
  return reply;
}

std::vector<std::string> ids(const SearchMessage& message) {
  std::vector<std::string> out;
  if (message) {
    for (const auto& photo : message->results) out.push_back(photo.id);
  }
  return out;
}

TEST(PhotoSearch, PagesOfASearchArriveInOrderWithTheTrimmedQuery) {
  UnsplashServer backend;
  backend.answer_unsplash(page_reply);
  std::atomic<int> repaints{0};
  const core::RepaintRequest repaint = [&] { ++repaints; };

  PhotoSearch search;
  search.text = "  red fox \t";
  search.error = "an earlier failure";
  spawn_photo_search(search, repaint, 1);
  EXPECT_TRUE(search.searching());
  EXPECT_EQ(search.loading_page, 1u);
  EXPECT_FALSE(search.error);
  auto first = wait_for([&] { return poll_photo_search(search); });
  ASSERT_TRUE(first && *first) << (first ? first->error() : "");
  EXPECT_EQ(ids(*first), std::vector<std::string>{"red fox-1"});
  EXPECT_EQ((*first)->totalPages, 2u);
  EXPECT_FALSE(search.searching());

  spawn_photo_search(search, repaint, 2);
  EXPECT_EQ(search.loading_page, 2u);
  auto second = wait_for([&] { return poll_photo_search(search); });
  ASSERT_TRUE(second && *second);
  EXPECT_EQ(ids(*second), std::vector<std::string>{"red fox-2"});
  EXPECT_EQ(repaints, 2);

  search.text = "   ";
  spawn_photo_search(search, repaint, 1);
  auto wallpapers = wait_for([&] { return poll_photo_search(search); });
  ASSERT_TRUE(wallpapers && *wallpapers);
  EXPECT_EQ(ids(*wallpapers), std::vector<std::string>{"wallpaper-1"});

  const auto requests = backend.server.requests_to(testing::kUnsplashPath);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].body, R"({"query":"red fox","page":1})");
  EXPECT_EQ(requests[1].body, R"({"query":"red fox","page":2})");
  EXPECT_EQ(requests[2].body, R"({"query":"","page":1})");
  EXPECT_FALSE(poll_photo_search(search)) << "no search is under way";
}

TEST(PhotoSearch, ALateReplyOfAnOlderSearchIsDropped) {
  UnsplashServer backend;
  backend.answer_unsplash(page_reply);
  PhotoSearch search;
  search.text = "slow";
  spawn_photo_search(search, {}, 1);
  search.text = "fast";
  spawn_photo_search(search, {}, 1);
  // Both replies have been sent once the slow one's delay is over.
  wait_for([&] { return backend.server.requests().size() == 2 ? std::optional<bool>(true) : std::nullopt; });
  std::this_thread::sleep_for(1500ms);
  auto message = poll_photo_search(search);
  ASSERT_TRUE(message && *message);
  EXPECT_EQ(ids(*message), std::vector<std::string>{"fast-1"});
  EXPECT_FALSE(poll_photo_search(search));
}

TEST(PhotoSearch, FailuresReachTheBrowserAsMessages) {
  UnsplashServer backend;
  struct Case {
    Reply reply;
    std::string message;
  };
  const std::vector<Case> cases = {
      {Reply::json(R"({"error":"gone"})", 404), "the unsplash service is not available yet"},
      {Reply::json(R"({"error":"Unsplash rate limit reached"})", 429), "Unsplash rate limit reached"},
      {Reply::json(R"({"photos":[]})"), "unexpected reply: missing field `results`"},
      {Reply::json(R"({"results":[],"totalPages":5000000000})"),
       "unexpected reply: invalid value: integer `5000000000`, expected u32"},
      // A parsed value would keep the last `results` and show an empty page.
      {Reply::json(R"({"results":[],"results":[]})"), "unexpected reply: duplicate field `results`"},
      {Reply::json(R"({"results":[{"id":"a","id":"b","thumb":"t","full":"f","downloadLocation":"d"}]})"),
       "unexpected reply: duplicate field `id`"},
      {Reply::json("{\"results\":[]} x"),
       "The Kestrova backend sent a reply that could not be read. Try again in a moment."},
  };
  for (const auto& c : cases) {
    backend.answer_unsplash(c.reply);
    auto [sender, receiver] = core::make_channel<SearchMessage>();
    photo_search_worker(std::move(sender), "fox", 1, {});
    auto message = receiver.recv();
    ASSERT_TRUE(message);
    ASSERT_FALSE(*message);
    EXPECT_EQ(message->error(), c.message);
  }

  // A closed channel is ignored: the worker still asks for its repaint.
  int repaints = 0;
  {
    auto [sender, receiver] = core::make_channel<SearchMessage>();
    { auto dropped = std::move(receiver); }
    photo_search_worker(std::move(sender), "fox", 1, [&] { ++repaints; });
  }
  EXPECT_EQ(repaints, 1);
}

}  // namespace
}  // namespace kr::library
