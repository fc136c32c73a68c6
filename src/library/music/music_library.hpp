#pragma once
// The user's music library: favourites and recently used tracks in
// `music-library.json`, and the copies of the files the user kept as
// favourites (each with an optional credit side file) in `music-favorites`,
// both in the per-user data folder (platform::user_folders()).
//
// The file, as written:
//   {
//     "favorites": [ tracks, newest first ],
//     "recent": [ tracks, newest first ]
//   }
// pretty-printed with two spaces per level, an empty list as "[]", no line
// break at the end. As read: white space around the object; either key may be
// absent (an empty list); other keys are skipped. A key given twice, text
// after the object or any bad track makes the file unreadable, which counts
// as an empty library.
//
// Every change goes through the operations here and is saved at once. The
// panels (GUI thread) and the agent's tools (their own thread, each call on
// its own copy loaded with load_music_library) may save at the same time: a
// save replaces the whole file in one move, saves in this process take turns,
// and when two cross the later one wins. Without a data folder nothing is
// loaded or saved.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "library/music/music_track.hpp"

namespace kr::library {

struct Library {
  std::vector<Track> favorites;  // newest first
  std::vector<Track> recent;     // newest first

  friend bool operator==(const Library&, const Library&) = default;
};

// The library file's text as a library, and a library as that text.
Result<Library, core::JsonError> parse_music_library(std::string_view text);
std::string music_library_text(const Library& library);

// Reads the library file; a missing data folder or a missing, unreadable or
// malformed file gives an empty library, silently.
Library load_music_library();

// Writes the library file through a temporary file of its own, creating the
// data folder when missing. The callers below ignore a failure (the library
// in memory keeps the change); it is logged.
Result<void> save_music_library(const Library& library);

// What a panel knows of the library file between frames.
enum class LibraryFileState : std::uint8_t { NeverRead, Absent, Present };

struct MusicLibraryWatch {
  LibraryFileState state = LibraryFileState::NeverRead;
  // The file's last-write time in nanoseconds at the last check, compared
  // exactly; meaningful while the state is Present.
  std::int64_t file_time = 0;
  Library library;
};

// Re-reads the library into `watch` when the file has not been read yet,
// appeared, disappeared or got another last-write time since the last check;
// otherwise costs one attribute query. True when it re-read.
bool refresh_music_library(MusicLibraryWatch& watch);

// Makes `track` a favourite (a copy at the front, saved) or takes it out with
// remove_music_favorite. A favourite already there is left as it is without a
// save; a track with an empty id is never found among the favourites, so "on"
// always adds it and "off" does nothing.
void set_music_favorite(Library& library, const Track& track, bool on);

// Takes every favourite with `id` out; for those of kind own, deletes their
// copy and its credit side file from the favourites folder (a `download` that
// is not a plain file name deletes nothing; failures are ignored). Saves.
void remove_music_favorite(Library& library, std::string_view id);

// The ids under which a favourite stands for the music file `name` of a
// project. With P the text after the last "/": the Jamendo id is the text
// between "jamendo_" and ".mp3" when P has that form (exact case, at least
// 12 bytes), else empty; the file id is "file:" + P.
struct FavoriteIds {
  std::string jamendo_id;
  std::string file_id;

  friend bool operator==(const FavoriteIds&, const FavoriteIds&) = default;
};
FavoriteIds favorite_ids_for_file(std::string_view name);

// The first favourite whose id is the file's Jamendo id (when it has one) or
// its file id; null when none is. Points into `favorites`.
const Track* favorite_for_track(std::span<const Track> favorites, std::string_view name);

// Marks (`on`) or unmarks the favourite that stands for the music file `name`
// of a project whose files lie in `source_folder`. `known` are the tracks the
// caller knows (the last search results, then the recent list): a Jamendo
// download among them becomes a favourite as it is; any other file is copied
// into the favourites folder under a free name, with its credit, and becomes
// an own favourite. Returns the name shown for the track, or the message for
// the user. A failure changes nothing and leaves no partial copy.
Result<std::string> add_music_favorite(Library& library, const std::filesystem::path& source_folder,
                                       std::string_view name, std::span<const Track> known, bool on);

}  // namespace kr::library
