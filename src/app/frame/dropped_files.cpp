#include "app/frame/dropped_files.hpp"
#include "app/editor/my_voice_form.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "core/free_name.hpp"
#include "core/log.hpp"
#include "core/utf8.hpp"
#include "media/audio.hpp"
#include "platform/paths.hpp"
#include "project/package/import.hpp"
#include "project/package/package_files.hpp"
#include "recording/video_probe.hpp"
#include "app/jobs/recorded_takes.hpp"
#include "app/screens/loading.hpp"
#include "app/editor/editor_state.hpp"
#include "app/services/file_kinds.hpp"

namespace kr::app {

namespace fs = std::filesystem;

namespace {

// The samples are decoded at this rate, so a sample count / 16 is a length
// in milliseconds.
constexpr std::uint32_t kVoiceSampleRate = 16000;

bool has_path(const fs::path& path) { return !path.empty(); }

// "HHMMSSmmm" of the local time.
std::string local_clock_digits(std::chrono::system_clock::time_point at) {
  const auto since_epoch = at.time_since_epoch();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch - seconds).count();
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  localtime_r(&whole, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  return text;
}

// The copy's name split so that a taken name gets its number before the
// extension: "dropped-…-take" and ".wav".
std::pair<std::string, std::string> copy_stem_and_extension(std::string_view prefix, const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {std::string(prefix) + name, ""};
  return {std::string(prefix) + name.substr(0, dot), name.substr(dot)};
}

}  // namespace

bool has_own_package_name(const fs::path& path) { return path_extension(path) == project::kPackageExtension; }

bool is_appendable_package(const fs::path& path) {
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(path, error))) return false;
  return has_own_package_name(path) && project::is_project_package(path);
}

void route_dropped_files(DropPlace place, std::span<const fs::path> dropped, DropSlots& slots) {
  for (const fs::path& file : dropped) {
    if (!has_path(file)) continue;
    if (place.editor && place.my_voice_form_open && is_audio_file(file)) {
      slots.voice.push_back(file);
    } else if (is_openable_path(file)) {
      // A package that merely carries our extension, or one in another
      // letter case, is opened (after the open one is saved), not appended.
      if (place.editor && (recording::is_video_file(file) || is_appendable_package(file))) {
        slots.append = file;
      } else {
        slots.open = file;
      }
    } else {
      slots.refused.push_back(file);
    }
  }
}

std::optional<DropPrompt> drop_prompt(DropPlace place, std::span<const fs::path> hovered) {
  std::vector<fs::path> files;
  std::copy_if(hovered.begin(), hovered.end(), std::back_inserter(files), has_path);
  if (files.empty()) return std::nullopt;
  auto any = [&](auto test) { return std::any_of(files.begin(), files.end(), test); };

  if (place.editor && place.my_voice_form_open && any(is_audio_file))
    return DropPrompt{"Drop to use the recording for My voice", 16};
  if (any(is_openable_path)) {
    if (any(recording::is_video_file))
      return DropPrompt{place.editor ? "Drop to add the video to the end of this project" : "Drop the video to make a project",
                        16};
    if (place.editor && any(is_appendable_package)) return DropPrompt{"Drop to add the project to the end of this one", 16};
    if (any(is_recording_folder)) return DropPrompt{"Drop the recording to make a project", 16};
    return DropPrompt{"Drop to open the project", 16};
  }
  return DropPrompt{"Only projects and videos (MP4, MOV, M4V) can be opened here", 14};
}

std::string dropped_file_name(const fs::path& path) {
  const fs::path last = path.filename();
  if (last.empty()) return "recording";
  return core::utf8_lossy(last.string());
}

Result<VoiceRecordingCopy, std::string> copy_voice_recording(const fs::path& folder, const fs::path& source,
                                                             std::chrono::system_clock::time_point local_time) {
  const std::string name = dropped_file_name(source);
  auto refused = [&](const std::string& reason) { return fail("Could not use " + name + ": " + reason); };

  // A folder that cannot be made shows as the copy's failure just below.
  std::error_code error;
  fs::create_directories(folder, error);
  const auto [stem, extension] = copy_stem_and_extension("dropped-" + local_clock_digits(local_time) + "-", name);
  auto claimed = core::claim_free_file(folder, stem, extension);
  if (!claimed) return refused(claimed.error().display());
  const fs::path target = claimed->path;
  (void)claimed->file.close();

  // Only the file claimed above is ever removed: an earlier drop's copy of
  // the same name stays.
  auto discard = [&](const std::string& reason) {
    std::error_code ignored;
    fs::remove(target, ignored);
    return refused(reason);
  };
  if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, error)) return discard(error.message());
  auto audio = media::decode_audio(target, kVoiceSampleRate, 1, std::nullopt);
  if (!audio) return discard(audio.error().display());
  const double samples = audio->samples ? static_cast<double>(audio->samples->size()) : 0.0;
  return VoiceRecordingCopy{target, samples / (kVoiceSampleRate / 1000.0)};
}

bool is_same_project(const fs::path& dropped, const fs::path& open_package) {
  if (dropped == open_package) return true;
  std::error_code error;
  const fs::path a = fs::canonical(dropped, error);
  if (error) return false;
  const fs::path b = fs::canonical(open_package, error);
  if (error) return false;
  return a == b;
}

DropPlace drop_place(App& app) {
  EditorState* editor = app.editor();
  return {editor != nullptr, editor && editor->my_voice.open};
}

void add_voice_recordings(MyVoiceState& form, std::span<const fs::path> voice) {
  if (voice.empty()) return;
  const auto folder = my_voice_recordings_folder();
  for (const fs::path& file : voice) {
    auto copy = folder ? copy_voice_recording(*folder, file, std::chrono::system_clock::now())
                       : Result<VoiceRecordingCopy, std::string>(
                             fail("Could not use " + dropped_file_name(file) + ": there is no per-user cache folder"));
    if (!copy) {
      form.message = std::move(copy).error();
      continue;
    }
    form.chosen.push_back(copy->file);
    form.recordings.push_back(VoiceSample{copy->file, dropped_file_name(file), copy->length_ms});
    form.message.reset();
  }
}

void append_or_refuse(App& app, Frame& frame, const std::optional<fs::path>& append) {
  EditorState* editor = app.editor();
  if (!editor || !append) return;
  if (is_same_project(*append, editor->package_path())) {
    app.error_message = std::string(kAppendSelfMessage);
    return;
  }
  start_append_job(app, frame, *append);
}

FrameHooks::Step dropped_files_step(DropPromptPainter paint) {
  return [paint = std::move(paint)](App& app, Frame& frame) {
    const DropPlace place = drop_place(app);
    DropSlots slots;
    route_dropped_files(place, frame.input.dropped_files, slots);
    // A drop replaces an open request of the command line or the tray
    // (except during a recording, which an open would end).
    if (slots.open) request_open(app, frame, std::move(*slots.open), "drop");
    if (paint) {
      if (auto prompt = drop_prompt(place, frame.input.hovered_files)) paint(app, frame, *prompt);
    }
    if (EditorState* editor = app.editor()) add_voice_recordings(editor->my_voice, slots.voice);
    append_or_refuse(app, frame, slots.append);
    if (!slots.refused.empty() && !slots.open && !slots.append && slots.voice.empty()) {
      app.error_message = unopenable_file_text(slots.refused.front());
      core::logger("kestrova::app")->warn("{}", *app.error_message);
    }
  };
}

}  // namespace kr::app
