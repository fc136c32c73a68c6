#include "library/narration/voice_list_refresh.hpp"

#include <atomic>

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "library/voices/voice_test_support.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::VoiceFolders;
using testing::VoiceServer;

// A voice list with the eight core voices, and "el_extra" when asked.
std::string voice_list(bool with_extra, bool with_core = true) {
  std::string voices;
  if (with_core) {
    for (const char* id : {"el_eric", "el_brian", "el_george", "el_daniel", "el_sarah", "el_matilda", "el_alice",
                           "el_jessica"}) {
      voices += std::string(voices.empty() ? "" : ",") + R"({"id":")" + id + R"(","name":"N"})";
    }
  }
  if (with_extra) voices += std::string(voices.empty() ? "" : ",") + R"({"id":"el_extra","name":"Extra","language":"de"})";
  return R"({"voices":[)" + voices + R"(],"version":2})";
}

bool has_voice(const speech::CloudVoiceCatalogue& catalogue, std::string_view id) {
  return speech::find_cloud_voice(id, catalogue) != nullptr;
}

// A clock the test moves.
struct TestClock {
  std::shared_ptr<std::atomic<long long>> seconds = std::make_shared<std::atomic<long long>>(1000);
  VoiceListRefresher::Clock clock() const {
    return [s = seconds] { return std::chrono::steady_clock::time_point(std::chrono::seconds(s->load())); };
  }
};

TEST(VoiceListRefresh, StartsAtMostOncePerMinute) {
  VoiceFolders f;
  VoiceServer server;
  server.answer(testing::kVoicePath, test::Reply::status_only(404));
  TestClock clock;
  VoiceListRefresher refresher(f.catalogue, clock.clock());
  EXPECT_TRUE(spawn_voice_list_refresh(refresher));
  refresher.wait();
  *clock.seconds += 30;
  EXPECT_FALSE(spawn_voice_list_refresh(refresher));
  *clock.seconds += 31;  // 61 s after the first
  EXPECT_TRUE(spawn_voice_list_refresh(refresher));
  refresher.wait();
  *clock.seconds -= 5;  // a clock behind the last start starts nothing
  EXPECT_FALSE(spawn_voice_list_refresh(refresher));
  refresher.wait();
  const auto requests = server.requests_to(testing::kVoicePath);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, R"({"action":"list"})");
  // The failed requests changed nothing.
  EXPECT_FALSE(fs::exists(f.previews() / "voice-catalog.json"));
  EXPECT_FALSE(has_voice(f.catalogue, "el_extra"));
}

TEST(VoiceListRefresh, AGoodReplyIsAppliedAndSavedAsItCame) {
  VoiceFolders f;
  VoiceServer server;
  server.answer(testing::kVoicePath, test::Reply::json(voice_list(true)));
  ASSERT_FALSE(fs::exists(f.previews()));
  EXPECT_EQ(voice_catalog_path(), f.previews() / "voice-catalog.json");
  voice_list_refresh_job(voice_catalog_path(), f.catalogue);
  EXPECT_TRUE(has_voice(f.catalogue, "el_extra"));
  EXPECT_EQ(testing::text_of(f.previews() / "voice-catalog.json"), voice_list(true));
}

TEST(VoiceListRefresh, AReplyWithoutTheCoreVoicesChangesNothing) {
  VoiceFolders f;
  VoiceServer server;
  server.answer(testing::kVoicePath, test::Reply::json(voice_list(true, false)));
  const auto before = speech::cloud_voice_list(f.catalogue)->size();
  voice_list_refresh_job(voice_catalog_path(), f.catalogue);
  EXPECT_EQ(speech::cloud_voice_list(f.catalogue)->size(), before);
  EXPECT_FALSE(has_voice(f.catalogue, "el_extra"));
  EXPECT_FALSE(fs::exists(f.previews() / "voice-catalog.json"));
}

TEST(VoiceListRefresh, StartUpAppliesTheSavedListThenRefreshes) {
  VoiceFolders f;
  VoiceServer server;
  server.answer(testing::kVoicePath, test::Reply::status_only(404));
  fs::create_directories(f.previews());
  ASSERT_TRUE(core::atomic_write(f.previews() / "voice-catalog.json", voice_list(true)));
  {
    VoiceListRefresher refresher(f.catalogue);
    load_cached_voice_catalog(refresher);
    EXPECT_TRUE(has_voice(f.catalogue, "el_extra"));
  }
  EXPECT_EQ(server.requests_to(testing::kVoicePath).size(), 1u);

  // A saved copy that is not JSON is passed over; the refresh that follows
  // replaces it with a good reply.
  VoiceFolders g;
  VoiceServer good;
  good.answer(testing::kVoicePath, test::Reply::json(voice_list(false)));
  fs::create_directories(g.previews());
  ASSERT_TRUE(core::atomic_write(g.previews() / "voice-catalog.json", "{\"voices\": ["));
  {
    VoiceListRefresher refresher(g.catalogue);
    load_cached_voice_catalog(refresher);
  }
  EXPECT_EQ(testing::text_of(g.previews() / "voice-catalog.json"), voice_list(false));
}

TEST(VoiceListRefresh, WithoutACacheFolderOnlyTheCatalogueChanges) {
  VoiceFolders f;
  VoiceServer server;
  server.answer(testing::kVoicePath, test::Reply::json(voice_list(true)));
  test::ScopedEnv home("HOME", std::nullopt);
  test::ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
  EXPECT_FALSE(voice_catalog_path());
  {
    VoiceListRefresher refresher(f.catalogue);
    load_cached_voice_catalog(refresher);
  }
  EXPECT_TRUE(has_voice(f.catalogue, "el_extra"));
  EXPECT_FALSE(fs::exists(f.temp.path() / "cache"));
}

}  // namespace
}  // namespace kr::library
