// The built program, started as a user starts it, takes its backend from the
// environment or from backend.json and calls it with the key: the studio
// voice status request that every start of the program sends. Without a
// usable backend it says why, and runs on until it is asked to end. No line
// it prints holds the key. Nothing leaves the machine: KR_TEST_CA_FILE keeps
// the program on the loopback address, where the test's HTTPS server answers
// with a certificate of the test's own CA.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/temp_folder.hpp"
#include "fixtures/https_server.hpp"
#include "net/backend_settings.hpp"
#include "platform/machine_id.hpp"
#include "platform/testing/services.hpp"
#include "program/program_run.hpp"

namespace kr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::kDeadline;

constexpr std::string_view kStatusPath = "/functions/v1/my-voice";
constexpr std::string_view kEnvironmentKey = "live.environment-key_0123";
constexpr std::string_view kFileKey = "live.file-key_4567";


TEST(BackendSettingsLive, TheProgramCallsTheBackendItIsPointedAtOrSaysWhyItCannot) {
  KR_TEST_SERVICES_OR_FAIL(services);
  if (!platform::device_id()) GTEST_SKIP() << "the status request needs this computer's machine id";
  const bool built_with_placeholders = !net::read_backend_settings({{}, {}, {}, net::built_backend_settings()});

  test::HttpsServer server({"backend.kestrova.test"});
  server.route("POST", std::string(kStatusPath), test::Reply::json(R"({"enabled":false})"));
  const std::string address = "https://127.0.0.1:" + std::to_string(server.port());

  struct Case {
    std::string_view name;
    std::optional<std::string> base_url;  // KR_BACKEND_BASE_URL
    std::optional<std::string> anon_key;  // KR_BACKEND_ANON_KEY
    std::optional<net::BackendSettings> file;
    unsigned file_mode = 0600;
    std::optional<std::string_view> key;  // the key the request carries; none: no request
    std::string sentence;                 // what the program says without a backend
  };
  const std::vector<Case> cases = {
      {"the environment", address, std::string(kEnvironmentKey), std::nullopt, 0600, kEnvironmentKey, ""},
      {"backend.json", std::nullopt, std::nullopt, net::BackendSettings{address, std::string(kFileKey)}, 0600, kFileKey,
       ""},
      {"an http address", "http://127.0.0.1:" + std::to_string(server.port()), std::string(kEnvironmentKey),
       std::nullopt, 0600, std::nullopt,
       "Kestrova does not use the backend address in KR_BACKEND_BASE_URL: it must be https:// followed by a host "
       "name, with no path."},
      {"a backend.json others can read", std::nullopt, std::nullopt,
       net::BackendSettings{address, std::string(kFileKey)}, 0644, std::nullopt,
       "other users can read it; make it readable by you alone (chmod 600)."},
      {"nothing configured", std::nullopt, std::nullopt, std::nullopt, 0600, std::nullopt,
       std::string(net::kBackendNotConfigured)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name == "nothing configured" && !built_with_placeholders) continue;  // this build names a backend
    server.clear_requests();
    kr::test::TempFolder root;
    const fs::path config = root.path() / "config" / "kestrova";
    fs::create_directories(config);
    // Update checks off: the program asks only its backend.
    ASSERT_TRUE(core::atomic_write(config / "prefs.json", R"({"recent": [], "check_updates": false})"));
    if (c.file) {
      ASSERT_TRUE(net::save_backend_file(*c.file, config / "backend.json"));
      ASSERT_EQ(::chmod((config / "backend.json").c_str(), c.file_mode), 0);
    }
    const fs::path ca_file = root.path() / "ca.pem";
    ASSERT_TRUE(core::atomic_write(ca_file, server.ca_pem()));

    test::ProgramRun run({{"DISPLAY", services.display},
                    {"HOME", (root.path() / "home").string()},
                    {"XDG_CONFIG_HOME", (root.path() / "config").string()},
                    {"XDG_DATA_HOME", (root.path() / "data").string()},
                    {"XDG_CACHE_HOME", (root.path() / "cache").string()},
                    {"KR_TEST_CA_FILE", ca_file.string()},
                    {"KR_BACKEND_BASE_URL", c.base_url},
                    {"KR_BACKEND_ANON_KEY", c.anon_key},
                    {"KR_NO_TRAY", "1"},
                    {"KR_LOG", "trace"},
                    {"NO_COLOR", "1"}});
    ASSERT_TRUE(run.started());
    if (c.key) {
      const auto request = server.wait_for_request(kStatusPath, kDeadline);
      ASSERT_TRUE(request) << "no status request came; the program printed:\n" << run.output().text();
      EXPECT_EQ(request->method, "POST");
      EXPECT_EQ(request->header("apikey"), std::string(*c.key));
      EXPECT_EQ(request->header("Authorization"), "Bearer " + std::string(*c.key));
      EXPECT_EQ(request->body.find(R"({"action":"status","device":")"), 0u) << request->body;
    } else {
      // The sentence at start, then the start-up's own status check saying it
      // too: the program went on after the refusal.
      EXPECT_TRUE(run.output().wait_for(c.sentence)) << run.output().text();
      EXPECT_TRUE(run.output().wait_for("studio voice status not loaded: ")) << run.output().text();
    }
    EXPECT_TRUE(run.stop()) << "the program ended by itself after SIGTERM";
    const std::string printed = run.output().text();
    EXPECT_EQ(printed.find(kEnvironmentKey), std::string::npos) << printed;
    EXPECT_EQ(printed.find(kFileKey), std::string::npos) << printed;
    if (!c.key) {
      EXPECT_TRUE(server.requests().empty()) << "nothing reached the backend";
    }
  }
}

}  // namespace
}  // namespace kr
