#include "agent/testing/fake_host.hpp"

#include "core/json/json_writer.hpp"

namespace kr::agent::testing {
namespace {

// The answer of an operation nothing was scripted for.
template <class Handler, class... Args>
auto answer(const Handler& handler, std::string_view operation, Args&&... args)
    -> decltype(handler(std::forward<Args>(args)...)) {
  if (!handler) return fail("FakeHost: nothing scripted for " + std::string(operation));
  return handler(std::forward<Args>(args)...);
}

core::Json text(std::string_view value) { return std::string(value); }

}  // namespace

std::vector<FakeHost::Call> FakeHost::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> FakeHost::call_texts() const {
  std::vector<std::string> lines;
  for (const Call& call : calls()) {
    lines.push_back(call.operation + " " + core::write_json_compact(call.arguments));
  }
  return lines;
}

void FakeHost::clear_calls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

void FakeHost::record(std::string_view operation, core::Json arguments) {
  std::lock_guard lock(mutex_);
  calls_.push_back({std::string(operation), std::move(arguments)});
}

core::Json FakeHost::host_options() {
  record("host_options", core::Json::object());
  return options_handler ? options_handler() : options;
}

TextResult<void> FakeHost::host_apply_preset(std::string_view name, project::Project& project) {
  record("host_apply_preset", {{"name", text(name)}});
  return answer(apply_preset, "host_apply_preset", name, project);
}

TextResult<core::Json> FakeHost::host_search_photos(std::string_view query) {
  record("host_search_photos", {{"query", text(query)}});
  return answer(search_photos, "host_search_photos", query);
}

TextResult<core::Json> FakeHost::host_use_photo(std::string_view photo_id) {
  record("host_use_photo", {{"id", text(photo_id)}});
  return answer(use_photo, "host_use_photo", photo_id);
}

TextResult<core::Json> FakeHost::host_search_music(std::string_view query, bool instrumental) {
  record("host_search_music", {{"query", text(query)}, {"instrumental", instrumental}});
  return answer(search_music, "host_search_music", query, instrumental);
}

TextResult<core::Json> FakeHost::host_use_music(std::string_view track_id) {
  record("host_use_music", {{"id", text(track_id)}});
  return answer(use_music, "host_use_music", track_id);
}

TextResult<core::Json> FakeHost::host_favorite_music(std::string_view track, bool favorite) {
  record("host_favorite_music", {{"track", text(track)}, {"favorite", favorite}});
  return answer(favorite_music, "host_favorite_music", track, favorite);
}

TextResult<std::string> FakeHost::host_import_audio(std::string_view url) {
  record("host_import_audio", {{"url", text(url)}});
  return answer(import_audio, "host_import_audio", url);
}

TextResult<std::string> FakeHost::host_import_file(std::string_view path) {
  record("host_import_file", {{"path", text(path)}});
  return answer(import_file, "host_import_file", path);
}

TextResult<std::vector<MotionSection>> FakeHost::host_read_motion_frames() {
  record("host_read_motion_frames", core::Json::object());
  return answer(read_motion_frames, "host_read_motion_frames");
}

TextResult<std::vector<JpegImage>> FakeHost::host_grab_stills(
    std::span<const double> source_times_ms) {
  core::Json times = core::Json::array();
  for (double t : source_times_ms) times.push_back(t);
  record("host_grab_stills", {{"times", std::move(times)}});
  return answer(grab_stills, "host_grab_stills", source_times_ms);
}

TextResult<project::MediaItem> FakeHost::host_add_media_file(std::string_view path) {
  record("host_add_media_file", {{"path", text(path)}});
  return answer(add_media_file, "host_add_media_file", path);
}

TextResult<NarrationTake> FakeHost::host_synthesize_narration(
    std::string_view text_to_read, std::string_view voice_id, double speed,
    std::optional<std::string_view> language) {
  record("host_synthesize_narration",
         {{"text", text(text_to_read)},
          {"voice", text(voice_id)},
          {"speed", speed},
          {"language", language ? text(*language) : core::Json(nullptr)}});
  return answer(synthesize_narration, "host_synthesize_narration", text_to_read, voice_id, speed,
                language);
}

}  // namespace kr::agent::testing
