#include "library/photos/photo_download.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/testing/user_folders.hpp"
#include "render/image.hpp"
#include "library/photos/unsplash_test_support.hpp"

namespace kr::library {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::RecordedRequest;
using test::Reply;
using testing::file_text;
using testing::image_url;
using testing::names_in;
using testing::ProgressLog;
using testing::UnsplashServer;

std::string pattern(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 97) & 0xff);
  return out;
}

// A PNG of `width` × `height` pixels of noise, which compresses to about
// four bytes a pixel: a real picture, as the full image's download wants.
std::string picture(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  std::uint32_t seed = 12345;
  for (std::uint8_t& byte : rgba) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(seed >> 24);
  }
  auto png = render::encode_png_rgba(rgba, width, height);
  EXPECT_TRUE(png);
  return png ? std::string(png->begin(), png->end()) : std::string();
}

Photo photo(std::string id) {
  Photo p;
  p.id = std::move(id);
  p.thumb = image_url("/thumb/" + p.id);
  p.full = image_url("/full/" + p.id + "?ixid=1");
  p.downloadLocation = "https://api.unsplash.com/photos/" + p.id + "/download";
  return p;
}

TEST(PhotoDownload, APickPingsTheBackendAndFetchesTheSizedImageWithRisingProgress) {
  UnsplashServer backend;
  test::TempFolder folder;
  const fs::path package = folder.path() / "Fox.kestrova";
  const fs::path assets = package / "assets";
  fs::create_directories(package);
  const std::string image = picture(300, 250);
  ASSERT_GT(image.size(), 280'000u);
  backend.answer_unsplash([](const RecordedRequest&) {
    return Reply::json(R"({"url":"https://images.unsplash.com/photo-fox?ixid=abc"})");
  });
  backend.serve_image("/photo-fox", Reply::bytes(image, "image/jpeg"));

  ProgressLog progress;
  auto fetched = fetch_unsplash_photo(photo("fox/1:a"), package, &progress.cell, progress.repaint());
  ASSERT_TRUE(fetched) << fetched.error();
  EXPECT_EQ(fetched->photo.id, "fox/1:a");
  EXPECT_EQ(fetched->image, assets / "unsplash-fox1a.jpg");
  EXPECT_EQ(file_text(fetched->image), image);
  EXPECT_EQ(names_in(assets), std::vector<std::string>{"unsplash-fox1a.jpg"});

  const auto pings = backend.server.requests_to(testing::kUnsplashPath);
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_EQ(pings[0].body, R"({"download":"https://api.unsplash.com/photos/fox/1:a/download"})");
  const auto images = backend.image_requests();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].path, "/photo-fox");
  EXPECT_EQ(images[0].query, "ixid=abc&w=3840&fm=jpg&q=85");

  ASSERT_GE(progress.seen.size(), 3u);
  EXPECT_TRUE(std::is_sorted(progress.seen.begin(), progress.seen.end()));
  EXPECT_GT(progress.seen.front(), 0.0f);
  EXPECT_FLOAT_EQ(progress.seen.back(), 1.0f);

  // A ping address without a query gets one; a second pick replaces the file.
  backend.answer_unsplash(Reply::json(R"({"url":"https://images.unsplash.com/photo-fox"})"));
  ASSERT_TRUE(fetch_unsplash_photo(photo("fox/1:a"), package, nullptr, {}));
  EXPECT_EQ(backend.image_requests().back().query, "w=3840&fm=jpg&q=85");
  EXPECT_EQ(names_in(assets), std::vector<std::string>{"unsplash-fox1a.jpg"});
}

TEST(PhotoDownload, APingWithoutAddressFetchesTheFullAddressAsItIs) {
  UnsplashServer backend;
  test::TempFolder folder;
  const std::string owl = picture(8, 8);
  backend.serve_image("/full/owl", Reply::bytes(owl));
  for (const std::string_view reply : {R"({"url":null})", R"({"url":5})", R"({})", R"(["x"])", R"("u")"}) {
    backend.answer_unsplash(Reply::json(std::string(reply)));
    auto fetched = fetch_unsplash_photo(photo("owl"), folder.path(), nullptr, {});
    ASSERT_TRUE(fetched) << reply << ": " << fetched.error();
    EXPECT_EQ(backend.image_requests().back().query, "ixid=1") << reply;
    EXPECT_EQ(file_text(folder.path() / "assets" / "unsplash-owl.jpg"), owl);
  }
}

TEST(PhotoDownload, FailedFetchesChangeNothingAndSayWhy) {
  UnsplashServer backend;
  test::TempFolder folder;
  const fs::path assets = folder.path() / "assets";

  backend.answer_unsplash(Reply::json(R"({"error":"Unsplash said no"})", 500));
  auto refused = fetch_unsplash_photo(photo("owl"), folder.path(), nullptr, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Unsplash said no");
  EXPECT_TRUE(backend.image_requests().empty());
  EXPECT_FALSE(fs::exists(assets)) << "nothing is made before the ping succeeds";

  backend.answer_unsplash(Reply::json(R"({"url":"https://images.unsplash.com/missing"})"));
  auto missing = fetch_unsplash_photo(photo("owl"), folder.path(), nullptr, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "download failed: the image host answered with status 404");
  EXPECT_TRUE(names_in(assets).empty());

  Reply cut = Reply::bytes(pattern(200'000));
  cut.cut_after = 70'000;
  backend.serve_image("/cut", cut);
  backend.answer_unsplash(Reply::json(R"({"url":"https://images.unsplash.com/cut"})"));
  auto broken = fetch_unsplash_photo(photo("owl"), folder.path(), nullptr, {});
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("download failed: Network Error")) << broken.error();
  EXPECT_TRUE(names_in(assets).empty()) << "the partial file is removed";

  // A file where the assets folder must go.
  fs::create_directories(folder.path() / "blocked");
  ASSERT_TRUE(core::atomic_write(folder.path() / "blocked" / "assets", "x"));
  const std::string owl = picture(8, 8);
  backend.serve_image("/ok", Reply::bytes(owl));
  backend.answer_unsplash(Reply::json(R"({"url":"https://images.unsplash.com/ok"})"));
  auto blocked = fetch_unsplash_photo(photo("owl"), folder.path() / "blocked", nullptr, {});
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("could not create the folder ")) << blocked.error();
  // A package that went while the image came is not made again.
  const fs::path package = folder.path() / "Owl.kestrova";
  fs::create_directories(package);
  backend.server.route("GET", "/slow", [=](const RecordedRequest&) {
    fs::remove_all(package);
    return Reply::bytes(owl);
  });
  backend.answer_unsplash(Reply::json(R"({"url":"https://images.unsplash.com/slow"})"));
  auto gone = fetch_unsplash_photo(photo("owl"), package, nullptr, {});
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "the project folder no longer exists");
  EXPECT_FALSE(fs::exists(package));
  // A folder where the image must go.
  backend.answer_unsplash(Reply::json(R"({"url":"https://images.unsplash.com/ok"})"));
  fs::create_directories(assets / "unsplash-owl.jpg");
  auto occupied = fetch_unsplash_photo(photo("owl"), folder.path(), nullptr, {});
  ASSERT_FALSE(occupied);
  EXPECT_TRUE(occupied.error().starts_with("Could not save the image ")) << occupied.error();
  EXPECT_EQ(names_in(assets), std::vector<std::string>{"unsplash-owl.jpg"});
}

// A body without a length ends where the server stops: a picture cut short
// that way, or no picture at all, is refused and nothing takes the photo's
// name, however cleanly the body ends. One that never ends stops at the
// limit.
TEST(PhotoDownload, ABodyThatIsNoWholePictureIsRefused) {
  UnsplashServer backend;
  test::TempFolder folder;
  const fs::path assets = folder.path() / "assets";
  const std::string image = picture(64, 64);
  auto unannounced = [](std::string body, std::optional<std::size_t> cut = std::nullopt) {
    Reply reply = Reply::bytes(std::move(body), "image/jpeg");
    reply.chunked = true;
    reply.cut_after = cut;
    return reply;
  };
  backend.serve_image("/half", unannounced(image, image.size() / 2));
  backend.serve_image("/nearly", unannounced(image, image.size() - 20));
  backend.serve_image("/page", unannounced("<!doctype html><p>Not found</p>"));
  backend.serve_image("/noise", unannounced(pattern(5000)));
  backend.serve_image("/endless", Reply::generated(std::uint64_t{1} << 40, "jpeg", true));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"half", std::string(kNotAWholeImage)},
      {"nearly", std::string(kNotAWholeImage)},
      {"page", std::string(kNotAWholeImage)},
      {"noise", std::string(kNotAWholeImage)},
      {"endless", "image too large"},
  };
  for (const auto& [name, expected] : cases) {
    backend.answer_unsplash(Reply::json(R"({"url":"https://images.unsplash.com/)" + name + R"("})"));
    auto fetched = fetch_unsplash_photo(photo("owl"), folder.path(), nullptr, {});
    ASSERT_FALSE(fetched) << name;
    EXPECT_EQ(fetched.error(), expected) << name;
    EXPECT_TRUE(names_in(assets).empty()) << name;
  }
}

TEST(PhotoDownload, OnlyAddressesOnTheImageHostAreFetched) {
  UnsplashServer backend;
  test::TempFolder folder;
  for (const std::string_view url :
       {"https://" "images.unsplash.com.kestrova.test/x.jpg", "http://images.unsplash.com/x.jpg",
        "https://images.unsplash.com", "https://images.unsplash.com@backend.kestrova.test/x",
        "https://backend.kestrova.test/x.jpg", "HTTPS://IMAGES.UNSPLASH.COM/x.jpg", "images.unsplash.com/x.jpg"}) {
    auto result = download_unsplash_image(url, folder.path() / "x.jpg", kThumbnailLimit, nullptr, {});
    ASSERT_FALSE(result) << url;
    EXPECT_EQ(result.error(), "not an Unsplash image") << url;
  }
  // Through a fetch: the ping succeeds, the foreign address is refused.
  backend.answer_unsplash(Reply::json(R"({"url":"https://backend.kestrova.test/image"})"));
  auto fetched = fetch_unsplash_photo(photo("owl"), folder.path(), nullptr, {});
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error(), "not an Unsplash image");
  EXPECT_EQ(backend.server.requests().size(), 1u) << "only the ping was sent";
  EXPECT_TRUE(names_in(folder.path() / "assets").empty());
}

TEST(PhotoDownload, TheByteLimitHoldsExactly) {
  UnsplashServer backend;
  test::TempFolder folder;
  const std::string largest(kFullImageLimit, 'j');
  backend.serve_image("/largest", Reply::bytes(largest));
  backend.serve_image("/too-large", Reply::bytes(largest + "!"));
  Reply unannounced = Reply::bytes(largest + "!");
  unannounced.chunked = true;
  backend.serve_image("/too-large-chunked", unannounced);

  const fs::path target = folder.path() / "photo.jpg";
  ASSERT_TRUE(download_unsplash_image(image_url("/largest"), target, kFullImageLimit, nullptr, {}));
  EXPECT_EQ(fs::file_size(target), kFullImageLimit);
  fs::remove(target);
  for (const std::string_view path : {"/too-large", "/too-large-chunked"}) {
    auto result = download_unsplash_image(image_url(path), target, kFullImageLimit, nullptr, {});
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error(), "image too large");
    EXPECT_TRUE(names_in(folder.path()).empty()) << path;
  }
}

TEST(PhotoDownload, ProgressNeedsAnAnnouncedSize) {
  UnsplashServer backend;
  test::TempFolder folder;
  Reply chunked = Reply::bytes(pattern(200'000));
  chunked.chunked = true;
  backend.serve_image("/chunked", chunked);
  Reply plus = Reply::bytes(pattern(123));
  plus.headers.push_back({"Content-Length", "+123"});
  backend.serve_image("/plus", plus);

  ProgressLog unknown;
  ASSERT_TRUE(download_unsplash_image(image_url("/chunked"), folder.path() / "a.jpg", kFullImageLimit, &unknown.cell,
                                      unknown.repaint()));
  EXPECT_TRUE(unknown.seen.empty()) << "no size, no progress";
  EXPECT_EQ(unknown.cell.load(), -1.0f);

  ProgressLog signed_length;
  auto plus_result = download_unsplash_image(image_url("/plus"), folder.path() / "b.jpg", kFullImageLimit,
                                             &signed_length.cell, signed_length.repaint());
  ASSERT_TRUE(plus_result) << plus_result.error();
  ASSERT_FALSE(signed_length.seen.empty());
  EXPECT_FLOAT_EQ(signed_length.seen.back(), 1.0f);
  EXPECT_EQ(file_text(folder.path() / "b.jpg"), pattern(123));
}

TEST(PhotoDownload, ThumbnailsLandInTheCacheOnceAndAreReportedWithoutRequests) {
  UnsplashServer backend;
  test::TempFolder root;
  const test::ScopedUserFolders folders(root.path());
  const auto cache = photo_thumbnail_folder();
  ASSERT_TRUE(cache);
  EXPECT_EQ(*cache, root.path() / "cache" / "kestrova" / "unsplash");

  backend.serve_image("/thumb/a", Reply::bytes("thumb a"));
  backend.serve_image("/thumb/b:c", Reply::bytes("thumb bc"));
  const std::vector<ThumbnailJob> jobs = {{"a", image_url("/thumb/a")},
                                          {"missing", image_url("/thumb/missing")},
                                          {"foreign", "https://backend.kestrova.test/thumb"},
                                          {"b/:c", image_url("/thumb/b:c")}};
  int repaints = 0;
  auto [sender, receiver] = core::make_channel<ThumbnailReady>();
  photo_thumbnail_worker(std::move(sender), *cache, jobs, [&] { ++repaints; });
  auto first = receiver.drain();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].id, "a");
  EXPECT_EQ(first[0].path, *cache / "a.jpg");
  EXPECT_EQ(first[1].id, "b/:c");
  EXPECT_EQ(first[1].path, *cache / "bc.jpg");
  EXPECT_EQ(file_text(first[1].path), "thumb bc");
  EXPECT_EQ(repaints, 2);
  EXPECT_EQ(names_in(*cache), (std::vector<std::string>{"a.jpg", "bc.jpg"}));

  backend.server.clear_requests();
  auto again = spawn_photo_thumbnails(*cache, {jobs[0], jobs[3]}, {});
  std::vector<ThumbnailReady> second;
  while (auto ready = again.recv()) second.push_back(std::move(*ready));
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].path, *cache / "a.jpg");
  EXPECT_EQ(second[1].path, *cache / "bc.jpg");
  EXPECT_TRUE(backend.server.requests().empty()) << "cached thumbnails need no request";
}

TEST(PhotoDownload, TwoThreadsOnOneThumbnailLeaveTheServedBytes) {
  UnsplashServer backend;
  test::TempFolder folder;
  const std::string image = pattern(500'000);
  Reply slow = Reply::bytes(image);
  slow.stall_after = 100'000;
  slow.stall = 200ms;
  backend.serve_image("/thumb/same", slow);
  const std::vector<ThumbnailJob> jobs = {{"same", image_url("/thumb/same")}};

  std::vector<std::thread> threads;
  std::vector<core::Receiver<ThumbnailReady>> receivers;
  for (int i = 0; i < 2; ++i) {
    auto [sender, receiver] = core::make_channel<ThumbnailReady>();
    receivers.push_back(std::move(receiver));
    threads.emplace_back([&, sender = std::move(sender)]() mutable {
      photo_thumbnail_worker(std::move(sender), folder.path(), jobs, {});
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(backend.image_requests().size(), 2u) << "both threads found no file and downloaded";
  for (auto& receiver : receivers) EXPECT_EQ(receiver.drain().size(), 1u);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"same.jpg"});
  EXPECT_EQ(file_text(folder.path() / "same.jpg"), image);
}

TEST(PhotoDownload, SafeFileIdsKeepLettersDigitsDashAndUnderscore) {
  EXPECT_EQ(safe_file_id("aB9-_z"), "aB9-_z");
  EXPECT_EQ(safe_file_id("../a/b:c d.e"), "abcde");
  EXPECT_EQ(safe_file_id("fox\xc3\xa9"), "fox");
  EXPECT_EQ(safe_file_id(""), "");
}

}  // namespace
}  // namespace kr::library
