#pragma once
// Reading and rewriting the HLS playlists of a shared video: which variant
// and audio rendition a master playlist offers, and a media playlist turned
// into one that names local files, with the list of files to fetch.
//
// Lines are split at line feeds (a carriage return before one is dropped)
// and trimmed of white space before they are looked at.
//
// The rewritten playlist is what ffmpeg reads, from local files only; so it
// must name nothing but the files this import fetched. Whatever ffmpeg could
// read otherwise than this code does is refused rather than copied.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace kr::recording {

// The lines of a playlist, split and trimmed as above.
std::vector<std::string_view> playlist_lines(std::string_view text);

// The value of attribute `name` in a tag line's attribute list (the text
// after the tag's ":"; a text not starting with "#" is read as an attribute
// list itself). A quoted value runs to the next double quote (or the end),
// any other value to the next comma (or the end). The name must be a whole
// attribute name: "BANDWIDTH" is not found in "AVERAGE-BANDWIDTH=1".
std::optional<std::string> hls_attribute_value(std::string_view line, std::string_view name);

// `reference` as an absolute address: an "https://" or "http://" reference
// unchanged; one starting with "//" takes the base's scheme, one starting
// with "/" the base's scheme and host; any other is appended to the base
// without its query and last path piece.
std::string resolve_playlist_url(std::string_view base, std::string_view reference);

// The "#EXT-X-MEDIA:" lines of `lines` with TYPE AUDIO, GROUP-ID `group` and
// a URI, in order.
std::vector<std::string_view> find_hls_audio_rendition(const std::vector<std::string_view>& lines,
                                                       std::string_view group);

// What a master playlist offers: the address of the chosen variant's media
// playlist and, when its audio group has a rendition, the audio playlist's.
struct MasterChoice {
  std::string video_url;
  std::optional<std::string> audio_url;
  friend bool operator==(const MasterChoice&, const MasterChoice&) = default;
};

// The variant of highest BANDWIDTH (the first of equal ones; a missing or
// unreadable BANDWIDTH counts as 0) and its group's DEFAULT=YES rendition, or
// else the group's first; references resolved against `url`, the master
// playlist's address. Nullopt when the text names no variant (it is then a
// media playlist itself).
std::optional<MasterChoice> read_master_playlist(std::string_view text, std::string_view url);

// One file to fetch: its absolute address and its name in the work folder.
struct PlaylistFile {
  std::string url;
  std::string local_name;
  friend bool operator==(const PlaylistFile&, const PlaylistFile&) = default;
};

// The local name of `reference` (resolved against `playlist_url`): the name
// already in `files` for that address, or a new one appended there: `prefix`,
// the count of files so far, "." and the reference's extension (1 to 5 ASCII
// letters or digits after its last ".", the query and fragment cut off) or
// "bin".
std::string local_file_name(std::string_view reference, std::string_view playlist_url, std::string_view prefix,
                            std::vector<PlaylistFile>& files);

struct LocalizedPlaylist {
  std::string text;                // every line ended by a line feed
  std::vector<PlaylistFile> files;  // in order of first appearance
};

// One attribute of a tag's attribute list, as written: a quoted value
// without its quotes.
struct HlsAttribute {
  std::string_view name;
  std::string_view value;
  bool quoted = false;
  friend bool operator==(const HlsAttribute&, const HlsAttribute&) = default;
};

// A tag's attribute list (the text after the tag's ":") read strictly:
// NAME=VALUE pairs separated by single commas, names of "A"-"Z", "0"-"9"
// and "-", each value either quoted (no double quote, backslash or control
// character inside) or plain and not empty (no double quote, comma, white
// space or control character). The error says what is wrong ("the attribute
// URI appears twice", "the attribute list cannot be read").
Result<std::vector<HlsAttribute>, std::string> read_hls_attribute_list(std::string_view list);

// `text`, a media playlist at `url`, with every segment line and the URI of
// every "#EXT-X-MAP:" and "#EXT-X-KEY:" tag replaced by a local name; other
// tags are copied unchanged. Refused, with the line and the reason
// ("line 4: the attribute URI appears twice"):
// - a line holding a carriage return or a zero byte (ffmpeg would read a
//   line break there);
// - a map or key tag whose attribute list does not read strictly (above);
// - a tag of master playlists ("#EXT-X-STREAM-INF:", "#EXT-X-MEDIA:",
//   "#EXT-X-I-FRAME-STREAM-INF:", "#EXT-X-SESSION-DATA:",
//   "#EXT-X-SESSION-KEY:"): a list of variants inside a variant would have
//   ffmpeg read a fetched file as a playlist of its own.
Result<LocalizedPlaylist, std::string> localize_media_playlist(std::string_view text, std::string_view url,
                                                               std::string_view prefix);

}  // namespace kr::recording
