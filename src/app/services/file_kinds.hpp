#pragma once
// What kind of thing a path names, as the shell decides what it can open:
// its extension, an audio file, a recording folder, a project package or a
// video, and the message for a file it cannot open.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kr::app {

// The extension of the other recorder's project packages ("kestrova" is
// project::kPackageExtension).
inline constexpr std::string_view kRuzadevoridiExtension = "ruzadevoridi";

// True when `extension` is exactly "kestrova" (project::kPackageExtension)
// or "ruzadevoridi".
bool is_package_extension(std::string_view extension);

// The extension of a path's last component: the text after its last ".",
// absent when there is none or the component's only "." is its first
// character ("x." gives ""). A trailing separator is not a component.
std::optional<std::string> path_extension(const std::filesystem::path& path);

// True when the extension, in any ASCII letter case, is one of wav, mp3, m4a,
// aac, ogg, aif, caf, flac and aiff. The file need not exist.
bool is_audio_file(const std::filesystem::path& path);

// Whether `path` is a recording folder: a folder holding `metadata.json`
// that is not a project package. Asked following links; an error counts as
// false.
bool is_recording_folder(const std::filesystem::path& path);

// True when the shell can open `path` as a project: an existing video file
// (`recording::is_video_file`), a recording folder (`is_recording_folder`),
// or a name whose extension is "kestrova" or "ruzadevoridi" in any letter
// case (whether or not it exists).
bool is_openable_path(const std::filesystem::path& path);

// What a file the program cannot open is told with (a WebM or MP3, a picture,
// a stray document): "Kestrova cannot open “<file name>”. It opens Kestrova
// and Ruzadevoridi projects, recordings, and videos in MP4, MOV or M4V."
std::string unopenable_file_text(const std::filesystem::path& path);

}  // namespace kr::app
