#pragma once
// Music credits and licence names.
//
// The credit of a track that the program downloads or keeps as a favourite
// lives in a small JSON side file next to the audio file, named after the
// audio file's stem: "calm/Morning.Walk.mp3" -> "Morning.Walk.credit.json",
// "song" -> "song.credit.json". Its form:
//   {
//     "title": "...",
//     "artist": "...",
//     "url": "..." or null,
//     "licenseUrl": "..." or null
//   }
// written with exactly these members in this order, without a line break at
// the end. Read with the members in any order and unknown ones skipped; a
// member given twice or anything but white space after the object makes the
// file unreadable.
//
// From a Creative Commons licence address ("https://creativecommons.org/
// licenses/by-nc-sa/3.0/") come two names: the lower-case licence code
// ("by-nc-sa") for the program's licence rules, and the label ("CC BY-NC-SA
// 3.0") for people.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/project_error.hpp"
#include "core/result.hpp"

namespace kr::library {

struct Credit {
  std::string title;
  std::string artist;
  std::optional<std::string> url;         // the track's page at the music service
  std::optional<std::string> licenseUrl;  // the licence's page

  friend bool operator==(const Credit&, const Credit&) = default;
};

// The host whose "/licenses/" addresses carry a licence code, and the site
// named in a credit line without a page address.
inline constexpr std::string_view kCreativeCommonsHost = "creativecommons.org";
inline constexpr std::string_view kJamendoSite = "jamendo.com";

// The side file's name for the audio file `name` as the caller stores it
// ("/" separated): the stem of its last part + ".credit.json".
std::string credit_side_file_name(std::string_view name);

// A side file's text as a credit.
Result<Credit, core::JsonError> parse_track_credit(std::string_view text);

// The side file's text for a credit.
std::string track_credit_text(const Credit& credit);

// The credit of the audio file `name` in `folder`, read from its side file.
// Never fails: a missing, unreadable or malformed side file gives none.
std::optional<Credit> read_track_credit(const std::filesystem::path& folder, std::string_view name);

// Writes the side file of the audio file `name` into `folder`, replacing one
// of that name in one move (a reader sees the old file or the new one).
Result<void, core::ProjectError> write_track_credit(const std::filesystem::path& folder, std::string_view name,
                                                    const Credit& credit);

// The licence code of a Creative Commons licence address, in ASCII lower case:
// the path part after the first kCreativeCommonsHost + "/licenses/" up to the
// next "/" ("by-nc-sa"). None without an address, on another host, or for an
// empty code.
std::optional<std::string> cc_licence_code(const std::optional<std::string>& licence_url);

// The licence label of an address holding "/licenses/" on any host: "CC", the
// code in full Unicode upper case, and the version when there is one
// (".../licenses/by/4.0" -> "CC BY 4.0", ".../licenses/by" -> "CC BY",
// ".../licenses/by/" -> "CC BY " with its empty version). None without one.
std::optional<std::string> licence_label_of_url(const std::optional<std::string>& licence_url);

// The one-line credit for a video's description:
//   Music: "T" by A (page), licensed under CC BY 4.0 (https://...)
// with kJamendoSite in place of a missing page, a leading "http://" of the
// licence address made "https://", and the licence part left out without a
// label.
std::string music_credit_line(const Credit& credit);

}  // namespace kr::library
