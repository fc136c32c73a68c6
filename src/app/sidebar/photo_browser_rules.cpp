#include "app/sidebar/photo_browser_rules.hpp"

#include <utility>
#include <vector>

#include "library/photos/photo_download.hpp"
#include "library/photos/photo_search.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {

constexpr std::string_view kDownloadVanished = "The photo download stopped without an answer.";

void take_search_reply(PhotoBrowserState& browser, library::SearchReply reply,
                       const std::optional<std::filesystem::path>& thumbnail_folder,
                       const core::RepaintRequest& repaint) {
  const std::uint32_t page = browser.search.loading_page;
  if (page == 1) browser.photos.clear();
  browser.page = page;
  browser.total_pages = reply.totalPages;
  if (thumbnail_folder) {
    std::vector<library::ThumbnailJob> jobs;
    std::size_t position = 0;
    while (auto job = library::next_unseen_photo(reply.results, position, browser.thumbnails)) {
      jobs.push_back(std::move(*job));
    }
    browser.thumbnail_receiver = library::spawn_photo_thumbnails(*thumbnail_folder, std::move(jobs), repaint);
  }
  for (library::Photo& photo : reply.results) browser.photos.push_back(std::move(photo));
}

void take_thumbnails(PhotoBrowserState& browser) {
  if (!browser.thumbnail_receiver) return;
  for (;;) {
    core::Received<library::ThumbnailReady> ready = browser.thumbnail_receiver->try_recv();
    if (ready.status != core::RecvStatus::Value) return;
    browser.thumbnails.insert_or_assign(std::move(ready.value->id), std::move(ready.value->path));
  }
}

}  // namespace

void take_photo_download(EditorState& editor) {
  PhotoBrowserState& browser = editor.photo_browser;
  if (!browser.download_receiver) return;
  core::Received<library::FetchMessage> message = browser.download_receiver->try_recv();
  if (message.status == core::RecvStatus::Empty) return;
  browser.download_receiver.reset();
  browser.downloading_id.reset();
  if (message.status == core::RecvStatus::Closed) {
    browser.search.error = std::string(kDownloadVanished);
    return;
  }
  if (!*message.value) {
    browser.search.error = std::move(message.value->error());
    return;
  }
  core::Json value = library::photo_to_json(**message.value);
  undoable_edit(editor, [&] {
    project::Background& background = editor.session.package.project.config.styles.background;
    background.type = "unsplash";
    background.unsplash = std::move(value);
  });
}

void start_photo_browser(PhotoBrowserState& browser, const core::RepaintRequest& repaint) {
  if (browser.started) return;
  browser.started = true;
  library::spawn_photo_search(browser.search, repaint, 1);
}

void search_photos_again(PhotoBrowserState& browser, const core::RepaintRequest& repaint) {
  library::spawn_photo_search(browser.search, repaint, 1);
}

void load_more_photos(PhotoBrowserState& browser, const core::RepaintRequest& repaint) {
  if (!load_more_offered(browser)) return;
  library::spawn_photo_search(browser.search, repaint, browser.page + 1);
}

void poll_photo_browser(EditorState& editor, const std::optional<std::filesystem::path>& thumbnail_folder,
                        const core::RepaintRequest& repaint) {
  PhotoBrowserState& browser = editor.photo_browser;
  if (std::optional<library::SearchMessage> message = library::poll_photo_search(browser.search)) {
    if (*message) {
      take_search_reply(browser, std::move(**message), thumbnail_folder, repaint);
    } else {
      browser.search.error = std::move(message->error());
    }
  }
  take_thumbnails(browser);
  take_photo_download(editor);
}

void choose_photo(EditorState& editor, library::Photo photo, const core::RepaintRequest& repaint) {
  PhotoBrowserState& browser = editor.photo_browser;
  if (browser.download_receiver) return;
  browser.downloading_id = photo.id;
  browser.download_progress->store(-1.0f);
  browser.download_receiver =
      library::spawn_photo_fetch(std::move(photo), editor.package_path(), browser.download_progress, repaint);
  browser.search.error.reset();
}

std::optional<std::string> current_photo_id(const std::optional<core::Json>& unsplash) {
  if (!unsplash || !unsplash->is_object()) return std::nullopt;
  const auto id = unsplash->find("id");
  if (id == unsplash->end() || !id->is_string()) return std::nullopt;
  return id->get_ref<const std::string&>();
}

std::optional<std::string> photo_status_line(const PhotoBrowserState& browser) {
  if (browser.search.error) return "Unsplash: " + *browser.search.error;
  if (!browser.photos.empty()) return std::nullopt;
  if (photo_jobs_running(browser)) return std::string("Loading photos\u2026");
  return std::string("No photos found.");
}

bool load_more_offered(const PhotoBrowserState& browser) {
  return !browser.search.searching() && browser.page >= 1 && browser.page < browser.total_pages;
}

bool photo_jobs_running(const PhotoBrowserState& browser) {
  return browser.search.searching() || browser.download_receiver.has_value();
}

}  // namespace kr::app
