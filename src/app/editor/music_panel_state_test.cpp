#include "app/editor/music_panel_state.hpp"

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/testing/user_folders.hpp"
#include "library/music/music_test_support.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using test::RecordedRequest;
using test::Reply;
using library::testing::body_of;
using library::testing::ids_of;
using library::testing::jamendo_track;
using library::testing::kJamendoCoverHost;
using library::testing::MusicServer;
using library::testing::names_in;
using library::testing::track_json;

TEST(JamendoSearch, OnlyTheNewestSearchReachesThePanel) {
  MusicServer music;
  music.answer_jamendo([](const RecordedRequest& request) {
    const core::Json body = body_of(request);
    const bool first = body["query"] == "first";
    Reply reply = Reply::json(R"({"results":[)" + track_json(first ? "old" : "new", "n", library::testing::kLicenceBy) +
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

  auto message = library::testing::wait_for([&]() -> std::optional<library::MusicSearchMessage> {
    auto received = state.search_receiver->try_recv();
    if (received.status != core::RecvStatus::Value) return std::nullopt;
    return std::move(received.value);
  });
  ASSERT_TRUE(message && *message);
  EXPECT_EQ(ids_of(**message), std::vector<std::string>({"new"}));
  // The older search still ends, and its reply goes nowhere.
  library::testing::wait_for([&] { return music.server.requests_to(library::testing::kJamendoFunction).size() == 2 ? std::optional(1) : std::nullopt; });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(state.search_receiver->try_recv().status, core::RecvStatus::Closed);
  const auto requests = music.server.requests_to(library::testing::kJamendoFunction);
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

std::vector<library::CoverReady> all_covers(MusicPanelState& state) {
  std::vector<library::CoverReady> out;
  for (auto& receiver : state.cover_receivers) {
    while (auto cover = receiver.recv()) out.push_back(std::move(*cover));
  }
  state.cover_receivers.clear();
  return out;
}

TEST(CoverDownloads, LandOnceInTheCacheAndAreReportedAgain) {
  MusicServer music;
  test::TempFolder folder;
  test::ScopedUserFolders user_folders(folder.path());
  const fs::path cache = folder.path() / "cache" / "kestrova" / "jamendo";
  ASSERT_EQ(library::jamendo_cover_folder(), cache);

  music.server.route("GET", "/", [](const test::RecordedRequest& request) {
    if (request.query.ends_with("id=3")) return Reply::status_only(404);
    return Reply::bytes("jpeg of " + request.query, "image/jpeg");
  });
  std::vector<library::Track> tracks = {jamendo_track("1"), jamendo_track("2"), jamendo_track("3"), jamendo_track("4"),
                               jamendo_track("5"), jamendo_track("1")};
  tracks[3].image = "https://images.example.test/4.jpg";  // not Jamendo's
  tracks[4].image.reset();

  MusicPanelState state;
  state.cover_files["2"] = "/known/2.jpg";
  spawn_cover_downloads(state, {}, tracks);
  ASSERT_EQ(state.cover_receivers.size(), 1u);
  const std::vector<library::CoverReady> first = all_covers(state);
  const std::vector<library::CoverReady> expected = {{"1", cache / "1.jpg"}, {"1", cache / "1.jpg"}};
  EXPECT_EQ(first, expected);
  EXPECT_EQ(library::testing::file_text(cache / "1.jpg"), "jpeg of type=album&id=1");
  EXPECT_EQ(music.requests_to_host(kJamendoCoverHost).size(), 2u);  // 1 and the failed 3
  EXPECT_EQ(names_in(cache), std::vector<std::string>({"1.jpg"}));

  // Covers on disk are reported without a request; an empty list still runs.
  music.server.clear_requests();
  MusicPanelState fresh;
  std::vector<library::Track> again = {jamendo_track("1")};
  spawn_cover_downloads(fresh, {}, again);
  spawn_cover_downloads(fresh, {}, {});
  ASSERT_EQ(fresh.cover_receivers.size(), 2u);
  EXPECT_EQ(all_covers(fresh), std::vector<library::CoverReady>({{"1", cache / "1.jpg"}}));
  EXPECT_TRUE(music.server.requests().empty());
}

TEST(CoverDownloads, AnHttpsCoverIsNotRedirectedToHttp) {
  MusicServer music;
  test::TempFolder folder;
  test::ScopedUserFolders user_folders(folder.path());
  const std::string plain = "http://" + std::string(library::testing::kFileHost) + "/plain.mp3";
  music.server.route("GET", "/", Reply::redirect(plain, 307));

  MusicPanelState state;
  const std::vector<library::Track> tracks = {jamendo_track("9")};
  spawn_cover_downloads(state, {}, tracks);
  EXPECT_TRUE(all_covers(state).empty());
  EXPECT_EQ(music.requests_to_host(kJamendoCoverHost).size(), 1u);
}

TEST(CoverDownloads, NoCacheFolderNoJob) {
  test::ScopedEnv home("HOME", "");
  test::ScopedEnv cache("XDG_CACHE_HOME", "");
  MusicPanelState state;
  std::vector<library::Track> tracks = {jamendo_track("1")};
  spawn_cover_downloads(state, {}, tracks);
  EXPECT_TRUE(state.cover_receivers.empty());
}

}  // namespace
}  // namespace kr::app
