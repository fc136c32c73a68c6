#pragma once
// Unsplash photos as the backend function `unsplash` sends them: the photo
// record, the reply of a search, the request of one, the short value a chosen
// photo leaves in the project, and its credit line.
//
// JSON form of a photo (`parse_photo`): an object with the keys below in any
// order (other keys skipped; a key given twice fails), or an array of the
// nine values in this order (trailing optional ones may be left out):
//   id, thumb, full            strings, required
//   color, author, authorUrl,  string or null (null and missing: absent)
//   photoUrl
//   downloadLocation           string, required
//   description                string or null
// A search reply (`parse_photo_search_reply_text`): an object with `results` (a
// list of photos, required) and `totalPages` (0..4294967295, 0 when
// missing), or an array of those one or two values. One bad photo fails the
// whole reply.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/json/json_reader.hpp"
#include "core/result.hpp"

namespace kr::library {

// The fallback photo address of credit lines.
inline constexpr std::string_view kUnsplashHomePage = "https://unsplash.com/";

// One search result.
struct Photo {
  std::string id;     // compared to find the current photo; part of file names
  std::string thumb;  // the small image on the Unsplash image host
  std::string full;   // the full image, when the download ping names no other
  std::optional<std::string> color;
  std::optional<std::string> author;     // the photographer's name
  std::optional<std::string> authorUrl;  // the photographer's page
  std::optional<std::string> photoUrl;   // the photo's page
  std::string downloadLocation;          // sent back in the download ping
  std::optional<std::string> description;

  friend bool operator==(const Photo&, const Photo&) = default;
};

// A page of search results.
struct SearchReply {
  std::vector<Photo> results;  // in the backend's order
  std::uint32_t totalPages = 0;
};

// A photo that was downloaded: the picked photo and its image file.
struct FetchedPhoto {
  Photo photo;
  std::filesystem::path image;
};

// Reads one photo from `reader`; errors carry the reader's position.
Result<Photo, core::JsonError> parse_photo(core::JsonReader& reader);

// A search reply from text (only white space may follow it); errors carry
// their line and column.
Result<SearchReply, core::JsonError> parse_photo_search_reply_text(std::string_view text);

// The body of a search: {"query": <query>, "page": <page>}, in that order.
core::Json photo_search_request(std::string_view query, std::uint32_t page);

// The value a chosen photo leaves in the project (the background's
// `unsplash` member): `image` (the image file's path), `id`, `author`,
// `authorUrl`, `photoUrl`, `color`, in that order, absent values as null.
core::Json photo_to_json(const FetchedPhoto& fetched);

// What a project value made by `photo_to_json` credits, as both the copied
// credit line and the drawn credit row read it. A value that is no object,
// members that are no string and empty strings count as missing.
struct PhotoCredit {
  std::optional<std::string> author;       // the photographer's name
  std::optional<std::string> author_link;  // the `referral_link` of `authorUrl`
  std::string photo_link;  // the `referral_link` of `photoUrl`, else of the home page

  friend bool operator==(const PhotoCredit&, const PhotoCredit&) = default;
};
PhotoCredit photo_credit(const core::Json& value);

// The name that stands in for a photographer the value does not name.
inline constexpr std::string_view kUnnamedPhotographer = "an Unsplash photographer";

// The credit line of a project value made by `photo_to_json`:
//   "Photo by <author>[ (<author link>)] on Unsplash (<photo link>)"
// from `photo_credit`, with `kUnnamedPhotographer` for a missing author and
// the photographer's page only when given.
std::string photo_credit_line(const core::Json& value);

// `url` with the referral query appended ("?" or, when it has a query
// already, "&", then "utm_source=kestrova&utm_medium=referral").
std::string referral_link(std::string_view url);

// The photo browser's thumbnail table: photo id to thumbnail file.
using ThumbnailTable = std::map<std::string, std::filesystem::path, std::less<>>;

// One thumbnail to fetch.
struct ThumbnailJob {
  std::string id;
  std::string thumb;

  friend bool operator==(const ThumbnailJob&, const ThumbnailJob&) = default;
};

// A step over `photos` from `position`: the (`id`, `thumb`) of the next
// photo whose id is not yet in `table`, with `position` moved past it; none
// once the list is done.
std::optional<ThumbnailJob> next_unseen_photo(std::span<const Photo> photos, std::size_t& position,
                                              const ThumbnailTable& table);

}  // namespace kr::library
