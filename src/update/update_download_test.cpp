#include "update/update_download.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"
#include "update/update_test_support.hpp"
#include "platform/testing/user_folders.hpp"

namespace kr::update {
namespace {

using testing::kPackagePath;
using testing::kReleaseHosts;
using testing::StateRecorder;

constexpr std::uint64_t kMiB = 1024 * 1024;

class UpdateDownload : public ::testing::Test {
 protected:
  UpdateDownload() : folders_(temp_.path()) {}

  ReleaseAsset asset_for(const std::string& bytes, std::uint64_t size) const {
    return ReleaseAsset{server_.url_on("objects.githubusercontent.com", kPackagePath), core::sha256_hex(bytes),
                        size};
  }
  Result<void, std::string> download(const ReleaseAsset& asset) {
    return download_update(asset, destination_, "1.0.0", recorder_.request(), settings_, *updater_);
  }

  test::TempFolder temp_;
  test::ScopedUserFolders folders_;
  test::HttpsServer server_{kReleaseHosts};
  std::shared_ptr<Updater> updater_ = std::make_shared<Updater>();
  StateRecorder recorder_{*updater_};
  std::filesystem::path destination_ = temp_ / "kestrova_amd64.deb";
  UpdateSettings settings_{.download_low_speed_period = std::chrono::milliseconds(400)};
};

TEST_F(UpdateDownload, TotalIsTheSizeElseTheContentLengthElseZero) {
  const std::string body = testing::package_bytes(kMiB);
  struct Case {
    std::string what;
    std::uint64_t size;
    test::Reply reply;
    std::uint64_t total;
  };
  // Chunked, so that the header below is the answer's only Content-Length.
  test::Reply plus_length = test::Reply::bytes(body);
  plus_length.chunked = true;
  plus_length.headers.push_back({"Content-Length", "+1048576"});
  test::Reply chunked = test::Reply::bytes(body);
  chunked.chunked = true;
  const Case cases[] = {
      {"the manifest's size", kMiB, test::Reply::bytes(body), kMiB},
      {"a Content-Length with a plus sign", 0, plus_length, kMiB},
      {"no size at all", 0, chunked, 0},
  };
  for (const auto& c : cases) {
    StateRecorder recorder(*updater_);
    server_.route("GET", std::string(kPackagePath), c.reply);
    ASSERT_TRUE(download_update(asset_for(body, c.size), destination_, "1.0.0", recorder.request(), settings_,
                                *updater_))
        << c.what;
    // Exactly 1 MiB: one report, when the count reaches it.
    EXPECT_EQ(recorder.states(), (std::vector<UpdateState>{UpdateState::Downloading{"1.0.0", kMiB, c.total}})) << c.what;
    EXPECT_EQ(test::read_text(destination_), body) << c.what;
  }
}

TEST_F(UpdateDownload, RefusesMoreBytesThanTheLimit) {
  const std::string body = testing::package_bytes(3000);
  server_.route("GET", std::string(kPackagePath), test::Reply::bytes(body));
  EXPECT_EQ(download(asset_for(body, 1000)).error(), "the download is larger than the 1000 bytes the release announces");
  EXPECT_FALSE(std::filesystem::exists(destination_));

  test::Reply chunked = test::Reply::bytes(body);
  chunked.chunked = true;
  server_.route("GET", std::string(kPackagePath), chunked);
  EXPECT_EQ(download(asset_for(body, 2999)).error(), "the download is larger than the 2999 bytes the release announces");
  EXPECT_FALSE(std::filesystem::exists(destination_));

  // A body without end stops at the size.
  server_.route("GET", std::string(kPackagePath), test::Reply::generated(std::uint64_t{1} << 40, "deb", true));
  EXPECT_EQ(download(asset_for(body, kMiB)).error(), "the download is larger than the 1048576 bytes the release announces");
  EXPECT_FALSE(std::filesystem::exists(destination_));

  // Without a size, an announced length above 2 GiB is refused before any byte.
  test::Reply huge = test::Reply::bytes(body);
  huge.chunked = true;
  huge.headers.push_back({"Content-Length", std::to_string(kDefaultDownloadLimit + 1)});
  server_.route("GET", std::string(kPackagePath), huge);
  EXPECT_EQ(download(asset_for(body, 0)).error(), "the download is larger than 2 GiB");
}

TEST_F(UpdateDownload, FailuresGiveTheReason) {
  const std::string body = testing::package_bytes(4000);
  server_.route("GET", std::string(kPackagePath), test::Reply::status_only(404));
  EXPECT_EQ(download(asset_for(body, 0)).error(),
            "HTTP status 404 from https://objects.githubusercontent.com/kestrova/kestrova_amd64.deb");

  ReleaseAsset plain = asset_for(body, 0);
  plain.url = "http://objects.githubusercontent.com/kestrova/kestrova_amd64.deb";
  EXPECT_TRUE(download(plain).error().starts_with("Insecure request attempted with https_only set"));

  // A body that breaks off leaves what arrived, under the partial name only:
  // nothing incomplete ever stands under the package's name.
  test::Reply cut = test::Reply::bytes(body);
  cut.cut_after = 1500;
  server_.route("GET", std::string(kPackagePath), cut);
  EXPECT_TRUE(download(asset_for(body, 0)).error().starts_with("Network Error")) ;
  EXPECT_FALSE(std::filesystem::exists(destination_));
  EXPECT_EQ(test::read_text(partial_download_path(destination_)), body.substr(0, 1500));

  // A folder where the file must go.
  server_.route("GET", std::string(kPackagePath), test::Reply::bytes(body));
  std::filesystem::remove(destination_);
  std::filesystem::create_directories(destination_);
  const auto error = download(asset_for(body, 0)).error();
  EXPECT_EQ(error, destination_.string() + ": Is a directory");
  EXPECT_FALSE(std::filesystem::exists(partial_download_path(destination_)));
}

TEST_F(UpdateDownload, ADrippingServerEndsTheDownload) {
  // 40 bytes per second: ten seconds for the whole body.
  server_.route("GET", std::string(kPackagePath), test::Reply::drip(400, 2, std::chrono::milliseconds(50)));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(download(asset_for(testing::package_bytes(400), 400)).error(),
            "Network Error: less than 1024 bytes per second arrived for 400 milliseconds");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

TEST_F(UpdateDownload, TheStageEmptiesAPrivateWorkFolderAndStoresThePendingInstall) {
  const std::string body = testing::package_bytes(10000);
  server_.route("GET", std::string(kPackagePath), test::Reply::bytes(body));
  const auto folder = *update_work_folder();
  EXPECT_EQ(folder, temp_ / "cache/kestrova/update");
  test::write_text(folder / "old/leftover.deb", "old");
  test::write_text(folder / "kestrova_amd64.deb", "old package");
  ::chmod(folder.c_str(), 0777);
  updater_->store_pending_install(PendingInstall{InstallKind::DebPackage, "/earlier/kestrova_amd64.deb"});

  run_download_stage("1.0.0", "https://page", asset_for(body, body.size()), InstallKind::DebPackage,
                     recorder_.request(), settings_, *updater_);
  EXPECT_EQ(updater_->state(), UpdateState(UpdateState::Ready{"1.0.0"}));
  EXPECT_EQ(updater_->pending_install(),
            (PendingInstall{InstallKind::DebPackage, folder / "kestrova_amd64.deb", core::sha256_hex(body)}));
  EXPECT_FALSE(std::filesystem::exists(folder / "old"));
  EXPECT_EQ(test::read_text(folder / "kestrova_amd64.deb"), body);
  struct stat status {};
  ASSERT_EQ(::stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  EXPECT_EQ(recorder_.states(), (std::vector<UpdateState>{UpdateState::Downloading{"1.0.0", 0, body.size()}}));
}

TEST_F(UpdateDownload, AWorkFolderThatCannotBeMadeFailsTheInstall) {
  test::write_text(temp_ / "cache/kestrova", "a file where the cache folder must be");
  const std::string body = testing::package_bytes(100);
  run_download_stage("1.0.0", "https://page", asset_for(body, 0), InstallKind::DebPackage, recorder_.request(),
                     settings_, *updater_);
  const UpdateState state = updater_->state();
  const auto* failed = state.get_if<UpdateState::InstallFailed>();
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->version, "1.0.0");
  EXPECT_EQ(failed->page, "https://page");
  EXPECT_EQ(failed->error, (temp_ / "cache/kestrova").string() + ": Not a directory");
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_FALSE(updater_->pending_install());
}

}  // namespace
}  // namespace kr::update
