#include "app/sidebar/music_panel_rules.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/temp_folder.hpp"
#include "library/music/music_credit.hpp"
#include "library/music/music_library.hpp"
#include "library/music/music_test_support.hpp"
#include "platform/paths.hpp"
#include "platform/testing/user_folders.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using library::testing::jamendo_track;
using library::testing::MusicServer;
using library::testing::track_json;
using library::testing::wait_for;
using library::Track;
using test::RecordedRequest;
using test::Reply;

// The backend: each page of the empty query brings the tracks "<page>a" and
// "<page>b" of three pages; "same" brings track "x" on each of two pages;
// "nothing" no track; "broken" fails. Every Jamendo track's audio is served.
struct Backend {
  MusicServer music;
  test::TempFolder folder;
  test::ScopedUserFolders user_folders{folder.path()};
  fs::path package = folder.path() / "Trip.kestrova";

  Backend() {
    fs::create_directories(package);
    music.answer_jamendo([](const RecordedRequest& request) {
      const core::Json body = library::testing::body_of(request);
      const std::string query = body.value("query", std::string());
      const std::string page = std::to_string(body.value("page", 0u));
      if (query == "broken") return Reply{500, "no"};
      if (query == "nothing") return Reply::json(R"({"results":[],"totalPages":0})");
      const auto licence = library::testing::kLicenceBy;
      if (query == "same") return Reply::json(R"({"results":[)" + track_json("x", "X", licence) + R"(],"totalPages":2})");
      return Reply::json(R"({"results":[)" + track_json(page + "a", "A", licence) + "," +
                         track_json(page + "b", "B", licence) + R"(],"totalPages":3})");
    });
    for (const char* id : {"1", "2", "3"}) {
      music.server.route("GET", std::string("/download/track/") + id + "/mp32/",
                         Reply::bytes(library::testing::mp3_bytes(), "audio/mpeg"));
    }
  }
};

std::vector<std::string> ids(const std::vector<Track>& tracks) {
  std::vector<std::string> out;
  for (const Track& track : tracks) out.push_back(track.id);
  return out;
}

class MusicPanelRules : public ::testing::Test {
 protected:
  // Polls until no search, track or cover job runs; the choices seen
  // meanwhile. The covers of the tracks found are fetched on threads of
  // their own, which would otherwise write into the test's folder after it
  // is gone.
  std::vector<std::string> settle() {
    std::vector<std::string> chosen;
    wait_for([&]() -> std::optional<bool> {
      if (auto name = poll_music_jobs(state, {})) chosen.push_back(*name);
      if (music_jobs_running(state) || !state.cover_receivers.empty()) return std::nullopt;
      return true;
    });
    return chosen;
  }
  void search(std::string query, std::uint32_t page = 1) {
    state.query = std::move(query);
    spawn_jamendo_search(state, {}, page);
    settle();
  }

  Backend backend;
  MusicPanelState state;
};

TEST_F(MusicPanelRules, SearchesPagesAndLoadMore) {
  EXPECT_EQ(jamendo_status_line(state), "No music found.");
  initialise_music_panel(state, {});
  EXPECT_TRUE(state.initialised);
  EXPECT_EQ(jamendo_status_line(state), "Loading music\u2026");
  EXPECT_FALSE(music_load_more_offered(state)) << "in flight";
  settle();
  initialise_music_panel(state, {});  // only once
  settle();
  const auto requests = backend.music.server.requests_to(library::testing::kJamendoFunction);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, R"({"query":"","page":1,"instrumental":true,"noncommercial":false})");
  EXPECT_EQ(ids(state.results), (std::vector<std::string>{"1a", "1b"}));
  EXPECT_EQ(jamendo_status_line(state), std::nullopt);

  struct Step {
    std::string query;
    std::uint32_t page;
    std::vector<std::string> results;
    bool load_more;
    std::optional<std::string> status;
  };
  const Step steps[] = {
      {"", 2, {"1a", "1b", "2a", "2b"}, true, std::nullopt},
      {"", 3, {"1a", "1b", "2a", "2b", "3a", "3b"}, false, std::nullopt},  // page 3 of 3
      {"same", 1, {"x"}, true, std::nullopt},                              // page 1 replaces
      {"same", 2, {"x", "x"}, false, std::nullopt},                        // listed twice
      {"broken", 1, {"x", "x"}, false, "Jamendo: "},                       // kept on failure
      {"nothing", 1, {}, false, "No music found."},
  };
  for (const Step& step : steps) {
    search(step.query, step.page);
    SCOPED_TRACE(step.query + " page " + std::to_string(step.page));
    EXPECT_EQ(ids(state.results), step.results);
    EXPECT_EQ(music_load_more_offered(state), step.load_more);
    if (step.status) {
      ASSERT_TRUE(jamendo_status_line(state));
      EXPECT_TRUE(jamendo_status_line(state)->starts_with(*step.status)) << *jamendo_status_line(state);
    } else {
      EXPECT_EQ(jamendo_status_line(state), std::nullopt);
    }
  }
}

TEST_F(MusicPanelRules, ChannelsClosedWithoutAnAnswerEndTheirJobs) {
  {
    auto [sender, receiver] = core::make_channel<library::MusicSearchMessage>();
    state.search_receiver = std::move(receiver);
  }
  {
    auto [sender, receiver] = core::make_channel<library::MusicJobReply>();
    state.job_receiver = std::move(receiver);
    state.job = MusicJobDownload{"1"};
    state.pending_track = jamendo_track("1");
  }
  EXPECT_EQ(poll_music_jobs(state, {}), std::nullopt);
  EXPECT_FALSE(music_jobs_running(state));
  EXPECT_TRUE(music_job_idle(state));
  EXPECT_FALSE(state.pending_track);
  // The search's message comes first and the download's replaces it.
  EXPECT_EQ(state.list_error, std::string(kDownloadStoppedMessage));

  auto [sender, receiver] = core::make_channel<library::MusicSearchMessage>();
  state.search_receiver = std::move(receiver);
  { auto gone = std::move(sender); }
  poll_music_jobs(state, {});
  EXPECT_EQ(state.list_error, std::string(kSearchStoppedMessage));

  auto [link_sender, link_receiver] = core::make_channel<library::MusicJobReply>();
  state.job_receiver = std::move(link_receiver);
  state.job = MusicJobLinkImport{};
  { auto gone = std::move(link_sender); }
  poll_music_jobs(state, {});
  EXPECT_EQ(state.link_error, std::string(kDownloadStoppedMessage));
}

TEST_F(MusicPanelRules, ADownloadedTrackIsChosenOnceAndGoesToTheTopOfRecent) {
  const Track one = jamendo_track("1");
  EXPECT_EQ(pick_music_track(state, one, backend.package, {}), std::nullopt);
  EXPECT_EQ(state.job, MusicJob(MusicJobDownload{"1"}));
  EXPECT_EQ(state.job_progress->load(), -1.0f);
  pick_music_track(state, jamendo_track("2"), backend.package, {});  // dropped: a job runs
  EXPECT_EQ(state.pending_track->id, "1");
  EXPECT_EQ(settle(), (std::vector<std::string>{"jamendo_1.mp3"}));
  EXPECT_TRUE(fs::is_regular_file(backend.package / "assets" / "jamendo_1.mp3"));
  EXPECT_EQ(ids(state.library.library.recent), (std::vector<std::string>{"1"}));

  pick_music_track(state, jamendo_track("2"), backend.package, {});
  settle();
  pick_music_track(state, one, backend.package, {});  // already there: no request, back to the top
  EXPECT_EQ(settle(), (std::vector<std::string>{"jamendo_1.mp3"}));
  EXPECT_EQ(ids(state.library.library.recent), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(library::load_music_library().recent.size(), 2u) << "saved";

  pick_music_track(state, jamendo_track("9"), backend.package, {});  // not served
  settle();
  ASSERT_TRUE(state.list_error);
  EXPECT_TRUE(state.list_error->starts_with("download failed")) << *state.list_error;

  for (int i = 0; i < 31; ++i) push_recent_track(state, jamendo_track("t" + std::to_string(i)));
  ASSERT_EQ(state.library.library.recent.size(), kRecentTrackLimit);
  EXPECT_EQ(state.library.library.recent.front().id, "t30");
  EXPECT_EQ(state.library.library.recent.back().id, "t1");
}

TEST_F(MusicPanelRules, LinksImportOnlyWhenNotBlank) {
  backend.music.server.route("GET", "/song.mp3", Reply::bytes(library::testing::mp3_bytes(), "audio/mpeg"));
  state.link_text = " \u3000 ";
  state.link_error = "old";
  submit_music_link(state, backend.package, {});
  EXPECT_TRUE(music_job_idle(state));
  EXPECT_EQ(state.link_error, "old");

  state.link_text = "  " + library::testing::url_on(library::testing::kFileHost, "/song.mp3") + "\n";
  submit_music_link(state, backend.package, {});
  EXPECT_EQ(state.job, MusicJob(MusicJobLinkImport{}));
  EXPECT_FALSE(state.link_error);
  EXPECT_EQ(settle(), (std::vector<std::string>{"song.mp3"}));
  EXPECT_EQ(state.link_text, "");
  EXPECT_TRUE(state.library.library.recent.empty());

  state.link_text = "ftp://x";
  submit_music_link(state, backend.package, {});
  settle();
  EXPECT_EQ(state.link_text, "ftp://x");
  EXPECT_TRUE(state.link_error);
  EXPECT_FALSE(state.list_error);
}

TEST(MusicPanelTexts, DownloadProgressAndCurrentRows) {
  for (const auto& [progress, text] : {std::pair{-1.0f, "Downloading\u2026"}, std::pair{0.0f, "Downloading\u2026 0 %"},
                                       std::pair{0.42f, "Downloading\u2026 42 %"},
                                       std::pair{1.5f, "Downloading\u2026 100 %"}}) {
    EXPECT_EQ(music_download_text(progress), text) << progress;
  }
  const Track jamendo = jamendo_track("7");
  const Track builtin = library::library_asset_track("calm/Morning-Ab12Cd.mp3");
  Track own;
  own.id = "file:mine.mp3";
  own.kind = library::TrackKind::Own;
  struct Case {
    const Track& track;
    std::optional<std::string_view> current;
    bool is_current;
  };
  for (const Case& c : {Case{jamendo, "jamendo_7.mp3", true}, Case{jamendo, "x/jamendo_7.mp3", true},
                        Case{jamendo, "jamendo_70.mp3", false}, Case{jamendo, std::nullopt, false},
                        Case{builtin, "calm/morning.mp3", true}, Case{builtin, "other/Morning.mp3", true},
                        Case{builtin, "calm/evening.mp3", false}, Case{own, "mine.mp3", true},
                        Case{own, "Mine.mp3", false}}) {
    EXPECT_EQ(is_current_track(c.track, c.current), c.is_current) << c.track.id << " " << c.current.value_or("-");
  }
  EXPECT_EQ(track_page_address(jamendo), *jamendo.shareUrl);
  Track bare = jamendo;
  bare.shareUrl.reset();
  EXPECT_EQ(track_page_address(bare), kJamendoHomePage);
  EXPECT_TRUE(track_has_page(bare));
  EXPECT_FALSE(track_has_page(builtin));
  EXPECT_EQ(ids(collect_library_tracks(std::vector<Track>{jamendo}, std::vector<Track>{builtin, jamendo})),
            (std::vector<std::string>{"7", builtin.id, "7"}));
}

// An own favourite kept in the favourites folder as `file` (with a credit).
Track own_favorite(const std::string& name, const std::string& file) {
  Track track;
  track.id = "file:" + name;
  track.name = "Mine";
  track.download = file;
  track.kind = library::TrackKind::Own;
  return track;
}

TEST_F(MusicPanelRules, OwnFavouritesAreCopiedIntoTheProjectOrSayWhyNot) {
  const fs::path favorites = *platform::user_folders().music_favorites;
  fs::create_directories(favorites);
  ASSERT_TRUE(core::atomic_write(favorites / "kept.mp3", "audio"));
  ASSERT_TRUE(core::atomic_write(favorites / "kept.credit.json",
                               library::track_credit_text({"Mine", "Me", std::nullopt, std::nullopt})));
  const Track track = own_favorite("mine.mp3", "kept.mp3");

  auto first = use_own_favorite(track, backend.package);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, "mine.mp3");
  auto second = use_own_favorite(track, backend.package);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, "mine 2.mp3");
  EXPECT_EQ(library::testing::file_text(backend.package / "assets" / "mine 2.mp3"), "audio");
  EXPECT_EQ(library::read_track_credit(backend.package / "assets", "mine 2.mp3")->artist, "Me");

  const std::string missing = "The favourite \"Mine\" is missing; heart it again from a project that has it";
  for (const char* download : {"gone.mp3", "../kept.mp3", "sub/kept.mp3"}) {
    auto failed = use_own_favorite(own_favorite("x.mp3", download), backend.package);
    ASSERT_FALSE(failed) << download;
    EXPECT_EQ(failed.error(), missing);
  }
  // The pick shows the failure on the Jamendo tab.
  EXPECT_EQ(pick_music_track(state, own_favorite("x.mp3", "gone.mp3"), backend.package, {}), std::nullopt);
  EXPECT_EQ(state.list_error, missing);

  // A package that went is not made again.
  fs::remove_all(backend.package);
  auto gone = use_own_favorite(track, backend.package);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "the project folder no longer exists");
  EXPECT_FALSE(fs::exists(backend.package));
}

}  // namespace
}  // namespace kr::app
