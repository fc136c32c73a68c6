#pragma once
// The editor's side of the agent: the AgentHost of one agent request
// (agent/host.hpp holds the contract of every operation).
//
// The agent panel builds one host per request, on the GUI thread, with
// build_agent_options: the saved presets, the options document
// (app/agent/agent_options.hpp) and the favourite tracks the agent may use
// are read then, once, and stay as they were for the whole request. The
// request's thread then calls the operations one at a time. The host never
// reaches into the editor: what it needs of the open project comes in an
// AgentHostContext, which the editor fills from its EditSession
// (agent_host_context) and completes with its services:
//
//   app::AgentHostContext context = app::agent_host_context(editor.session);
//   context.repaint = repaint_handle;           // downloads ask for frames
//   context.abandon = run->abandon;             // the editor is closing
//   tool_context.host = app::build_agent_options(editor.session.package.project, std::move(context));
//
// Files the host brings in go below the package folder: `assets` (files,
// photos, music, preset assets), `media` (overlays) and `voiceovers`
// (narration takes), each made when missing, and only while the package
// folder is there: once it has gone every writing operation answers "the
// project folder no longer exists" and nothing is made again. A file of
// this computer never replaces one of the package (another of its name gets
// a free name).
//
// The host's two result lists (the last photo search, the tracks it may
// use) are each under a lock of their own, held only to look up, copy or
// extend them; network and ffmpeg work runs without a lock. A list broken by
// a failure part-way through a change answers "busy" from then on.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agent/host.hpp"
#include "app/agent/guarded_list.hpp"
#include "app/agent/host_video.hpp"
#include "core/json/json.hpp"
#include "core/repaint.hpp"
#include "library/music/music_download.hpp"
#include "library/music/music_track.hpp"
#include "library/narration/narration_read.hpp"
#include "library/photos/photo.hpp"
#include "project/document/project.hpp"
#include "session/assets.hpp"
#include "session/edit_session.hpp"

namespace kr::app {

// What one request's host works with, filled by the editor.
struct AgentHostContext {
  // The open package's folder.
  std::filesystem::path package_dir;
  // The recording's screen video (its first session's file) and its size in
  // pixels (0 when unknown).
  std::filesystem::path video_path;
  std::uint32_t video_width = 0;
  std::uint32_t video_height = 0;
  // The program's asset folders (wallpapers, built-in music and looks).
  session::AssetRoots asset_roots;
  // What the recording holds.
  bool has_microphone = false;
  bool has_system_audio = false;
  bool has_camera = false;
  // The recording's transcript has at least one word.
  bool has_transcript = false;

  // How narration takes are read; its backend's catalogue is also the one
  // the options document lists the cloud voices of. The backend must outlive
  // the host.
  library::NarrationServices narration;
  // The music services' domains (tests route them to a loopback server).
  library::MusicHosts music_hosts;
  // Asked for a frame while downloads run; may be empty.
  core::RepaintRequest repaint;
  // Set when nobody waits for the request any more (the editor is closing):
  // every operation in progress ends within a moment with an error: its
  // network requests are cancelled, its ffmpeg children die and a speech
  // reading stops between pieces. Null: never.
  std::shared_ptr<const std::atomic<bool>> abandon;
  // Where motion measurements are kept; the process's one unless a test
  // brings its own. Must outlive the host.
  MotionCache* motion_cache = &process_motion_cache();
};

// The context of `session`'s package and recording: its folder, the screen's
// first file and size, the asset roots, whether it has a microphone, system
// sound, a camera and a transcript with words (the microphone transcripts of
// its sessions); the services keep their defaults.
AgentHostContext agent_host_context(const session::EditSession& session);

// One saved preset as the host may apply it.
struct NamedPreset {
  std::string name;  // project::preset_name_from_path
  std::filesystem::path folder;
};

class EditorAgentHost final : public agent::AgentHost {
 public:
  // Prefer build_agent_options, which gathers the lists.
  EditorAgentHost(AgentHostContext context, std::vector<NamedPreset> presets, core::Json options,
                  std::vector<library::Track> known_tracks);
  EditorAgentHost(const EditorAgentHost&) = delete;
  EditorAgentHost& operator=(const EditorAgentHost&) = delete;

  core::Json host_options() override;
  agent::TextResult<void> host_apply_preset(std::string_view name, project::Project& project) override;
  agent::TextResult<core::Json> host_search_photos(std::string_view query) override;
  agent::TextResult<core::Json> host_use_photo(std::string_view photo_id) override;
  agent::TextResult<core::Json> host_search_music(std::string_view query, bool instrumental) override;
  agent::TextResult<core::Json> host_use_music(std::string_view track_id) override;
  agent::TextResult<core::Json> host_favorite_music(std::string_view track, bool favorite) override;
  agent::TextResult<std::string> host_import_audio(std::string_view url) override;
  agent::TextResult<std::string> host_import_file(std::string_view path) override;
  agent::TextResult<std::vector<agent::MotionSection>> host_read_motion_frames() override;
  agent::TextResult<std::vector<agent::JpegImage>> host_grab_stills(std::span<const double> source_times_ms) override;
  agent::TextResult<project::MediaItem> host_add_media_file(std::string_view path) override;
  agent::TextResult<agent::NarrationTake> host_synthesize_narration(std::string_view text, std::string_view voice_id,
                                                                    double speed,
                                                                    std::optional<std::string_view> language) override;

  // The saved presets, in list order.
  const std::vector<NamedPreset>& presets() const { return presets_; }
  // The recording's video size, each side at least 1.
  std::uint32_t video_width() const { return video_width_; }
  std::uint32_t video_height() const { return video_height_; }

 private:
  const std::atomic<bool>* abandon() const { return context_.abandon.get(); }

  const AgentHostContext context_;
  const std::vector<NamedPreset> presets_;
  const core::Json options_;
  const std::uint32_t video_width_;
  const std::uint32_t video_height_;
  GuardedList<library::Photo> found_photos_;
  GuardedList<library::Track> known_tracks_;
};

// Builds the host of one request for `project` (read for its narration
// voice and language only) and `context`, on the GUI thread: the presets of
// project::presets_dir (none without HOME), the options document (wallpapers,
// built-in music and looks from the asset roots, then the `.cube` files of
// the package's `assets` folder in listing order, duplicates kept; the music
// library's favourites; the own voices; the narration services' catalogue)
// and the usable favourites as the tracks host_use_music may take. Every
// source that is missing or unreadable gives an empty list; never fails.
std::shared_ptr<EditorAgentHost> build_agent_options(const project::Project& project, AgentHostContext context);

}  // namespace kr::app
