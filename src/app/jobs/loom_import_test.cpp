#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "fixtures/https_server.hpp"
#include "recording/recording_test_support.hpp"
#include "session/package_preview.hpp"
#include "app/jobs/open_project.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using kr::test::HttpsServer;
using kr::test::Reply;

constexpr std::string_view kLink = "  https://www.loom.com/share/0123456789abcdef0123456789abcdef  ";
constexpr std::string_view kId = "0123456789abcdef0123456789abcdef";

std::string small_mp4(const fs::path& folder) {
  const fs::path video = folder / "source.mp4";
  recording::test::run_test_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=30", "-t", "1", "-c:v",
                                    "libx264", "-pix_fmt", "yuv420p", video.string()});
  return recording::test::read_whole_file(video);
}

// The service answering the video's facts and a direct MP4 address.
void serve(HttpsServer& server, bool downloadable, const std::string& mp4) {
  const std::string facts = std::string(R"({"data":{"getVideo":{"name":"Team: demo?","downloadable":)") +
                            (downloadable ? "true" : "false") + "}}}";
  server.route("POST", "/graphql", Reply::json(facts));
  server.route("POST", "/api/campaigns/sessions/" + std::string(kId) + "/transcoded-url",
               Reply::json(R"({"url":"https://cdn.loom.com/sessions/a/video.mp4"})"));
  server.route("GET", "/sessions/a/video.mp4", Reply::bytes(mp4, "video/mp4"));
}

TEST(LoomImport, RecognisesTrimmedLinks) {
  EXPECT_EQ(loom_link_text(fs::path(std::string(kLink))), "https://www.loom.com/share/" + std::string(kId));
  EXPECT_FALSE(loom_link_text("/home/user/video.mp4"));
}

TEST(LoomImport, DownloadsAndImportsADirectMp4) {
  kr::test::TempFolder temp("kr-loom-import");
  HttpsServer server({"www.loom.com", "cdn.loom.com"});
  serve(server, true, small_mp4(temp.path()));
  const JobFolders folders{temp.path() / "Recordings", temp.path() / "Projects"};
  JobProgress progress;
  auto package = prepare_package_path(fs::path(std::string(kLink)), progress, folders);
  ASSERT_TRUE(package) << package.error().chain();
  EXPECT_EQ(progress.progress.total(), 1000u);
  EXPECT_GE(progress.progress.done(), 900u);
  EXPECT_EQ(package->filename(), "Team demo.kestrova");
  EXPECT_TRUE(fs::exists(*package / "recording" / "metadata.json"));
  // Neither the download folder nor the imported recording folder is left.
  EXPECT_TRUE(fs::is_empty(folders.recordings));
  while (session::preview_in_progress(*package)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(LoomImport, DownloadsTurnedOffFailBeforeAnyFolderOrByte) {
  kr::test::TempFolder temp("kr-loom-off");
  HttpsServer server({"www.loom.com", "cdn.loom.com"});
  serve(server, false, "x");
  const JobFolders folders{temp.path() / "Recordings", temp.path() / "Projects"};
  JobProgress progress;
  auto package = import_loom_video(std::string(kLink), progress, folders);
  ASSERT_FALSE(package);
  EXPECT_NE(package.error().chain().find("turned downloads off"), std::string::npos);
  EXPECT_FALSE(fs::exists(folders.recordings));
  EXPECT_TRUE(server.requests_to("/sessions/a/video.mp4").empty());
}

}  // namespace
}  // namespace kr::app
