#pragma once
// The Jamendo music search. The program never talks to Jamendo's own
// programming interface: it asks the backend function "jamendo" for one page
// of tracks, keeps only the tracks whose licence allows them under a video,
// decodes the HTML character references in their titles and artist names,
// and hands the page to the music panel (or to the agent's music search).
//
// The request body (compact JSON, members in this order):
//   {"query": <trimmed text>, "page": <from 1>, "instrumental": <bool>,
//    "noncommercial": <bool>}
// The reply: an object with `results` (a list of tracks, required) and
// `totalPages` (0..4294967295, 0 when absent); other keys are skipped, a key
// given twice or one bad track fails the whole reply.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "library/music/music_track.hpp"
#include "core/repaint.hpp"

namespace kr::library {

// One page of music search results.
struct MusicSearchReply {
  std::vector<Track> results;
  std::uint32_t totalPages = 0;

  friend bool operator==(const MusicSearchReply&, const MusicSearchReply&) = default;
};

// What a search sends: its page (filtered and decoded) or a message for the
// user.
using MusicSearchMessage = Result<MusicSearchReply, std::string>;

// The backend's reply text read as a page: an object with `results` (a list
// of tracks, required) and `totalPages` (0 when missing); a key given twice
// fails ("duplicate field `results`"), as does anything but white space
// after the object. Errors carry their line and column.
Result<MusicSearchReply, core::JsonError> parse_music_search_reply_text(std::string_view text);

// The body of a search for `query` (sent as given).
core::Json jamendo_search_request(std::string_view query, std::uint32_t page, bool instrumental, bool noncommercial);

// True when the track's licence allows it under a video: its Creative
// Commons code (cc_licence_code) is "by", or "by-nc" while `noncommercial`
// is on. A missing licence and every other code (share-alike, no
// derivatives) do not.
bool licence_allows_video(const Track& track, bool noncommercial);

// `text` with "&quot;", "&#039;", "&#39;", "&lt;", "&gt;" and "&amp;"
// replaced, one pass each in that order, so a doubly escaped reference loses
// one level only ("&amp;lt;" -> "&lt;"). Case-sensitive; nothing else is
// decoded.
std::string decode_html_entities(std::string_view text);

// Runs one search (15 s): `query` trimmed of Unicode white space at both
// ends, then the reply filtered by `licence_allows_video` on every page and
// the names and artists decoded; the page count is kept as received. Errors:
// the backend call's message unchanged, or "unexpected reply: " and the
// reader's description. Blocking; touches no shared state.
MusicSearchMessage jamendo_search(std::string_view query, std::uint32_t page, bool instrumental, bool noncommercial);

}  // namespace kr::library
