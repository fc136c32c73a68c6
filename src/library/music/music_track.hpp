#pragma once
// The music track record: the one record by which the program knows a piece
// of background music, whether it is a Jamendo search result, one of the
// program's own background-music assets or a file the user kept as a
// favourite; and its JSON form.
//
// JSON form of a track (an object):
//   id, name, artist, download   strings, required
//   duration                     whole seconds 0..4294967295, default 0
//   image, licenseUrl, shareUrl  string or null, default absent
//   kind                         "jamendo" (the default), "library" or "own"
// Keys may come in any order, unknown keys are skipped, a key given twice is
// an error. Written with the keys in that order, absent texts as null, and
// `kind` only for a track that is not from Jamendo.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/json/json_reader.hpp"
#include "core/result.hpp"

namespace kr::library {

// Where a track comes from.
enum class TrackKind : std::uint8_t {
  Jamendo = 0,  // a Jamendo search result
  Library = 1,  // one of the program's background-music assets
  Own = 2,      // a file the user kept; its copy lies in the favourites folder
};

struct Track {
  // Two tracks are the same track when their ids are equal (byte for byte).
  // Jamendo: Jamendo's id; library: "library:" + the asset's base name; own:
  // "file:" + the kept file's name as it was named in the project.
  std::string id;
  std::string name;    // the title shown
  std::string artist;  // the artist line shown
  std::uint32_t duration = 0;  // whole seconds; 0 means unknown
  // Jamendo: the download address; library: the asset name (category folder,
  // "/", file name); own: the copy's file name in the favourites folder.
  std::string download;
  std::optional<std::string> image;       // cover image address
  std::optional<std::string> licenseUrl;  // licence address
  std::optional<std::string> shareUrl;    // the track's page, for credit lines
  TrackKind kind = TrackKind::Jamendo;

  friend bool operator==(const Track&, const Track&) = default;
};

// A JSON array of track objects from text (only white space may follow it).
// One bad element fails the whole list; the error names the fault with its
// position in the text.
Result<std::vector<Track>, core::JsonError> parse_music_library_track(std::string_view text);

// Reads a JSON array of track objects from `reader` (for the readers of files
// that hold track lists).
Result<std::vector<Track>, core::JsonError> read_music_tracks(core::JsonReader& reader);

// Appends `key` and the tracks as a JSON array to an object being built for
// the pretty writer (two-space indentation, one member per line).
void music_track_to_value(core::Json::object_t& out, std::string_view key, std::span<const Track> tracks);

// The track that stands for the background-music asset `name` ("calm/x.mp3"):
// id "library:" + base name, the display title, as artist the category folder
// with its first character upper-cased ("Library" for a name without "/",
// empty for a name starting with "/"), download = `name`, kind library.
Track library_asset_track(std::string_view name);

}  // namespace kr::library
