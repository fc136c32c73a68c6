#pragma once
// The photo search: a thread that asks the backend function `unsplash` for a
// page of photos and sends the page, or a message for the user, back to the
// photo browser, which polls every frame.
//
// A new search replaces the receiving end of the one before, so a late reply
// of an older search is dropped unseen; the older thread is not stopped and
// ends on its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "core/repaint.hpp"
#include "library/photos/photo.hpp"

namespace kr::library {

// What a search sends: its page of photos or a message for the user.
using SearchMessage = Result<SearchReply, std::string>;

// The search part of the photo browser's state.
struct PhotoSearch {
  std::string text;  // as typed
  // The current search's channel; none while no search is under way.
  std::optional<core::Receiver<SearchMessage>> receiver;
  std::uint32_t loading_page = 0;    // the page the current search asks for
  std::optional<std::string> error;  // the last search's message

  bool searching() const { return receiver.has_value(); }
};

// Starts a search of `state.text` (white space trimmed at both ends) for
// `page` (from 1) on a thread of its own; drops the receiver of any earlier
// search, records the page and clears the error. Without a backend
// (net::backend_available) nothing starts: the earlier search is dropped and
// the error is the sentence that says why. On the GUI thread.
void spawn_photo_search(PhotoSearch& state, core::RepaintRequest repaint, std::uint32_t page);

// One search, blocking: calls `unsplash` with `photo_search_request(query,
// page)` (15 s) and reads the reply's text, so that a key given twice is
// refused. Errors: the backend call's message, or "unexpected reply: " and
// the reader's description, without its position, for a reply that is no
// search reply. Touches no shared state.
SearchMessage search_photos(std::string_view query, std::uint32_t page);

// The search thread's body: sends the result of `search_photos` (ignoring a
// closed channel), then asks for a repaint.
void photo_search_worker(core::Sender<SearchMessage> sender, std::string query, std::uint32_t page,
                         core::RepaintRequest repaint);

// The current search's message once it has come: takes it and ends the
// search (and a search whose thread ended without a message ends with a
// message saying so). None while the search is still running or when none
// is under way. Never blocks.
std::optional<SearchMessage> poll_photo_search(PhotoSearch& state);

}  // namespace kr::library
