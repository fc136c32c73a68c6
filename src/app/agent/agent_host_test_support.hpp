#pragma once
// What the agent host's tests share: private per-user folders (HOME, the
// music library, own voices), an empty package folder, asset roots of the
// test's own, a catalogue and motion cache of the test's own, and one
// loopback server answering as the backend and as the Unsplash image and
// Jamendo audio hosts. Tracks, audio bytes and addresses come from the music
// tests' support.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/agent/editor_agent_host.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "fixtures/https_server.hpp"
#include "library/music/music_library.hpp"
#include "library/music/music_test_support.hpp"
#include "library/photos/photo_download.hpp"
#include "library/voices/voice_backend.hpp"
#include "net/backend.hpp"
#include "platform/testing/user_folders.hpp"
#include "project/config/config.hpp"
#include "project/document/project.hpp"
#include "speech/cloud_voices.hpp"

namespace kr::app::testing {

namespace fs = std::filesystem;
using library::testing::kBackendHost;
using library::testing::kJamendoAudioHost;

inline constexpr std::string_view kUnsplashFunction = "/functions/v1/unsplash";

// Writes `text` to `path`, making its folder.
inline void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class HostFixture {
 public:
  HostFixture() {
    fs::create_directories(package);
    // A root with two wallpapers, two built-in tracks and a look.
    write_file(assets_root / "backgrounds" / "sky" / "blue.jpg", "jpg");
    write_file(assets_root / "backgrounds" / "abstract" / "wave.png", "png");
    write_file(assets_root / "background-audio" / "calm" / "Calm-Morning-8fK2pQz.mp3", "mp3");
    write_file(assets_root / "background-audio" / "upbeat" / "drive.mp3", "mp3");
    write_file(assets_root / "luts" / "Film.cube", "LUT");
  }

  // The context of the test's package, roots and services.
  AgentHostContext context() const {
    AgentHostContext context;
    context.package_dir = package;
    context.video_path = package / "recording" / "screen.mp4";
    context.video_width = 1920;
    context.video_height = 1080;
    context.asset_roots.roots = {assets_root};
    context.narration.backend = &voice_backend;
    context.motion_cache = motion_cache.get();
    return context;
  }

  std::shared_ptr<EditorAgentHost> host(const project::Project& project) const {
    return build_agent_options(project, context());
  }
  std::shared_ptr<EditorAgentHost> host() const { return host(plain_project()); }

  static project::Project plain_project() {
    project::Project project;
    project.config = project::default_config();
    return project;
  }

  fs::path presets_folder() const { return temp.path() / "home" / "Documents" / "Kestrova Presets"; }
  fs::path assets() const { return package / "assets"; }

  // Saves the music library with these favourites (and recent tracks).
  static void save_library(std::vector<library::Track> favorites, std::vector<library::Track> recent = {}) {
    ASSERT_TRUE(library::save_music_library(library::Library{std::move(favorites), std::move(recent)}));
  }

  test::TempFolder temp;
  test::ScopedUserFolders folders{temp.path()};
  test::ScopedEnv no_archive{"KR_NO_RUZADEVORIDI", "1"};
  fs::path package = temp.path() / "Demo.kestrova";
  fs::path assets_root = temp.path() / "program-assets";
  speech::CloudVoiceCatalogue catalogue;
  library::VoiceBackend voice_backend{std::string(64, 'a'), &catalogue};
  std::unique_ptr<MotionCache> motion_cache = std::make_unique<MotionCache>();
};

// The fixture with the loopback server.
class ServedHostFixture : public HostFixture {
 public:
  void answer_unsplash(test::Handler handler) { server.route("POST", std::string(kUnsplashFunction), std::move(handler)); }
  void answer_jamendo(test::Reply reply) {
    server.route("POST", std::string(library::testing::kJamendoFunction), std::move(reply));
  }

  test::HttpsServer server{{std::string(kBackendHost), std::string(library::kUnsplashImageHost),
                            std::string(kJamendoAudioHost)}};
  net::ScopedBackendSettings backend{{"https://" + std::string(kBackendHost), "test-anon-key"}};
};

}  // namespace kr::app::testing
