// Every agent host operation that waits on a service ends within a moment
// once its request is abandoned (the editor closes during a run), however
// long the service keeps silent.

#include "app/agent/editor_agent_host.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/agent/agent_host_test_support.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/watched.hpp"
#include "library/music/music_test_support.hpp"
#include "library/narration/narration_test_support.hpp"
#include "library/voices/voice_test_support.hpp"
#include "speech/model_files.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using library::testing::kJamendoAudioHost;
using library::testing::kModelHost;
using library::testing::url_on;

// A reply that never comes while the test runs (the server's end cuts it).
test::Reply silent() {
  test::Reply reply = test::Reply::bytes("late");
  reply.delay = std::chrono::minutes(10);
  return reply;
}

std::string photo_search_reply() {
  return R"({"results":[{"id":"p1","thumb":"https://images.unsplash.com/t1","full":"https://images.unsplash.com/f1",)"
         R"("author":"Ann","downloadLocation":"https://api.unsplash.com/dl/p1"}],"totalPages":1})";
}

std::string music_search_reply() {
  return R"({"results":[{"id":"t1","name":"Calm","artist":"Artist","duration":90,)"
         R"("download":"https://prod-1.storage.jamendo.com/download/t1","licenseUrl":")" +
         std::string(library::testing::kLicenceBy) + R"(","shareUrl":"https://www.jamendo.com/track/t1"}]})";
}

// The host of the test's package, with a loopback server answering as the
// backend, the Unsplash image host, the Jamendo audio host and the model
// server, every route silent unless a case answers it.
class SilentServices : public testing::HostFixture {
 public:
  SilentServices() { fs::create_directories(models); }

  std::shared_ptr<EditorAgentHost> abandonable_host() {
    AgentHostContext context = this->context();
    context.abandon = abandon;
    return build_agent_options(plain_project(), std::move(context));
  }

  void route(const std::string& method, const std::string& path, test::Reply reply) {
    server.route(method, path, std::move(reply));
  }

  test::HttpsServer server{{std::string(library::testing::kBackendHost), std::string(library::kUnsplashImageHost),
                            std::string(kJamendoAudioHost), std::string(kModelHost)}};
  net::ScopedBackendSettings backend{{"https://" + std::string(library::testing::kBackendHost), "test-anon-key"}};
  fs::path models = temp.path() / "models";
  test::ScopedEnv models_env{"KR_WHISPER_MODELS", models.string()};
  std::shared_ptr<std::atomic<bool>> abandon = std::make_shared<std::atomic<bool>>(false);
};

std::string first_kokoro_path() {
  const std::string url = speech::kokoro_file_urls(speech::kokoro_model_files().front()).front();
  return url.substr(url.find('/', 8));
}

TEST(HostAbandon, EveryOperationWaitingOnASilentServiceEndsWithinASecond) {
  using Operation = std::function<std::string(EditorAgentHost&)>;
  const auto error_of = [](const auto& result) { return result ? std::string("(succeeded)") : result.error(); };
  const struct {
    const char* name;
    // Answers what comes before the silent request.
    std::function<void(SilentServices&)> answer;
    // Prepares the host (earlier steps that must succeed).
    std::function<void(EditorAgentHost&)> prepare;
    Operation operation;
    // The path of the request left without an answer.
    std::string silent_path;
  } cases[] = {
      {"a photo search", {}, {},
       [&](EditorAgentHost& host) { return error_of(host.host_search_photos("sea")); }, "/functions/v1/unsplash"},
      {"a photo's download",
       [](SilentServices& f) {
         f.server.route("POST", std::string(testing::kUnsplashFunction), [](const test::RecordedRequest& request) {
           if (request.body.find("download") != std::string::npos) {
             return test::Reply::json(R"({"url":"https://images.unsplash.com/photo-p1"})");
           }
           return test::Reply::json(photo_search_reply());
         });
         f.route("GET", "/photo-p1", silent());
       },
       [](EditorAgentHost& host) { ASSERT_TRUE(host.host_search_photos("sea")); },
       [&](EditorAgentHost& host) { return error_of(host.host_use_photo("p1")); }, "/photo-p1"},
      {"a music search", {}, {},
       [&](EditorAgentHost& host) { return error_of(host.host_search_music("calm", true)); },
       std::string(library::testing::kJamendoFunction)},
      {"a track's download",
       [](SilentServices& f) {
         f.route("POST", std::string(library::testing::kJamendoFunction), test::Reply::json(music_search_reply()));
         f.route("GET", "/download/t1", silent());
       },
       [](EditorAgentHost& host) { ASSERT_TRUE(host.host_search_music("calm", true)); },
       [&](EditorAgentHost& host) { return error_of(host.host_use_music("t1")); }, "/download/t1"},
      {"an audio link", {}, {},
       [&](EditorAgentHost& host) { return error_of(host.host_import_audio(url_on(kJamendoAudioHost, "/song.mp3"))); },
       "/song.mp3"},
      {"a cloud voice's reading", {}, {},
       [&](EditorAgentHost& host) { return error_of(host.host_synthesize_narration("Hello", "el_eric", 1, {})); },
       library::testing::kVoicePath},
      {"the on-device voice's model download", {}, {},
       [&](EditorAgentHost& host) { return error_of(host.host_synthesize_narration("Hello", "af_heart", 1, {})); },
       first_kokoro_path()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SilentServices f;
    f.route("POST", std::string(testing::kUnsplashFunction), silent());
    f.route("POST", std::string(library::testing::kJamendoFunction), silent());
    f.route("POST", library::testing::kVoicePath, silent());
    f.route("GET", c.silent_path, silent());
    if (c.answer) c.answer(f);
    const auto host = f.abandonable_host();
    if (c.prepare) c.prepare(*host);
    if (::testing::Test::HasFatalFailure()) return;

    std::future<std::string> done = std::async(std::launch::async, [&] { return c.operation(*host); });
    ASSERT_TRUE(f.server.wait_for_request(c.silent_path, test::kEventWaitLimit)) << "the request never came";
    const auto abandoned = std::chrono::steady_clock::now();
    f.abandon->store(true);
    const bool ended = done.wait_for(test::kEventWaitLimit) == std::future_status::ready;
    const auto took = std::chrono::steady_clock::now() - abandoned;
    ASSERT_TRUE(ended) << "the operation did not end";
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_NE(done.get(), "(succeeded)");
  }
}

}  // namespace
}  // namespace kr::app
