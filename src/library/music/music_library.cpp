#include "library/music/music_library.hpp"

#include <algorithm>
#include <mutex>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "core/json/read_errors.hpp"
#include "core/log.hpp"
#include "core/project_error.hpp"
#include "platform/paths.hpp"
#include "session/assets.hpp"
#include "library/music/music_credit.hpp"
#include "library/music/music_files.hpp"
#include "library/music/music_names.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;
using core::JsonError;
using core::JsonReader;

constexpr std::string_view kJamendoPrefix = "jamendo_";
constexpr std::string_view kJamendoSuffix = ".mp3";

// Saves in this process take turns, so that the last save to start is the
// one the file keeps.
std::mutex save_mutex;

std::shared_ptr<spdlog::logger> library_log() { return core::logger("kr_library::music_library"); }

Result<void, JsonError> read_list_once(JsonReader& reader, std::string_view key, bool& seen,
                                       std::vector<Track>& out) {
  if (seen) return fail(reader.error_at_last(core::duplicate_field(key).message));
  seen = true;
  KR_TRY_ASSIGN(out, read_music_tracks(reader));
  return {};
}

// The copy of an own favourite and its side file, removed from `folder`. A
// `download` that is no plain file name in `folder` deletes nothing at all.
void delete_own_files(const fs::path& folder, std::string_view download) {
  auto copy = core::join_confined(folder, download);
  if (!copy) return;
  std::error_code ignored;
  fs::remove(*copy, ignored);
  fs::remove(folder / credit_side_file_name(download), ignored);
}

Result<std::string> fail_io(std::string_view what, const std::error_code& error) {
  return fail_with(std::string(what) + error.message());
}

// Copies `source` into `folder` under the first free name for stem and
// extension, claimed only when nothing took it meanwhile.
Result<std::string> copy_to_free_name(const fs::path& source, const fs::path& folder, std::string_view stem,
                                      std::string_view extension) {
  constexpr std::string_view kCouldNotKeep = "Could not keep the track: ";
  auto temp = music_detail::temp_file_beside(folder / unique_file_path(folder, stem, extension));
  if (!temp) return fail_io(kCouldNotKeep, temp.error());
  if (auto copied = temp->copy_from(source); !copied) return fail_io(kCouldNotKeep, copied.error());
  if (auto done = temp->finish(); !done) return fail_io(kCouldNotKeep, done.error());
  auto claimed = music_detail::claim_free_name(*temp, folder, stem, extension);
  if (!claimed) return fail_io(kCouldNotKeep, claimed.error());
  return std::move(*claimed);
}

}  // namespace

Result<Library, JsonError> parse_music_library(std::string_view text) {
  JsonReader reader(text);
  KR_TRY_ASSIGN(JsonReader::Token token, reader.peek());
  if (token == JsonReader::Token::End) return fail(reader.error_at_next("EOF while parsing a value"));
  if (token != JsonReader::Token::Object) return fail(reader.invalid_type(core::struct_expected("Library")));
  KR_TRY(reader.begin_object());
  Library library;
  bool have_favorites = false;
  bool have_recent = false;
  while (true) {
    KR_TRY_ASSIGN(auto key, reader.next_key());
    if (!key) break;
    if (*key == "favorites") {
      KR_TRY(read_list_once(reader, "favorites", have_favorites, library.favorites));
    } else if (*key == "recent") {
      KR_TRY(read_list_once(reader, "recent", have_recent, library.recent));
    } else {
      KR_TRY(reader.skip_value());
    }
  }
  KR_TRY(reader.finish());
  return library;
}

std::string music_library_text(const Library& library) {
  core::Json root = core::Json::object();
  auto& object = *root.get_ptr<core::Json::object_t*>();
  music_track_to_value(object, "favorites", library.favorites);
  music_track_to_value(object, "recent", library.recent);
  return core::write_json_pretty(root);
}

Library load_music_library() {
  const auto file = platform::user_folders().music_library_file;
  if (!file) return {};
  auto text = core::read_file(*file);
  if (!text) return {};
  auto library = parse_music_library(*text);
  if (!library) return {};
  return std::move(*library);
}

Result<void> save_music_library(const Library& library) {
  const auto file = platform::user_folders().music_library_file;
  if (!file) return {};
  const std::string text = music_library_text(library);
  auto failed = [&](const std::error_code& error) -> Result<void> {
    Error e{"Could not save the music library to " + core::path_display(*file) + ": " + error.message() + "."};
    library_log()->warn("{}", e.message);
    return fail(std::move(e));
  };
  std::lock_guard lock(save_mutex);
  std::error_code ignored;
  fs::create_directories(file->parent_path(), ignored);
  auto temp = music_detail::temp_file_beside(*file);
  if (!temp) return failed(temp.error());
  if (auto written = temp->write(text); !written) return failed(written.error());
  if (auto done = temp->finish(); !done) return failed(done.error());
  if (auto moved = temp->commit(); !moved) return failed(moved.error());
  return {};
}

bool refresh_music_library(MusicLibraryWatch& watch) {
  const auto file = platform::user_folders().music_library_file;
  const std::optional<std::int64_t> time = file ? music_detail::file_write_time(*file) : std::nullopt;
  const bool changed = [&] {
    switch (watch.state) {
      case LibraryFileState::NeverRead: return true;
      case LibraryFileState::Absent: return time.has_value();
      case LibraryFileState::Present: return !time || *time != watch.file_time;
    }
    return true;
  }();
  if (!changed) return false;
  watch.state = time ? LibraryFileState::Present : LibraryFileState::Absent;
  watch.file_time = time.value_or(0);
  watch.library = load_music_library();
  return true;
}

void set_music_favorite(Library& library, const Track& track, bool on) {
  const bool found = !track.id.empty() && std::any_of(library.favorites.begin(), library.favorites.end(),
                                                      [&](const Track& t) { return t.id == track.id; });
  if (found) {
    if (!on) remove_music_favorite(library, track.id);
    return;
  }
  if (!on) return;
  library.favorites.insert(library.favorites.begin(), track);
  (void)save_music_library(library);
}

void remove_music_favorite(Library& library, std::string_view id) {
  // `id` may be a favourite's own id, which the split below moves away.
  const std::string wanted(id);
  std::vector<Track> kept;
  std::vector<Track> taken;
  for (Track& track : library.favorites) (track.id == wanted ? taken : kept).push_back(std::move(track));
  library.favorites = std::move(kept);
  if (const auto folder = platform::user_folders().music_favorites) {
    for (const Track& track : taken) {
      if (track.kind == TrackKind::Own) delete_own_files(*folder, track.download);
    }
  }
  (void)save_music_library(library);
}

FavoriteIds favorite_ids_for_file(std::string_view name) {
  const std::string_view part = last_name_part(name);
  FavoriteIds ids;
  if (part.size() >= kJamendoPrefix.size() + kJamendoSuffix.size() && part.starts_with(kJamendoPrefix) &&
      part.ends_with(kJamendoSuffix)) {
    ids.jamendo_id = part.substr(kJamendoPrefix.size(), part.size() - kJamendoPrefix.size() - kJamendoSuffix.size());
  }
  ids.file_id = "file:" + std::string(part);
  return ids;
}

const Track* favorite_for_track(std::span<const Track> favorites, std::string_view name) {
  const FavoriteIds ids = favorite_ids_for_file(name);
  for (const Track& track : favorites) {
    // An empty Jamendo id means the file is no Jamendo download: it must not
    // match a favourite that happens to have an empty id.
    if ((!ids.jamendo_id.empty() && track.id == ids.jamendo_id) || track.id == ids.file_id) return &track;
  }
  return nullptr;
}

Result<std::string> add_music_favorite(Library& library, const fs::path& source_folder, std::string_view name,
                                       std::span<const Track> known, bool on) {
  if (const Track* favorite = favorite_for_track(library.favorites, name)) {
    std::string shown = favorite->name;
    if (!on) remove_music_favorite(library, favorite->id);
    return shown;
  }
  if (!on) return session::asset_display_title(name);

  const FavoriteIds ids = favorite_ids_for_file(name);
  if (!ids.jamendo_id.empty()) {
    for (const Track& track : known) {
      if (track.id != ids.jamendo_id || track.kind != TrackKind::Jamendo) continue;
      std::string shown = track.name;
      set_music_favorite(library, track, true);
      return shown;
    }
  }

  const auto favorites_folder = platform::user_folders().music_favorites;
  if (!favorites_folder) return fail_with("Kestrova has no folder to keep favourites in");

  const std::string_view part = last_name_part(name);
  const std::string gone = "\"" + std::string(part) + "\" is not in this project any more";
  auto source = core::join_confined(source_folder, part);
  if (!source) return fail_with(gone);
  std::error_code error;
  if (!fs::is_regular_file(*source, error)) return fail_with(gone);

  if (fs::create_directories(*favorites_folder, error); error) {
    return fail_with("Could not make the favourites folder " + core::path_display(*favorites_folder) + ": " +
                     error.message() + ".");
  }

  const auto dot = part.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? part : part.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view("mp3") : part.substr(dot + 1);
  KR_TRY_ASSIGN(std::string copy, copy_to_free_name(*source, *favorites_folder, stem, extension));

  const std::optional<Credit> credit = read_track_credit(source_folder, part);
  if (credit) (void)write_track_credit(*favorites_folder, copy, *credit);

  Track track;
  track.id = ids.file_id;
  track.name = credit ? credit->title : session::asset_display_title(part);
  track.artist = credit ? credit->artist : std::string("Your track");
  track.download = copy;
  if (credit) {
    track.licenseUrl = credit->licenseUrl;
    track.shareUrl = credit->url;
  }
  track.kind = TrackKind::Own;
  std::string shown = track.name;
  library.favorites.insert(library.favorites.begin(), std::move(track));
  (void)save_music_library(library);
  return shown;
}

}  // namespace kr::library
