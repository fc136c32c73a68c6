#include "library/music/music_track.hpp"

#include <array>

#include "core/json/json_writer.hpp"
#include "core/json/read_errors.hpp"
#include "session/assets.hpp"
#include "library/music/music_names.hpp"
#include "library/music/music_record.hpp"

namespace kr::library {
namespace {

using namespace music_detail;

constexpr std::array<std::string_view, 3> kKindNames = {"jamendo", "library", "own"};

Status read_kind(JsonReader& reader, Track& track) {
  KR_TRY_ASSIGN(std::string_view name, reader.read_string());
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == name) {
      track.kind = static_cast<TrackKind>(i);
      return {};
    }
  }
  return fail(reader.error_at_last(core::unknown_variant(name, kKindNames).message));
}

void write_kind(const Track& track, std::string_view key, Json::object_t& out) {
  if (track.kind == TrackKind::Jamendo) return;
  out.emplace_back(std::string(key), kKindNames[static_cast<std::size_t>(track.kind)]);
}

const std::array<MusicField<Track>, 9> kTrackFields = {{
    text_field<Track, &Track::id>("id"),
    text_field<Track, &Track::name>("name"),
    text_field<Track, &Track::artist>("artist"),
    u32_field<Track, &Track::duration>("duration"),
    text_field<Track, &Track::download>("download"),
    optional_text_field<Track, &Track::image>("image"),
    optional_text_field<Track, &Track::licenseUrl>("licenseUrl"),
    optional_text_field<Track, &Track::shareUrl>("shareUrl"),
    {"kind", false, &read_kind, &write_kind},
}};

}  // namespace

Result<std::vector<Track>, JsonError> read_music_tracks(JsonReader& reader) {
  std::vector<Track> tracks;
  KR_TRY(reader.begin_array());
  while (true) {
    KR_TRY_ASSIGN(bool more, reader.next_element());
    if (!more) return tracks;
    KR_TRY_ASSIGN(Track track, read_music_record(reader, "Track", kTrackFields));
    tracks.push_back(std::move(track));
  }
}

Result<std::vector<Track>, JsonError> parse_music_library_track(std::string_view text) {
  JsonReader reader(text);
  KR_TRY_ASSIGN(auto tracks, read_music_tracks(reader));
  KR_TRY(reader.finish());
  return tracks;
}

void music_track_to_value(Json::object_t& out, std::string_view key, std::span<const Track> tracks) {
  Json list = Json::array();
  auto& array = *list.get_ptr<Json::array_t*>();
  array.reserve(tracks.size());
  for (const Track& track : tracks) array.push_back(write_music_record(track, kTrackFields));
  out.emplace_back(std::string(key), std::move(list));
}

Track library_asset_track(std::string_view name) {
  Track track;
  track.id = "library:" + session::asset_base_name(name);
  track.name = session::asset_display_title(name);
  const auto slash = name.find('/');
  track.artist = slash == std::string_view::npos ? std::string("Library") : upper_case_first(name.substr(0, slash));
  track.download = std::string(name);
  track.kind = TrackKind::Library;
  return track;
}

}  // namespace kr::library
