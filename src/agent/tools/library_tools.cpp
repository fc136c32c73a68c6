#include "agent/tools/library_tools.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "agent/items/item_tools.hpp"
#include "agent/tools/inputs.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "project/timeline/media.hpp"

namespace kr::agent {
namespace {

constexpr double kQuietMusic = 0.2;
constexpr double kMusicUnderVoice = 0.3;

// The audio formats music may be imported in, by extension.
constexpr std::array<std::string_view, 8> kMusicExtensions = {"mp3", "m4a", "aac", "wav",
                                                              "ogg", "flac", "aiff", "aif"};

// Elements of a list answer, 0 for anything else.
std::size_t list_count(const core::Json& value) { return value.is_array() ? value.size() : 0; }

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The text after the last "." of the file name of `path`, lower-cased
// (ASCII); empty without one.
std::string extension_of(std::string_view path) {
  const std::string_view name = path.substr(path.find_last_of('/') + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return core::ascii_lower(name.substr(dot + 1));
}

// Refuses a file of this computer that is not of the kind `use_as` needs.
TextResult<void> check_import_kind(std::string_view path, std::string_view use_as) {
  if (use_as == "background") {
    if (project::media_kind_of_path(std::string(path)) != project::MediaKind::Image) {
      return fail(std::string("only an image can be a background"));
    }
  } else if (use_as == "music") {
    const std::string extension = extension_of(path);
    if (std::find(kMusicExtensions.begin(), kMusicExtensions.end(), extension) ==
        kMusicExtensions.end()) {
      return fail(std::string("only an audio file can be music"));
    }
  } else if (extension_of(path) != "cube") {
    return fail(std::string("only a .cube file can be a camera look"));
  }
  return {};
}

// Takes member `key` out of `object`: the last member moves into its place,
// the others keep their order. The member's value, or none.
std::optional<core::Json> take_member(core::Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  auto found = object.find(std::string(key));
  if (found == object.end()) return std::nullopt;
  core::Json value = std::move(found.value());
  const auto last = std::prev(object.end());
  if (found != last) {
    const std::string last_key = last.key();
    core::Json last_value = std::move(last.value());
    core::Json rebuilt = core::Json::object();
    for (auto it = object.begin(); it != last; ++it) {
      if (it == found) {
        rebuilt[last_key] = std::move(last_value);
      } else {
        rebuilt[it.key()] = std::move(it.value());
      }
    }
    object = std::move(rebuilt);
  } else {
    object.erase(found);
  }
  return value;
}

}  // namespace

ToolAnswer apply_preset_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const std::string name, input_required_text(input, "name"));
  KR_TRY_ASSIGN(AgentHost* const host, require_host(context));
  project::Project copy = context.project;
  KR_TRY(host->host_apply_preset(name, copy));
  context.project = std::move(copy);
  return tool_edit(core::Json{{"ok", true}}, "Applied preset " + name);
}

ToolAnswer search_photos_tool(ToolContext& context, const core::Json& input) {
  const std::string query(input_text(input, "query").value_or(""));
  KR_TRY_ASSIGN(AgentHost* const host, require_host(context));
  KR_TRY_ASSIGN(core::Json photos, host->host_search_photos(query));
  const std::size_t n = list_count(photos);
  return tool_reading(core::Json{{"photos", std::move(photos)}},
                      "Searched Unsplash for " + in_quotes(query) + " (" + std::to_string(n) +
                          " photos)");
}

ToolAnswer use_photo_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const std::string id, input_required_text(input, "id"));
  KR_TRY_ASSIGN(AgentHost* const host, require_host(context));
  KR_TRY_ASSIGN(core::Json record, host->host_use_photo(id));
  const std::optional<core::Json> credit = take_member(record, "credit");
  const auto author = input_text(record, "author");
  const std::string summary = "Background: photo by " + std::string(author.value_or("Unsplash"));
  project::Background& background = context.project.config.styles.background;
  background.type = "unsplash";
  background.unsplash = std::move(record);
  return tool_edit(core::Json{{"ok", true}, {"credit", credit.value_or(core::Json())}}, summary);
}

ToolAnswer search_music_tool(ToolContext& context, const core::Json& input) {
  const std::string query(input_text(input, "query").value_or(""));
  const bool instrumental = input_bool(input, "instrumental").value_or(true);
  KR_TRY_ASSIGN(AgentHost* const host, require_host(context));
  KR_TRY_ASSIGN(core::Json tracks, host->host_search_music(query, instrumental));
  const std::size_t n = list_count(tracks);
  return tool_reading(core::Json{{"tracks", std::move(tracks)}},
                      "Searched Jamendo for " + in_quotes(query) + " (" + std::to_string(n) +
                          " tracks)");
}

ToolAnswer use_music_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const std::string id, input_required_text(input, "id"));
  KR_TRY_ASSIGN(AgentHost* const host, require_host(context));
  KR_TRY_ASSIGN(const core::Json record, host->host_use_music(id));
  const auto file = input_text(record, "fileName");
  if (!file) return fail(std::string("the download gave no file"));
  core::Json music{{"track", *file}};
  if (const core::Json* volume = core::json_member(input, "volume")) music["volume"] = *volume;
  FamilyAnswer set = run_item_tool(context, "set_music", music);
  if (!set) return fail(std::string("no music setting"));
  KR_TRY(*set);
  const auto name = input_text(record, "name");
  const auto artist = input_text(record, "artist");
  const std::string label =
      name && artist ? in_quotes(*name) + " by " + std::string(*artist) : std::string(*file);
  const core::Json* credit = core::json_member(record, "credit");
  return tool_edit(core::Json{{"ok", true},
                              {"track", *file},
                              {"credit", credit ? *credit : core::Json()}},
                   "Music: " + label);
}

ToolAnswer favorite_music_tool(ToolContext& context, const core::Json& input) {
  const bool favorite = input_bool(input, "favorite").value_or(true);
  std::string track(core::trim_unicode_white_space(input_text(input, "track").value_or("")));
  if (track.empty()) {
    const auto& playing = context.project.config.audio.backgroundAudioFileName;
    if (!playing) return fail(std::string("no background music is playing: name the track"));
    track = *playing;
  }
  KR_TRY_ASSIGN(AgentHost* const host, require_host(context));
  KR_TRY_ASSIGN(const core::Json answer, host->host_favorite_music(track, favorite));
  const std::string name(input_text(answer, "name").value_or(track));
  return tool_reading(core::Json{{"ok", true}, {"name", name}, {"favorite", favorite}},
                      favorite ? "Added " + in_quotes(name) + " to favorites"
                               : "Removed " + in_quotes(name) + " from favorites");
}

ToolAnswer import_file_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const std::string path, input_required_text(input, "path"));
  KR_TRY_ASSIGN(const std::string use_as, input_required_text(input, "use_as"));
  if (use_as != "background" && use_as != "music" && use_as != "camera_look") {
    return fail("unknown use_as " + use_as);
  }
  const std::string_view trimmed = core::trim_unicode_white_space(path);
  const bool link = trimmed.starts_with("https://") || trimmed.starts_with("http://");
  if (link && use_as != "music") {
    return fail(std::string(
        "only music can be imported from a link; for a background photo use search_photos"));
  }
  if (!link) KR_TRY(check_import_kind(trimmed, use_as));
  KR_TRY_ASSIGN(AgentHost* const host, require_host(context));
  KR_TRY_ASSIGN(const std::string file,
                link ? host->host_import_audio(path) : host->host_import_file(path));

  project::Config& config = context.project.config;
  if (use_as == "background") {
    config.styles.background.type = "image";
    config.styles.background.image = core::Json(file);
  } else if (use_as == "camera_look") {
    config.camera.lut = file;
  } else {
    config.audio.backgroundAudioFileName = file;
    config.audio.muteBackgroundAudio = false;
    if (config.audio.backgroundAudioVolume < kQuietMusic) {
      config.audio.backgroundAudioVolume = kMusicUnderVoice;
    }
  }
  return tool_edit(core::Json{{"fileName", file}}, "Imported " + file);
}

}  // namespace kr::agent
