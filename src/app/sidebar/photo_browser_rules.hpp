#pragma once
// The photo browser of the General tab without drawing: what its jobs send
// back each frame, the photo chosen from the grid, and the lines and buttons
// it shows. The browser's state is `EditorState::photo_browser`
// (app/editor/panel_states.hpp); its search, thumbnail and download jobs run
// on threads of their own (library/photos) and are only polled here, never
// waited for. GUI thread only.

#include <filesystem>
#include <optional>
#include <string>

#include "core/json/json.hpp"
#include "core/repaint.hpp"
#include "library/photos/photo.hpp"
#include "app/editor/panel_states.hpp"

namespace kr::app {

struct EditorState;

// The first draw of the browser starts one search for page 1 of the text as
// it is (empty at first); later calls do nothing.
void start_photo_browser(PhotoBrowserState& browser, const core::RepaintRequest& repaint);

// A search for page 1 (after the search row asked) or for the next page
// ("Load more"); the reply of page 1 replaces the photos, a later page's is
// appended.
void search_photos_again(PhotoBrowserState& browser, const core::RepaintRequest& repaint);
void load_more_photos(PhotoBrowserState& browser, const core::RepaintRequest& repaint);

// One frame of the jobs, never blocking:
//  - the search's message: an error keeps the photos and pages; a reply sets
//    the page and total pages, starts a thumbnail job in `thumbnail_folder`
//    (when given) for its photos without a thumbnail yet, replacing the older
//    job, and appends its photos (after emptying the list for page 1);
//  - every thumbnail that arrived goes into the table;
//  - the download's message ends the download: an error is shown; a fetched
//    photo becomes the background (`photo_to_json`) as one undoable edit.
//    A download whose thread ended without a message ends with "The photo
//    download stopped without an answer.".
void poll_photo_browser(EditorState& editor, const std::optional<std::filesystem::path>& thumbnail_folder,
                        const core::RepaintRequest& repaint);

// The download's end alone, as above: the editor's frame takes it whichever
// tab shows, so that the photo becomes the background (and is saved) though
// the browser is not drawn.
void take_photo_download(EditorState& editor);

// A photo picked in the grid: its download into the package's `assets`
// starts unless one is in flight (the pick is then dropped); the progress
// starts at -1 and the error is cleared.
void choose_photo(EditorState& editor, library::Photo photo, const core::RepaintRequest& repaint);

// The id of the background's photo: the "id" text of its `unsplash` object.
std::optional<std::string> current_photo_id(const std::optional<core::Json>& unsplash);

// The status line: "Unsplash: " and the error; else, without photos,
// "Loading photos…" while a search or a download runs and "No photos found."
// when none does; none while photos show.
std::optional<std::string> photo_status_line(const PhotoBrowserState& browser);

// "Load more" shows while no search runs and a page below the last one has
// been loaded.
bool load_more_offered(const PhotoBrowserState& browser);

// Whether a job runs, so the browser asks for frames meanwhile.
bool photo_jobs_running(const PhotoBrowserState& browser);

}  // namespace kr::app
