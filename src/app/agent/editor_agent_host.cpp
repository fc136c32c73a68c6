#include "app/agent/editor_agent_host.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/agent/agent_options.hpp"
#include "app/agent/host_files.hpp"
#include "app/layers/media_item_file.hpp"
#include "core/progress_cell.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "library/music/music_credit.hpp"
#include "library/music/music_library.hpp"
#include "library/music/music_link.hpp"
#include "library/music/music_names.hpp"
#include "library/music/music_search.hpp"
#include "library/photos/photo_download.hpp"
#include "library/photos/photo_search.hpp"
#include "library/voices/my_voice.hpp"
#include "net/http_client.hpp"
#include "project/config/audio.hpp"
#include "project/editing/transcript_files.hpp"
#include "project/package_folder.hpp"
#include "project/preset/preset_edit.hpp"
#include "project/preset/preset_list.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using agent::TextResult;
using core::Json;

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

bool ends_with_cube(std::string_view name) {
  if (name.size() < 5) return false;
  std::string tail(name.substr(name.size() - 5));
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".cube";
}

// The built-in looks, then the `.cube` entries of the package's assets
// folder in listing order (a name may come twice).
std::vector<std::string> camera_looks(const session::AssetRoots& roots, const fs::path& package_dir) {
  std::vector<std::string> looks = session::list_luts(roots);
  std::error_code error;
  fs::directory_iterator entries(package_dir / "assets", error);
  for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
    const std::string name = core::utf8_lossy(entries->path().filename().string());
    if (ends_with_cube(name)) looks.push_back(name);
  }
  return looks;
}

std::vector<NamedPreset> saved_presets() {
  std::vector<NamedPreset> presets;
  const auto folder = project::presets_dir();
  if (!folder) return presets;
  for (const project::Preset& preset : project::list_presets(*folder)) {
    presets.push_back(NamedPreset{project::preset_name_from_path(preset), preset.path});
  }
  return presets;
}

// Whether a microphone transcript of one of the recording's sessions holds
// a word.
bool has_transcript_words(const session::EditSession& session) {
  const std::size_t sessions = std::max<std::size_t>(session.sources.session_starts_ms.size(), 1);
  for (std::uint32_t n = 0; n < sessions; ++n) {
    auto transcript = project::load_transcript(project::microphone_transcript_path(session.package.path, n));
    if (transcript && *transcript && !(*transcript)->transcript.empty()) return true;
  }
  return false;
}

Json photo_summaries(const std::vector<library::Photo>& photos) {
  Json list = Json::array();
  for (const library::Photo& photo : photos) {
    list.push_back(Json{{"id", photo.id},
                        {"description", optional_text(photo.description)},
                        {"author", optional_text(photo.author)},
                        {"color", optional_text(photo.color)}});
  }
  return list;
}

// The `track` texts of the options document's built-in music.
std::vector<std::string> library_music_names(const Json& options) {
  std::vector<std::string> names;
  const auto* object = options.get_ptr<const Json::object_t*>();
  if (!object) return names;
  const auto music = object->find("music");
  if (music == object->end() || !music->second.is_array()) return names;
  for (const Json& entry : music->second) {
    const auto* fields = entry.get_ptr<const Json::object_t*>();
    if (!fields) continue;
    const auto track = fields->find("track");
    if (track != fields->end() && track->second.is_string()) names.push_back(track->second.get_ref<const std::string&>());
  }
  return names;
}

std::string no_track_message(std::string_view name) {
  return "no track \"" + std::string(name) +
         "\": use a name from get_options music, a Jamendo id from favoriteMusic or search_music, or a music file "
         "in the project";
}

}  // namespace

AgentHostContext agent_host_context(const session::EditSession& session) {
  AgentHostContext context;
  context.package_dir = session.package.path;
  context.video_path = session.sources.display_file;
  context.video_width = session.sources.video_width;
  context.video_height = session.sources.video_height;
  context.asset_roots = session.asset_roots;
  context.has_microphone = !session.sources.microphone_files.empty();
  context.has_system_audio = !session.sources.system_audio_files.empty();
  context.has_camera = !session.sources.camera_files.empty();
  context.has_transcript = has_transcript_words(session);
  return context;
}

EditorAgentHost::EditorAgentHost(AgentHostContext context, std::vector<NamedPreset> presets, Json options,
                                 std::vector<library::Track> known_tracks)
    : context_(std::move(context)),
      presets_(std::move(presets)),
      options_(std::move(options)),
      video_width_(std::max<std::uint32_t>(context_.video_width, 1)),
      video_height_(std::max<std::uint32_t>(context_.video_height, 1)),
      known_tracks_(std::move(known_tracks)) {}

Json EditorAgentHost::host_options() { return options_; }

TextResult<void> EditorAgentHost::host_apply_preset(std::string_view name, project::Project& project) {
  const std::string_view wanted = core::trim_unicode_white_space(name);
  const auto found = std::find_if(presets_.begin(), presets_.end(), [&](const NamedPreset& preset) {
    return core::ascii_iequals(preset.name, wanted);
  });
  if (found == presets_.end()) return fail("no preset named " + std::string(name));
  // Only the first preset of the name is tried, whatever becomes of it.
  auto preset = project::load_preset(found->folder);
  if (!preset) return fail(preset.error().display());
  if (auto there = project::check_package_folder(context_.package_dir); !there) return fail(there.error().message);
  auto applied = project::apply_preset(project.config, *preset, context_.package_dir);
  if (!applied) return fail(applied.error().display());
  return {};
}

TextResult<Json> EditorAgentHost::host_search_photos(std::string_view query) {
  const net::CancelScope cancel_on_abandon(context_.abandon);
  auto reply = library::search_photos(core::trim_unicode_white_space(query), 1);
  if (!reply) return fail(std::move(reply.error()));
  Json summaries = photo_summaries(reply->results);
  KR_TRY(found_photos_.with([&](std::vector<library::Photo>& photos) { photos = std::move(reply->results); }));
  return summaries;
}

TextResult<Json> EditorAgentHost::host_use_photo(std::string_view photo_id) {
  const net::CancelScope cancel_on_abandon(context_.abandon);
  KR_TRY_ASSIGN(const std::optional<library::Photo> photo,
                found_photos_.copy_first([&](const library::Photo& p) { return p.id == photo_id; }));
  if (!photo) return fail(std::string("search_photos first: that id is not in the last results"));
  core::ProgressCell progress{0.0f};
  KR_TRY_ASSIGN(const library::FetchedPhoto fetched,
                library::fetch_unsplash_photo(*photo, context_.package_dir, &progress, context_.repaint));
  // The project names the photo by its file in the assets folder.
  Json record = library::photo_to_json(library::FetchedPhoto{fetched.photo, fetched.image.filename()});
  record["credit"] = library::photo_credit_line(record);
  return record;
}

TextResult<Json> EditorAgentHost::host_search_music(std::string_view query, bool instrumental) {
  const net::CancelScope cancel_on_abandon(context_.abandon);
  KR_TRY_ASSIGN(library::MusicSearchReply reply, library::jamendo_search(query, 1, instrumental, false));
  Json summaries = music_tracks_to_json(reply.results);
  KR_TRY(known_tracks_.with([&](std::vector<library::Track>& known) {
    for (library::Track& track : reply.results) {
      const bool there = std::any_of(known.begin(), known.end(), [&](const library::Track& k) { return k.id == track.id; });
      if (!there) known.push_back(std::move(track));
    }
  }));
  return summaries;
}

TextResult<Json> EditorAgentHost::host_use_music(std::string_view track_id) {
  const net::CancelScope cancel_on_abandon(context_.abandon);
  KR_TRY_ASSIGN(const std::optional<library::Track> track,
                known_tracks_.copy_first([&](const library::Track& t) { return t.id == track_id; }));
  if (!track) return fail(std::string("that id is not in get_options favoriteMusic or a search_music result"));
  core::ProgressCell progress{0.0f};
  KR_TRY_ASSIGN(const std::string file, library::jamendo_download(*track, context_.package_dir, &progress,
                                                                  context_.repaint, context_.music_hosts));
  const std::optional<library::Credit> credit =
      library::read_track_credit(context_.package_dir / "assets", file);
  return Json{{"fileName", file},
              {"name", track->name},
              {"artist", track->artist},
              {"credit", credit ? Json(library::music_credit_line(*credit)) : Json()}};
}

TextResult<Json> EditorAgentHost::host_favorite_music(std::string_view track, bool favorite) {
  library::Library library = library::load_music_library();
  const std::string name(core::trim_unicode_white_space(track));
  const std::string base = session::asset_base_name(name);
  KR_TRY_ASSIGN(std::vector<library::Track> candidates,
                known_tracks_.with([](std::vector<library::Track>& known) { return known; }));
  candidates.insert(candidates.end(), library.recent.begin(), library.recent.end());

  std::string reported;
  const std::vector<std::string> music = library_music_names(options_);
  const auto built_in = std::find_if(music.begin(), music.end(), [&](const std::string& entry) {
    return entry == name || session::asset_base_name(entry) == base;
  });
  const auto known = std::find_if(candidates.begin(), candidates.end(),
                                  [&](const library::Track& candidate) { return candidate.id == name; });
  const std::string_view file = library::last_name_part(name);
  std::error_code error;
  if (built_in != music.end()) {
    const library::Track asset = library::library_asset_track(*built_in);
    library::set_music_favorite(library, asset, favorite);
    reported = asset.name;
  } else if (known != candidates.end()) {
    library::set_music_favorite(library, *known, favorite);
    reported = known->name;
  } else if (!file.empty() && fs::is_regular_file(context_.package_dir / "assets" / file, error)) {
    auto added = library::add_music_favorite(library, context_.package_dir / "assets", file, candidates, favorite);
    if (!added) return fail(added.error().message);
    reported = std::move(*added);
  } else {
    return fail(no_track_message(name));
  }
  return Json{{"name", reported}, {"favorite", favorite}};
}

TextResult<std::string> EditorAgentHost::host_import_audio(std::string_view url) {
  const net::CancelScope cancel_on_abandon(context_.abandon);
  core::ProgressCell progress{0.0f};
  return library::import_audio_link(url, context_.package_dir, &progress, context_.repaint, context_.music_hosts);
}

TextResult<std::string> EditorAgentHost::host_import_file(std::string_view path) {
  const fs::path file = expand_user_path(path);
  KR_TRY(check_local_file(file));
  return import_file_into_assets(context_.package_dir, file);
}

TextResult<std::vector<agent::MotionSection>> EditorAgentHost::host_read_motion_frames() {
  return read_motion_sections(context_.video_path, video_width_, video_height_, abandon(), *context_.motion_cache);
}

TextResult<std::vector<agent::JpegImage>> EditorAgentHost::host_grab_stills(std::span<const double> source_times_ms) {
  std::vector<agent::JpegImage> stills;
  for (const double time_ms : source_times_ms) {
    KR_TRY_ASSIGN(agent::JpegImage still, grab_still(context_.video_path, time_ms, abandon()));
    stills.push_back(std::move(still));
  }
  return stills;
}

TextResult<project::MediaItem> EditorAgentHost::host_add_media_file(std::string_view path) {
  const fs::path file = expand_user_path(path);
  KR_TRY(check_local_file(file));
  return media_item_from_file(context_.package_dir, file);
}

TextResult<agent::NarrationTake> EditorAgentHost::host_synthesize_narration(std::string_view text,
                                                                            std::string_view voice_id, double speed,
                                                                            std::optional<std::string_view> language) {
  if (auto folder = project::package_subfolder(context_.package_dir, "voiceovers"); !folder) {
    return fail(folder.error().text());
  }
  const net::CancelScope cancel_on_abandon(context_.abandon);
  library::NarrationServices services = context_.narration;
  services.cancel = abandon();
  auto take = library::synthesize_narration_take(context_.package_dir, text, voice_id, speed, language, services);
  if (!take) return fail(take.error().message);
  return agent::NarrationTake{take->file_name, take->duration_ms};
}

std::shared_ptr<EditorAgentHost> build_agent_options(const project::Project& project, AgentHostContext context) {
  std::vector<NamedPreset> presets = saved_presets();
  const speech::CloudVoiceCatalogue& catalogue = *context.narration.backend->catalogue;
  const project::AudioConfig& audio = project.config.audio;

  AgentOptionsInputs inputs;
  inputs.wallpapers = session::list_backgrounds(context.asset_roots);
  inputs.music = session::list_background_audio(context.asset_roots);
  inputs.favorites = library::load_music_library().favorites;
  inputs.my_voices = library::list_my_voices();
  inputs.cloud_voices = speech::cloud_voice_list(catalogue);
  inputs.cloned_voice = speech::cloned_cloud_voice(catalogue);
  inputs.narration_language = project::narration_language_code(audio);
  if (audio.krNarrationVoice) {
    inputs.narration_voice = *audio.krNarrationVoice;
    inputs.narration_voice_name = library::narration_voice_label(*audio.krNarrationVoice, catalogue);
  }
  inputs.camera_looks = camera_looks(context.asset_roots, context.package_dir);
  for (const NamedPreset& preset : presets) inputs.presets.push_back(preset.name);
  inputs.has_microphone = context.has_microphone;
  inputs.has_system_audio = context.has_system_audio;
  inputs.has_camera = context.has_camera;
  inputs.has_transcript = context.has_transcript;

  std::vector<library::Track> known = usable_favorites(inputs.favorites);
  Json options = agent_options_document(inputs);
  return std::make_shared<EditorAgentHost>(std::move(context), std::move(presets), std::move(options),
                                           std::move(known));
}

}  // namespace kr::app
