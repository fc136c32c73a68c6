// The upload half of a share against the loopback share server: the create
// body, the replies and their failures, the streamed video upload with its
// progress and cancel, the poster JPEG, and what the log may hold.

#include "export/share_upload.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "core/json/json_writer.hpp"
#include "core/testing/temp_folder.hpp"
#include "export/share_test_support.hpp"
#include "render/image.hpp"
#include "session/session_test_support.hpp"

namespace kr::export_ {
namespace {

namespace fs = std::filesystem;
using core::Json;
using kr::test::Reply;
using namespace testing;

// A package folder holding only a preview image of `width` x `height` (no
// project: the create body then has no "project").
fs::path package_with_preview(const fs::path& folder, std::uint32_t width = 64, std::uint32_t height = 36) {
  std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
      p[0] = std::uint8_t(x * 255 / std::max(width - 1, 1u));
      p[1] = std::uint8_t(y * 255 / std::max(height - 1, 1u));
      p[2] = 160;
      p[3] = 255;
    }
  fs::create_directories(folder / "QuickLook");
  auto png = render::encode_png_rgba(rgba, width, height);
  EXPECT_TRUE(png);
  EXPECT_TRUE(core::atomic_write(folder / "QuickLook" / "Preview.png",
                                 std::string_view(reinterpret_cast<const char*>(png->data()), png->size())));
  return folder;
}

fs::path file_of_size(const fs::path& path, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = char('a' + i % 26);
  EXPECT_TRUE(core::atomic_write(path, bytes));
  return path;
}

const ShareVideoInfo kInfo{1280, 720, 4500};
const VideoDetails kDetails{"  Theme tour ", "  How to change the theme.\n", {"theme", "settings"}, false};

struct Uploaded {
  Result<ShareLinks, std::string> result;
  std::vector<std::pair<std::uint32_t, float>> progress;
};

Uploaded upload(const fs::path& package, const fs::path& video, const core::CancelFlag& cancel = {},
                const std::function<void(float)>& on_progress = {}) {
  Uploaded uploaded{fail(std::string("not run")), {}};
  uploaded.result = share_upload(package, video, kDetails, kInfo, cancel, [&](std::uint32_t stage, float fraction) {
    uploaded.progress.emplace_back(stage, fraction);
    if (on_progress) on_progress(fraction);
  });
  return uploaded;
}

TEST(ShareUpload, CreateRequestBodies) {
  struct Case {
    const char* name;
    std::string project;
    VideoDetails details;
    std::optional<std::uint64_t> poster;
    const char* expected;
  };
  const Case cases[] = {
      {"everything", "Proj42", kDetails, 2048,
       R"({"action":"create","project":"Proj42","title":"  Theme tour ","description":"How to change the theme.",)"
       R"("tags":["theme","settings"],"bytes":1000,"width":1280,"height":720,"duration_ms":4500,"poster":2048})"},
      {"spaces, no tags, no poster, no project", "", {"", " \t\u3000 ", {}, false}, std::nullopt,
       R"({"action":"create","title":"","bytes":1000,"width":1280,"height":720,"duration_ms":4500})"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(core::write_json_compact(share_create_request(c.project, c.details, 1000, kInfo, c.poster)), c.expected)
        << c.name;
}

TEST(ShareUpload, ConversationHeadersBodiesAndLinks) {
  kr::test::TempFolder folder("kr-share");
  ShareServer share;
  const fs::path package = package_with_preview(folder / "Demo.kestrova");
  const fs::path video = file_of_size(folder / "video.mp4", 1000);

  const Uploaded uploaded = upload(package, video);
  ASSERT_TRUE(uploaded.result) << uploaded.result.error();
  EXPECT_EQ(*uploaded.result, (ShareLinks{kPageLink, kVideoFile, kPosterFile}));
  EXPECT_EQ(share.conversation(), (std::vector<std::string>{"create", "PUT /p/Ab3dE6gH9jK1.jpg",
                                                            "PUT /v/Ab3dE6gH9jK1.mp4", "complete", "get"}));

  const auto requests = share.server.requests();
  ASSERT_EQ(requests.size(), 5u);
  const auto poster = requests[1];
  const auto& put = requests[2];
  EXPECT_EQ(poster.header("Content-Type"), "image/jpeg");
  EXPECT_EQ(poster.query, "sig=poster-signature-88");
  ASSERT_GT(poster.body.size(), 4u);
  EXPECT_EQ(poster.body.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(put.header("Content-Type"), "video/mp4");
  EXPECT_EQ(put.header("Content-Length"), "1000");
  EXPECT_EQ(put.body, core::read_file(video).value());
  // The uploads carry no credentials; the backend calls carry the key.
  for (const auto* upload : {&poster, &put}) {
    EXPECT_FALSE(upload->header("Authorization"));
    EXPECT_FALSE(upload->header("apikey"));
  }
  EXPECT_EQ(requests[0].header("apikey"), kBackendKey);

  EXPECT_EQ(share.call_body("create"),
            R"({"action":"create","title":"  Theme tour ","description":"How to change the theme.",)"
            R"("tags":["theme","settings"],"bytes":1000,"width":1280,"height":720,"duration_ms":4500,"poster":)" +
                std::to_string(poster.body.size()) + "}");
  EXPECT_EQ(share.call_body("complete"), R"({"action":"complete","id":"Ab3dE6gH9jK1"})");
  EXPECT_EQ(share.call_body("get"), R"({"action":"get","id":"Ab3dE6gH9jK1"})");

  // Progress only from the upload, ending at the whole file.
  ASSERT_FALSE(uploaded.progress.empty());
  for (const auto& [stage, fraction] : uploaded.progress) EXPECT_EQ(stage, kShareStageUploading);
  EXPECT_EQ(uploaded.progress.back().second, 1.0f);
}

TEST(ShareUpload, RepliesAndFailures) {
  const std::string create_upload = std::string(R"("upload":{"video":")") + kVideoUpload + R"("})";
  struct Case {
    const char* name;
    std::map<std::string, Reply> replies;  // share actions; "PUT video" and "PUT poster" the uploads
    Result<ShareLinks, std::string> expected;
    std::vector<std::string> conversation;
  };
  const std::vector<std::string> full = {"create", "PUT /p/Ab3dE6gH9jK1.jpg", "PUT /v/Ab3dE6gH9jK1.mp4", "complete",
                                         "get"};
  const std::vector<std::string> no_complete = {"create", "PUT /p/Ab3dE6gH9jK1.jpg", "PUT /v/Ab3dE6gH9jK1.mp4"};
  const ShareLinks page_only{kPageLink, std::nullopt, std::nullopt};
  const std::vector<Case> cases = {
      {"a number as id", {{"create", Reply::json(R"({"id":42,)" + create_upload + "}")}},
       fail(std::string("The share server sent no link id.")), {"create"}},
      {"no upload", {{"create", Reply::json(R"({"id":"Ab3dE6gH9jK1"})")}},
       fail(std::string("The share server sent no upload address.")), {"create"}},
      {"an http upload address",
       {{"create", Reply::json(R"({"id":"Ab3dE6gH9jK1","upload":{"video":"http://uploads.kestrova.test/v"}})")}},
       fail(std::string("The share server sent no upload address.")), {"create"}},
      {"create refused", {{"create", Reply::json(R"({"error":"Too many shares today."})", 429)}},
       fail(std::string("Too many shares today.")), {"create"}},
      {"complete answers 404 not found", {{"complete", Reply::json(R"({"error":"not found"})", 404)}},
       fail(std::string("That link no longer exists.")), {full.begin(), full.end() - 1}},
      {"complete answers 404 otherwise", {{"complete", Reply::json(R"({"error":"gone away"})", 404)}},
       fail(std::string("gone away")), {full.begin(), full.end() - 1}},
      {"complete answers 500", {{"complete", Reply::json(R"({"error":"The share could not be saved."})", 500)}},
       fail(std::string("The share could not be saved.")), {full.begin(), full.end() - 1}},
      {"complete answers no JSON", {{"complete", Reply::text("<html>Bad gateway</html>", "text/html")}},
       fail(std::string("The Kestrova backend sent a reply that could not be read. Try again in a moment.")),
       {full.begin(), full.end() - 1}},
      {"an http page link", {{"complete", Reply::json(R"({"url":"http://share.kestrova.app/s/x"})")}},
       fail(std::string("The share server sent no link.")), {full.begin(), full.end() - 1}},
      {"get with plain http and 7 bytes",
       {{"get", Reply::json(R"({"video":"http://files.kestrova.test/a.mp4","poster":"https:/"})")}}, page_only, full},
      {"get fails", {{"get", Reply::json(R"({"error":"boom"})", 500)}}, page_only, full},
      {"video upload refused", {{"PUT video", Reply::status_only(403)}},
       fail(std::string("The upload was refused (403). Try sharing again.")), no_complete},
      {"video upload gets no answer", {{"PUT video", [] {
                                          Reply reply;
                                          reply.drop_connection = true;
                                          return reply;
                                        }()}},
       fail(std::string("The upload stopped (Network Error). Check your connection and try again.")), no_complete},
      {"poster upload fails", {{"PUT poster", Reply::status_only(500)}},
       ShareLinks{kPageLink, kVideoFile, kPosterFile}, full},
      {"an http poster address",
       {{"create", Reply::json(R"({"id":"Ab3dE6gH9jK1","upload":{"video":")" + std::string(kVideoUpload) +
                               R"(","poster":"http://uploads.kestrova.test/p/Ab3dE6gH9jK1.jpg"}})")}},
       ShareLinks{kPageLink, kVideoFile, kPosterFile}, {"create", "PUT /v/Ab3dE6gH9jK1.mp4", "complete", "get"}},
  };
  kr::test::TempFolder folder("kr-share");
  const fs::path package = package_with_preview(folder / "Demo.kestrova");
  const fs::path video = file_of_size(folder / "video.mp4", 1000);
  for (const Case& c : cases) {
    ShareServer share;
    for (const auto& [key, reply] : c.replies) {
      if (key == "PUT video") share.server.route("PUT", "/v/Ab3dE6gH9jK1.mp4", reply);
      else if (key == "PUT poster") share.server.route("PUT", "/p/Ab3dE6gH9jK1.jpg", reply);
      else share.reply(key, reply);
    }
    const Uploaded uploaded = upload(package, video);
    EXPECT_EQ(uploaded.result, c.expected) << c.name << ": " << (uploaded.result ? "" : uploaded.result.error());
    EXPECT_EQ(share.conversation(), c.conversation) << c.name;
  }
}

TEST(ShareUpload, MissingVideoAndPoster) {
  kr::test::TempFolder folder("kr-share");
  ShareServer share;
  // A folder where the video must be; a package that is no package, so no
  // preview can be rendered: the share goes on without a poster.
  // Its preview is a link to a picture outside the package, which is never
  // followed.
  fs::create_directories(folder / "video.mp4");
  package_with_preview(folder / "Outside");
  fs::create_directories(folder / "Empty.kestrova" / "QuickLook");
  fs::create_symlink(folder / "Outside" / "QuickLook" / "Preview.png",
                     folder / "Empty.kestrova" / "QuickLook" / "Preview.png");
  const Uploaded missing = upload(folder / "Empty.kestrova", folder / "video.mp4");
  ASSERT_FALSE(missing.result);
  EXPECT_TRUE(missing.result.error().starts_with("The rendered video is missing: ")) << missing.result.error();
  EXPECT_TRUE(share.server.requests().empty());

  const Uploaded no_poster = upload(folder / "Empty.kestrova", file_of_size(folder / "real.mp4", 10));
  ASSERT_TRUE(no_poster.result) << no_poster.result.error();
  EXPECT_EQ(share.conversation(), (std::vector<std::string>{"create", "PUT /v/Ab3dE6gH9jK1.mp4", "complete", "get"}));
  EXPECT_EQ(share.call_body("create").find("\"poster\""), std::string::npos);
}

TEST(ShareUpload, ReaderProgressAndCancel) {
  kr::test::TempFolder folder("kr-share");
  struct Case {
    std::size_t size;
    std::size_t piece;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {0, 100, {}},
      {1000, 100, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f}},
      // 1000 bytes 3 at a time: one report per whole percent (the last
      // piece ends at 100 %).
      {1000, 3, {}},
  };
  for (const Case& c : cases) {
    const fs::path path = file_of_size(folder / ("file-" + std::to_string(c.size)), c.size);
    auto file = core::FileDescriptor::open(path, O_RDONLY);
    ASSERT_TRUE(file);
    std::vector<float> reported;
    auto reader = share_upload_reader(*file, c.size, {}, [&](std::uint32_t stage, float fraction) {
      EXPECT_EQ(stage, kShareStageUploading);
      reported.push_back(fraction);
    });
    std::vector<std::byte> buffer(c.piece);
    std::size_t total = 0;
    while (true) {
      auto n = reader(buffer);
      ASSERT_TRUE(n) << n.error();
      if (*n == 0) break;
      total += *n;
    }
    EXPECT_EQ(total, c.size);
    if (c.piece == 3) {
      ASSERT_EQ(reported.size(), 100u);
      EXPECT_EQ(reported.back(), 1.0f);
    } else {
      EXPECT_EQ(reported, c.expected) << c.size;
    }
  }

  const fs::path path = file_of_size(folder / "cancel", 100);
  auto file = core::FileDescriptor::open(path, O_RDONLY);
  ASSERT_TRUE(file);
  core::CancelFlag cancel;
  auto reader = share_upload_reader(*file, 100, cancel, {});
  std::vector<std::byte> buffer(10);
  EXPECT_EQ(reader(buffer), 10u);
  cancel.cancel();
  EXPECT_EQ(reader(buffer), fail(std::string("cancelled")));
}

TEST(ShareUpload, CancelDuringTheVideoUploadSendsNoComplete) {
  kr::test::TempFolder folder("kr-share");
  ShareServer share;
  const fs::path package = package_with_preview(folder / "Demo.kestrova");
  const fs::path video = file_of_size(folder / "video.mp4", 8 << 20);
  core::CancelFlag cancel;
  const Uploaded uploaded = upload(package, video, cancel, [&](float) { cancel.cancel(); });
  EXPECT_EQ(uploaded.result, fail(std::string("cancelled")));
  EXPECT_EQ(uploaded.progress.size(), 1u);
  for (const std::string& step : share.conversation()) EXPECT_NE(step, "complete");
}

TEST(ShareUpload, TheLogOfAWholeShareHoldsNoSecret) {
  kr::test::TempFolder folder("kr-share");
  ShareServer share;
  session::testing::CapturedLog share_log("kr_export::share");
  session::testing::CapturedLog net_log("kr_net");
  session::testing::CapturedLog backend_log("kr_net::backend");
  // One upload fails on the way, so the failure paths log too.
  share.server.route("PUT", "/p/Ab3dE6gH9jK1.jpg", Reply::status_only(500));
  const Uploaded uploaded = upload(package_with_preview(folder / "Demo.kestrova"), file_of_size(folder / "v.mp4", 99));
  ASSERT_TRUE(uploaded.result) << uploaded.result.error();

  std::vector<std::string> lines;
  for (const auto* log : {&share_log, &net_log, &backend_log})
    for (std::string& line : log->lines()) lines.push_back(std::move(line));
  EXPECT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    for (const char* secret : {kBackendKey, "video-signature-77", "poster-signature-88", kVideoUpload, kPosterUpload})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
}

// The segments of a JPEG up to the start of the scan: marker and contents.
std::vector<std::pair<std::uint8_t, std::string>> jpeg_segments(const std::string& jpeg) {
  std::vector<std::pair<std::uint8_t, std::string>> segments;
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && std::uint8_t(jpeg[at]) == 0xFF) {
    const auto marker = std::uint8_t(jpeg[at + 1]);
    const std::size_t length = std::size_t(std::uint8_t(jpeg[at + 2])) << 8 | std::uint8_t(jpeg[at + 3]);
    segments.emplace_back(marker, jpeg.substr(at + 4, length - 2));
    if (marker == 0xDA) break;
    at += 2 + length;
  }
  return segments;
}

TEST(SharePoster, BaselineFullChromaQuality85WithoutMetadata) {
  kr::test::TempFolder folder("kr-share");
  const fs::path package = package_with_preview(folder / "Demo.kestrova", 96, 54);
  const auto jpeg = share_poster_jpeg(package / "QuickLook" / "Preview.png");
  ASSERT_TRUE(jpeg);
  ASSERT_TRUE(core::atomic_write(folder / "poster.jpg", *jpeg));

  bool baseline = false;
  std::vector<std::string> tables;
  for (const auto& [marker, body] : jpeg_segments(*jpeg)) {
    EXPECT_NE(marker, 0xE1) << "Exif";
    EXPECT_NE(marker, 0xE2) << "ICC";
    EXPECT_NE(marker, 0xC2) << "progressive";
    if (marker == 0xC0) {
      baseline = true;
      ASSERT_EQ(body.size(), 6u + 3 * 3);
      EXPECT_EQ((std::uint8_t(body[1]) << 8 | std::uint8_t(body[2])), 54);
      EXPECT_EQ((std::uint8_t(body[3]) << 8 | std::uint8_t(body[4])), 96);
      EXPECT_EQ(body[5], 3);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(std::uint8_t(body[6 + 3 * c + 1]), 0x11) << "component " << c;
    }
    if (marker == 0xDB)
      for (std::size_t at = 0; at + 65 <= body.size(); at += 65) tables.push_back(body.substr(at + 1, 64));
  }
  EXPECT_TRUE(baseline);
  // The standard tables scaled by 30 %: luminance 16 .. 121 gives 5 .. 36,
  // chrominance 17 .. 99 gives 5 .. 30.
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(std::uint8_t(tables[0][0]), 5);
  EXPECT_EQ(std::uint8_t(*std::max_element(tables[0].begin(), tables[0].end(),
                                           [](char a, char b) { return std::uint8_t(a) < std::uint8_t(b); })),
            36);
  EXPECT_EQ(std::uint8_t(tables[1][0]), 5);
  EXPECT_EQ(std::uint8_t(tables[1].back()), 30);

  auto decoded = render::decode_image_rgba(std::span(reinterpret_cast<const std::uint8_t*>(jpeg->data()), jpeg->size()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 96u);
  EXPECT_EQ(decoded->height, 54u);

  // Too wide for a JPEG; not a picture; no file.
  const fs::path wide = package_with_preview(folder / "Wide.kestrova", 65536, 1);
  EXPECT_FALSE(share_poster_jpeg(wide / "QuickLook" / "Preview.png"));
  EXPECT_FALSE(share_poster_jpeg(file_of_size(folder / "not.png", 100)));
  EXPECT_FALSE(share_poster_jpeg(folder / "none.png"));
}

}  // namespace
}  // namespace kr::export_
