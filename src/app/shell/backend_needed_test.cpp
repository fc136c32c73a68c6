// The features that need the backend, started without one: each says why at
// once, in the state its panel shows, and starts nothing.

#include <gtest/gtest.h>

#include "net/backend_settings.hpp"
#include "library/music/music_search.hpp"
#include "library/photos/photo_search.hpp"
#include "library/voices/studio_voice.hpp"
#include "library/voices/voice_test_support.hpp"
#include "app/editor/music_panel_state.hpp"

namespace kr::app {
namespace {

TEST(BackendNeeded, SearchesAndStudioVoiceJobsSayWhyWithoutABackend) {
  library::testing::VoiceFolders folders;
  const std::string refused =
      "Kestrova does not use the backend address in KR_BACKEND_BASE_URL: it must be https:// followed by a host "
      "name, with no path.";
  struct Case {
    std::string_view name;
    bool placeholders;                    // the build's placeholder address
    std::optional<std::string> base_url;  // KR_BACKEND_BASE_URL
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"nothing configured", true, std::nullopt, std::string(net::kBackendNotConfigured)},
      {"a refused address", false, "http://backend.kestrova.test", refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kr::test::ScopedEnv base_url("KR_BACKEND_BASE_URL", c.base_url);
    std::optional<net::ScopedBackendSettings> unconfigured;
    if (c.placeholders) {
      unconfigured.emplace(net::BackendSettings{"https://SUPABASE_PROJECT_REF.supabase.co", "SUPABASE_ANON_KEY"});
    }

    library::PhotoSearch photos;
    photos.text = "red fox";
    library::spawn_photo_search(photos, {}, 1);
    EXPECT_FALSE(photos.searching());
    EXPECT_EQ(photos.error, c.sentence);

    MusicPanelState music;
    music.query = "piano";
    spawn_jamendo_search(music, {}, 1);
    EXPECT_FALSE(music.search_receiver);
    EXPECT_EQ(music.list_error, c.sentence);

    library::StudioVoiceJob job;
    EXPECT_FALSE(library::start_studio_voice_make(job, "my_voice:a", folders.backend));
    EXPECT_FALSE(library::studio_voice_job_running(job));
    EXPECT_EQ(job.last_error, c.sentence);
    job.last_error.reset();
    EXPECT_FALSE(library::start_studio_voice_remove(job, folders.backend));
    EXPECT_EQ(job.last_error, c.sentence);
  }
}

}  // namespace
}  // namespace kr::app
