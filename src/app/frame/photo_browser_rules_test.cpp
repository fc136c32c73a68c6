#include "app/sidebar/photo_browser_rules.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/gui_wakes.hpp"
#include "core/testing/temp_folder.hpp"
#include "library/photos/unsplash_test_support.hpp"
#include "render/image.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "app/frame/editor_frame.hpp"
#include "app/testing/background_work_wait.hpp"

namespace kr::app {
namespace {

// A real picture (4 × 4 pixels, PNG): the full image's download keeps only
// what decodes.
std::string photo_bytes() {
  const std::vector<std::uint8_t> rgba(4 * 4 * 4, 0x80);
  auto png = render::encode_png_rgba(rgba, 4, 4);
  return png ? std::string(png->begin(), png->end()) : std::string();
}

namespace fs = std::filesystem;
using library::testing::image_url;
using library::testing::UnsplashServer;
using library::testing::wait_for;
using test::RecordedRequest;
using test::Reply;

// The backend: a search for "" answers two photos per page of two pages,
// "nothing" none, "broken" a failure; a download ping points at the photo's
// image. Thumbnails and photos are served for every id.
struct Backend {
  UnsplashServer server;
  test::TempFolder cache{"thumbs"};

  Backend() {
    server.answer_unsplash([](const RecordedRequest& request) {
      const core::Json body = library::testing::body_of(request);
      if (body.contains("download")) return Reply::json(R"({"url":")" + image_url("/photo") + R"("})");
      const std::string query = body.value("query", std::string());
      if (query == "broken") return Reply{500, "no"};
      if (query == "nothing") return Reply::json(R"({"results":[],"totalPages":0})");
      const std::string page = std::to_string(body.value("page", 0u));
      std::string results;
      for (const char* letter : {"a", "b"}) {
        if (!results.empty()) results += ",";
        results += R"({"id":")" + page + letter + R"(","thumb":")" + image_url("/thumb") +
                   R"(","full":"f","downloadLocation":"d","author":"Ann"})";
      }
      return Reply::json(R"({"results":[)" + results + R"(],"totalPages":2})");
    });
    server.serve_image("/thumb", Reply::bytes("thumb", "image/jpeg"));
    server.serve_image("/photo", Reply::bytes(photo_bytes(), "image/jpeg"));
  }
};

std::vector<std::string> ids(const PhotoBrowserState& browser) {
  std::vector<std::string> out;
  for (const library::Photo& photo : browser.photos) out.push_back(photo.id);
  return out;
}

// Frames until the browser's jobs are done and `done` holds.
void settle(EditorState& editor, const Backend& backend, const std::function<bool()>& done = [] { return true; }) {
  wait_for([&]() -> std::optional<bool> {
    poll_photo_browser(editor, backend.cache.path(), {});
    if (photo_jobs_running(editor.photo_browser) || !done()) return std::nullopt;
    return true;
  });
}

// An editor beside the backend; `browse` shows the first page.
class PhotoBrowserRules : public ::testing::Test {
 protected:
  void browse() {
    start_photo_browser(browser, {});
    settle(editor, backend);
  }

  Backend backend;
  testing::EditorApp shell;
  EditorState& editor = shell.editor();
  PhotoBrowserState& browser = editor.photo_browser;
};

TEST_F(PhotoBrowserRules, PagesReplaceOrAppendAndLoadMoreShowsOnlyWhenItCan) {
  EXPECT_FALSE(load_more_offered(browser)) << "page 0";
  EXPECT_EQ(photo_status_line(browser), "No photos found.");

  start_photo_browser(browser, {});
  start_photo_browser(browser, {});
  EXPECT_EQ(photo_status_line(browser), "Loading photos\u2026");
  EXPECT_FALSE(load_more_offered(browser)) << "in flight";
  settle(editor, backend, [&] { return browser.thumbnails.size() == 2; });
  EXPECT_EQ(backend.server.server.requests_to(library::testing::kUnsplashPath).size(), 1u);
  EXPECT_EQ(ids(browser), (std::vector<std::string>{"1a", "1b"}));
  EXPECT_EQ(browser.thumbnails.at("1a"), backend.cache.path() / "1a.jpg");
  EXPECT_EQ(photo_status_line(browser), std::nullopt);
  ASSERT_TRUE(load_more_offered(browser));

  load_more_photos(browser, {});
  settle(editor, backend);
  EXPECT_EQ(ids(browser), (std::vector<std::string>{"1a", "1b", "2a", "2b"}));
  EXPECT_FALSE(load_more_offered(browser)) << "the last page";
  load_more_photos(browser, {});
  EXPECT_FALSE(browser.search.searching());

  // Page 1 again replaces the list, duplicates of a later page stay.
  search_photos_again(browser, {});
  settle(editor, backend);
  EXPECT_EQ(ids(browser), (std::vector<std::string>{"1a", "1b"}));
  load_more_photos(browser, {});
  settle(editor, backend);
  browser.page = 1;  // page 2 asked for again: its photos are appended again
  load_more_photos(browser, {});
  settle(editor, backend);
  EXPECT_EQ(ids(browser), (std::vector<std::string>{"1a", "1b", "2a", "2b", "2a", "2b"}));

  // A failed search keeps what shows.
  browser.search.text = "broken";
  search_photos_again(browser, {});
  settle(editor, backend);
  EXPECT_EQ(browser.photos.size(), 6u);
  ASSERT_TRUE(photo_status_line(browser));
  EXPECT_TRUE(photo_status_line(browser)->starts_with("Unsplash: ")) << *photo_status_line(browser);
  browser.search.text = "nothing";
  search_photos_again(browser, {});
  settle(editor, backend);
  EXPECT_EQ(photo_status_line(browser), "No photos found.");
}

TEST_F(PhotoBrowserRules, AChosenPhotoBecomesTheBackgroundInOneStep) {
  browse();
  const project::Background before = editor.session.package.project.config.styles.background;

  choose_photo(editor, browser.photos[0], {});
  EXPECT_EQ(browser.downloading_id, "1a");
  EXPECT_EQ(browser.download_progress->load(), -1.0f);
  choose_photo(editor, browser.photos[1], {});  // dropped: one download at a time
  EXPECT_EQ(browser.downloading_id, "1a");
  settle(editor, backend);
  EXPECT_FALSE(browser.downloading_id);
  EXPECT_FALSE(browser.search.error) << *browser.search.error;
  const project::Background& background = editor.session.package.project.config.styles.background;
  EXPECT_EQ(background.type, "unsplash");
  EXPECT_EQ(current_photo_id(background.unsplash), "1a");
  const fs::path image = editor.package_path() / "assets" / "unsplash-1a.jpg";
  EXPECT_EQ(background.unsplash->value("image", std::string()), image.string());
  EXPECT_EQ(library::testing::file_text(image), photo_bytes());
  EXPECT_EQ(editor.undo_history.size(), 1u);
  EXPECT_EQ(backend.server.server.requests_to(library::testing::kUnsplashPath).size(), 2u) << "the search and one ping";

  // After the download a new pick works. Its end wakes the GUI and the
  // editor's frame takes it, whichever tab shows.
  kr::test::GuiWakes wakes;
  choose_photo(editor, browser.photos[1], {});
  for (int seen = 0; browser.download_receiver;) {
    ASSERT_TRUE(wakes.wait_for_more_than(seen)) << "the download's end was not taken, and nothing woke the GUI again";
    seen = wakes.count();
    FrameRepaint repaint;
    editor_job_steps(editor, {EditorClock::now()}, repaint);
  }
  EXPECT_EQ(current_photo_id(editor.session.package.project.config.styles.background.unsplash), "1b");
  editor_undo(editor);
  editor_undo(editor);
  EXPECT_EQ(editor.session.package.project.config.styles.background.type, before.type);
  EXPECT_EQ(editor.session.package.project.config.styles.background.unsplash, before.unsplash);
}

TEST_F(PhotoBrowserRules, DownloadsThatFailOrVanishChangeNothing) {
  browse();

  // A package that went meanwhile is not made again.
  testing::remove_open_package(editor.package_path());
  choose_photo(editor, browser.photos[0], {});
  settle(editor, backend);
  EXPECT_EQ(browser.search.error, "the project folder no longer exists");
  EXPECT_FALSE(fs::exists(editor.package_path()));
  EXPECT_TRUE(editor.undo_history.empty());
  EXPECT_EQ(photo_status_line(browser), "Unsplash: the project folder no longer exists");

  // A download whose thread ended without a word ends too.
  auto [sender, receiver] = core::make_channel<library::FetchMessage>();
  browser.download_receiver = std::move(receiver);
  browser.downloading_id = "1a";
  { auto gone = std::move(sender); }
  poll_photo_browser(editor, std::nullopt, {});
  EXPECT_FALSE(browser.download_receiver);
  EXPECT_FALSE(browser.downloading_id);
  EXPECT_EQ(browser.search.error, "The photo download stopped without an answer.");
  EXPECT_TRUE(editor.undo_history.empty());

  EXPECT_EQ(current_photo_id(core::Json{{"id", 5}}), std::nullopt);
  EXPECT_EQ(current_photo_id(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace kr::app
