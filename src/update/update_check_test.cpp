#include "update/update_check.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/testing/file_text.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "update/update_download.hpp"
#include "update/update_test_support.hpp"
#include "platform/testing/fake_program.hpp"
#include "platform/testing/user_folders.hpp"

namespace kr::update {
namespace {

using namespace std::chrono_literals;
using testing::kManifestPath;
using testing::kPackagePath;
using testing::kReleaseHosts;
using testing::StateRecorder;

constexpr std::string_view kReleasePage = "https://github.com/kestrova/kestrova/releases/tag/v0.1.66";

class UpdateCheck : public ::testing::Test {
 protected:
  UpdateCheck() : folders_(temp_.path()) {}

  void serve_manifest(std::string body, int status = 200) {
    server_.route("GET", std::string(kManifestPath), test::Reply::json(std::move(body), status));
  }
  UpdateState check(std::optional<InstallKind> kind = std::nullopt) {
    run_update_check(recorder_.request(), UpdateSettings{}, kind, *updater_);
    return updater_->state();
  }

  test::TempFolder temp_;
  test::ScopedUserFolders folders_;
  test::ScopedEnv version_{"KR_FAKE_VERSION", std::nullopt};
  test::HttpsServer server_{kReleaseHosts};
  std::shared_ptr<Updater> updater_ = std::make_shared<Updater>();
  StateRecorder recorder_{*updater_};
};

TEST_F(UpdateCheck, ANewerTagWithoutAnInstallKindIsAvailable) {
  const std::string package = testing::package_bytes(1000);
  serve_manifest(testing::deb_manifest("v0.1.66", server_.url_on("objects.githubusercontent.com", kPackagePath),
                                       core::sha256_hex(package)));
  EXPECT_EQ(check(), UpdateState(UpdateState::Available{"0.1.66", std::string(kReleasePage)}));
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("User-Agent"), "Kestrova/0.1.65");
  EXPECT_EQ(recorder_.states().size(), 1u);  // one repaint, after the state is set
}

TEST_F(UpdateCheck, ComparesTheTagWithTheRunningVersion) {
  struct Case {
    std::optional<std::string> fake_version;
    std::string tag;
    UpdateState expected;
  };
  const std::string page = "https://github.com/kestrova/kestrova/releases/latest";
  const Case cases[] = {
      {std::nullopt, "0.1.65", UpdateState::UpToDate{}},
      {std::nullopt, "v0.1.64", UpdateState::UpToDate{}},
      {std::nullopt, "latest", UpdateState::UpToDate{}},
      {std::nullopt, "1.2.3.4", UpdateState::UpToDate{}},
      {std::nullopt, "1.2.3-beta.1", UpdateState::Available{"1.2.3-beta.1", page}},
      {"0.0.1", "v0.1.0", UpdateState::Available{"0.1.0", page}},
      {"", "v9.0.0", UpdateState::UpToDate{}},
      {"0.9.9", "v1.0", UpdateState::Available{"1.0", page}},
  };
  for (const auto& c : cases) {
    test::ScopedEnv fake("KR_FAKE_VERSION", c.fake_version);
    serve_manifest(R"({"tag_name":")" + c.tag + R"("})");
    EXPECT_EQ(check(), c.expected) << "tag " << c.tag << " running " << c.fake_version.value_or("(built-in)");
  }
}

TEST_F(UpdateCheck, ManifestFailuresAreCheckFailed) {
  struct Case {
    std::string what;
    test::Reply reply;
    std::string error;
  };
  const Case cases[] = {
      {"404", test::Reply::status_only(404),
       "HTTP status 404 from https://github.com/kestrova/kestrova/releases/latest/download/latest.json"},
      {"invalid JSON", test::Reply::json("{\"tag_name\": v1}"), "expected value at line 1 column 14"},
      {"not an object", test::Reply::json("[\"v1.0.0\"]"), "no tag_name in the release"},
      {"no tag_name", test::Reply::json(R"({"name":"v1.0.0"})"), "no tag_name in the release"},
  };
  for (const auto& c : cases) {
    server_.route("GET", std::string(kManifestPath), c.reply);
    EXPECT_EQ(check(), UpdateState(UpdateState::CheckFailed{c.error})) << c.what;
  }
  server_.route("GET", std::string(kManifestPath), test::Reply{.drop_connection = true});
  const UpdateState dropped = check();
  const auto* failed = dropped.get_if<UpdateState::CheckFailed>();
  ASSERT_NE(failed, nullptr);
  EXPECT_TRUE(failed->error.starts_with("Network Error")) << failed->error;
}

TEST_F(UpdateCheck, AnInstallKindDownloadsAndVerifiesThePackage) {
  const std::string package = testing::package_bytes(3 * 1024 * 1024 + 17);
  server_.route("GET", std::string(kPackagePath), test::Reply::bytes(package));
  serve_manifest(testing::deb_manifest("v0.1.66", server_.url_on("objects.githubusercontent.com", kPackagePath),
                                       core::sha256_hex(package), static_cast<long long>(package.size())));

  EXPECT_EQ(check(InstallKind::DebPackage), UpdateState(UpdateState::Ready{"0.1.66"}));
  const auto pending = updater_->pending_install();
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->package, *update_work_folder() / "kestrova_amd64.deb");
  EXPECT_EQ(test::read_text(pending->package), package);

  // Seen by the GUI at each repaint: the start, a report after each further
  // MiB (at most once per MiB, whatever sizes the reads come in), the end.
  const std::uint64_t total = package.size();
  const auto states = recorder_.states();
  ASSERT_GE(states.size(), 4u);
  EXPECT_EQ(states.front(), UpdateState(UpdateState::Downloading{"0.1.66", 0, total}));
  EXPECT_EQ(states.back(), UpdateState(UpdateState::Ready{"0.1.66"}));
  std::uint64_t last = 0;
  for (std::size_t i = 1; i + 1 < states.size(); ++i) {
    const auto* report = states[i].get_if<UpdateState::Downloading>();
    ASSERT_NE(report, nullptr) << i;
    EXPECT_EQ(report->total, total);
    EXPECT_GE(report->downloaded - last, 1024u * 1024u) << i;
    last = report->downloaded;
  }
  EXPECT_LE(states.size(), 5u);
  EXPECT_EQ(server_.requests_to(kPackagePath)[0].header("User-Agent"), "Kestrova/0.1.65");
}

TEST_F(UpdateCheck, ADigestMismatchDeletesTheFileAndFailsTheInstall) {
  const std::string package = testing::package_bytes(5000);
  server_.route("GET", std::string(kPackagePath), test::Reply::bytes(package));
  serve_manifest(testing::deb_manifest("v0.2.0", server_.url_on("objects.githubusercontent.com", kPackagePath),
                                       core::sha256_hex(package + "x")));
  EXPECT_EQ(check(InstallKind::DebPackage),
            UpdateState(UpdateState::InstallFailed{"0.2.0", "https://github.com/kestrova/kestrova/releases/tag/v0.2.0",
                                                   "the download does not match the release's SHA-256"}));
  EXPECT_FALSE(std::filesystem::exists(*update_work_folder() / "kestrova_amd64.deb"));
  EXPECT_FALSE(updater_->pending_install());
}

TEST_F(UpdateCheck, AKindWithoutItsAssetIsOnlyAvailable) {
  serve_manifest(R"({"tag_name":"v0.1.66","assets":[{"name":"kestrova_amd64.deb","digest":"sha1:00"}]})");
  EXPECT_EQ(check(InstallKind::DebPackage),
            UpdateState(UpdateState::Available{"0.1.66", "https://github.com/kestrova/kestrova/releases/latest"}));
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(UpdateCheck, SpawnChangesNothingWhileAnUpdateIsDownloadingOrReady) {
  serve_manifest(R"({"tag_name":"v9.0.0"})");
  for (const UpdateState& busy : {UpdateState(UpdateState::Downloading{"1.0", 5, 10}),
                                  UpdateState(UpdateState::Ready{"1.0"}), UpdateState(UpdateState::Checking{})}) {
    updater_->set_state(busy);
    spawn_update_check(recorder_.request(), {}, updater_);
    EXPECT_EQ(updater_->state(), busy);
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(recorder_.states().empty());
}

TEST_F(UpdateCheck, SpawnRunsTheCheckOnAThreadOfItsOwn) {
  serve_manifest(R"({"tag_name":"v0.1.66","html_url":"https://github.com/kestrova/kestrova/releases/tag/v0.1.66"})");
  for (const UpdateState& before : {UpdateState(), UpdateState(UpdateState::CheckFailed{"earlier"})}) {
    updater_->set_state(before);
    server_.clear_requests();
    spawn_update_check(recorder_.request(), {}, updater_);
    const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
    while (updater_->state().is<UpdateState::Checking>() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    // The test program is no installed package: the release is announced.
    EXPECT_EQ(updater_->state(), UpdateState(UpdateState::Available{"0.1.66", std::string(kReleasePage)}));
    EXPECT_EQ(server_.requests().size(), 1u);
  }
}

class InstallKindTest : public ::testing::Test {
 protected:
  InstallKindTest() {
    std::filesystem::create_directories(temp_ / "opt/kestrova");
    test::write_text(temp_ / "opt/kestrova/kestrova", "program");
    std::filesystem::create_symlink(temp_ / "opt/kestrova/kestrova", temp_ / "link");
    installation_.program = std::filesystem::canonical(temp_ / "opt/kestrova/kestrova");
    installation_.dpkg_query = temp_ / "bin/dpkg-query";
  }
  // A dpkg-query that checks it was asked about the program, then answers
  // `output` and exits with `code`.
  void fake_dpkg_query(const std::string& output, int code = 0) {
    test::write_fake_program(temp_ / "bin", "dpkg-query",
                             "[ \"$1\" = -S ] && [ \"$2\" = '" + installation_.program.string() +
                                 "' ] || exit 9\nprintf '%s' '" + output + "'\nexit " + std::to_string(code));
  }

  test::TempFolder temp_;
  DebInstallation installation_;
};

TEST_F(InstallKindTest, ADebianPackageOwnsTheCanonicalProgram) {
  const std::string program = installation_.program.string();
  struct Case {
    std::string output;
    int code;
    bool deb;
  };
  const Case cases[] = {
      {"kestrova: " + program + "\n", 0, true},
      {"kestrova:amd64: " + program + "\n", 0, true},
      {"diversion by x from: " + program + "\nother, kestrova: " + program + "\n", 0, true},
      {"kestrova-beta: " + program + "\n", 0, false},
      {"kestrova: " + program + "/other\n", 0, false},
      {"dpkg-query: no path found matching pattern " + program + "\n", 1, false},
  };
  for (const auto& c : cases) {
    fake_dpkg_query(c.output, c.code);
    EXPECT_EQ(find_install_kind(temp_ / "link", installation_).has_value(), c.deb) << c.output;
  }
  fake_dpkg_query("kestrova: " + program + "\n");
  test::write_text(temp_ / "copy", "program");
  EXPECT_FALSE(find_install_kind(temp_ / "copy", installation_));
  EXPECT_FALSE(find_install_kind(temp_ / "missing", installation_));
  std::filesystem::remove(installation_.dpkg_query);
  EXPECT_FALSE(find_install_kind(temp_ / "link", installation_));
}

}  // namespace
}  // namespace kr::update
