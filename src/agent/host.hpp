#pragma once
// The application's side of the agent's tools.
//
// The tools edit the request's own copy of the project (tools/tool_context.hpp)
// and reach the editor only through this interface, for what only the
// application has: its option lists, saved presets, photo and music searches
// and downloads, files on this computer, frames of the recording and narration
// synthesis. The application implements it once and builds a fresh instance
// for every agent request; the request's ToolContext holds it as an optional
// shared handle, and a tool that needs it while there is none fails with
// "not available here (no editor)" (require_host) without calling anything.
//
// Contract shared by every operation:
// - Operations are called on the agent's request thread, one at a time, and
//   may block for long (network, ffmpeg, speech synthesis); the GUI thread
//   never calls them. An implementation guards whatever it shares with other
//   threads itself.
// - A failure is an error text for the model: a short phrase or sentence
//   ("search_photos first: that id is not in the last results") that the tool
//   passes on unchanged as its own error. No operation ends the request.
// - Operations that keep search results between calls (photos, music) guard
//   them with a lock; when that lock is unusable they answer "busy".
// - Nothing an operation does to files is undone when a later step of the
//   same tool fails (a copied file stays in the package's assets).
//
// The thirteen operations keep this order; implementations and fakes list
// them in it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agent/motion_section.hpp"
#include "agent/text_result.hpp"
#include "core/json/json.hpp"
#include "project/document/project.hpp"
#include "project/timeline/media.hpp"

namespace kr::agent {

// One complete JPEG file.
using JpegImage = std::vector<std::uint8_t>;

// A narration take the host has written: the WAV file's name inside the
// package's `voiceovers` folder and the take's length (samples x 1000 /
// 24000).
struct NarrationTake {
  std::string file_name;
  double duration_ms = 0;
};

class AgentHost {
 public:
  virtual ~AgentHost() = default;

  // 0. The options document prepared when the request started (wallpapers,
  //    music, favourite tracks, voices, cursor sets, camera looks, presets,
  //    recorded audio tracks, ...): a JSON object, a fresh copy per call.
  virtual core::Json host_options() = 0;

  // 1. Loads the user's saved preset `name` and applies it to `project` in
  //    place, copying the preset's assets into the package. On an error the
  //    project may be partly changed; the caller's call guard puts it back.
  virtual TextResult<void> host_apply_preset(std::string_view name,
                                             project::Project& project) = 0;

  // 2. Searches Unsplash photos (first page) for `query`; gives a JSON list
  //    of {"id", "description", "author", "color"} and remembers the photos
  //    for host_use_photo, replacing the last search's.
  virtual TextResult<core::Json> host_search_photos(std::string_view query) = 0;

  // 3. Downloads one photo of the last search into the package's assets; gives
  //    the photo's record as a JSON object with an added "credit" line. An id
  //    that the last search did not give: "search_photos first: that id is not
  //    in the last results".
  virtual TextResult<core::Json> host_use_photo(std::string_view photo_id) = 0;

  // 4. Searches Jamendo (Creative Commons BY tracks, instrumental ones only
  //    when asked); gives a JSON list of {"id", "name", "artist", "seconds",
  //    "license"} and adds the tracks to those host_use_music may use.
  virtual TextResult<core::Json> host_search_music(std::string_view query,
                                                   bool instrumental) = 0;

  // 5. Downloads a favourite or found track into the package's assets; gives
  //    {"fileName", "name", "artist", "credit"}. Any other id: "that id is not
  //    in get_options favoriteMusic or a search_music result".
  virtual TextResult<core::Json> host_use_music(std::string_view track_id) = 0;

  // 6. Adds `track` (a library track's name, a Jamendo id or a music file of
  //    the project) to the user's favourites, or takes it out; gives a JSON
  //    object with the track's display "name" and its "favorite" state.
  virtual TextResult<core::Json> host_favorite_music(std::string_view track,
                                                     bool favorite) = 0;

  // 7. Downloads an audio file from an http or https link into the package's
  //    assets as music; gives its file name there.
  virtual TextResult<std::string> host_import_audio(std::string_view url) = 0;

  // 8. Copies a file of this computer ("~" at the start stands for the home
  //    folder) into the package's assets; gives its file name there. Errors:
  //    "no file at " + path, "not a file", "could not copy it into the
  //    project: " + cause.
  virtual TextResult<std::string> host_import_file(std::string_view path) = 0;

  // 9. The motion sections of the whole recording's video, in time order and
  //    in source time; "could not read the video" when it cannot be measured.
  virtual TextResult<std::vector<MotionSection>> host_read_motion_frames() = 0;

  // 10. One JPEG still of the recording per source time, in the given order;
  //     the first time that fails ends the call with its error. No times give
  //     no stills.
  virtual TextResult<std::vector<JpegImage>> host_grab_stills(
      std::span<const double> source_times_ms) = 0;

  // 11. Checks a picture or video file of this computer and copies it into the
  //     package; gives the media item for the scene's media list.
  virtual TextResult<project::MediaItem> host_add_media_file(std::string_view path) = 0;

  // 12. Reads `text` aloud with `voice_id` at `speed` (1 is normal) in
  //     `language` (none: English) into a take in the package's `voiceovers`
  //     folder, its transcript stored for captions.
  virtual TextResult<NarrationTake> host_synthesize_narration(
      std::string_view text, std::string_view voice_id, double speed,
      std::optional<std::string_view> language) = 0;
};

}  // namespace kr::agent
