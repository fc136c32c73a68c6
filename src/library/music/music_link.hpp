#pragma once
// Audio imported from a link: the address of an audio file on the web (a
// direct link or a Dropbox share link) is fetched into a project folder and
// stored as it came, under a name taken from the answer or the address.
// The content is recognised by its bytes, never by the address, and nothing
// is written before it is known to be audio.
//
// Imports into one folder may run at the same time (the music panel and the
// agent): each claims its name without replacing anything, moving on to the
// next free number when another import took it first, so two imports of one
// name end as "x.mp3" and "x 2.mp3".

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "core/progress_cell.hpp"
#include "library/music/music_download.hpp"
#include "core/repaint.hpp"

namespace kr::library {

// The name used when neither the answer nor the address gives one.
inline constexpr std::string_view kLinkedAudioStem = "linked-audio";

inline constexpr std::string_view kLinkSchemeMessage = "Paste a link that starts with https://";
inline constexpr std::string_view kWebPageMessage =
    "That link opens a web page, not an audio file. Use the page's download link instead.";
inline constexpr std::string_view kNotAudioMessage =
    "That file is not audio Kestrova can play (MP3, M4A, AAC, WAV, OGG, FLAC or AIFF).";

// `text` with every "%" and two hexadecimal digits (either case) made the
// byte they name and every "+" made a space; any other byte, a "%" without
// two digits after it included, is kept. The bytes are then read as UTF-8,
// each ill-formed sequence becoming U+FFFD.
std::string percent_decode_lossy(std::string_view text);

// A Dropbox share link (one holding the Dropbox domain and "/") made a direct
// download: every "dl=0" becomes "dl=1"; without "dl=0", "dl=1" or "raw=1",
// "dl=1" is appended after "&" or "?". Other links come back unchanged.
std::string direct_download_link(std::string_view link, const MusicHosts& hosts = {});

// The file name a Content-Disposition value gives: the first "filename*="
// part (after its last "''", quotes at both ends removed, percent-decoded),
// else the first "filename=" part (quotes removed, as it is). Parts are split
// at ";" and trimmed. None when no part names a file; an empty name when the
// part that does is empty.
std::optional<std::string> content_disposition_file_name(std::string_view value);

// The last part of the address's path (query and fragment cut off, trailing
// "/" removed), percent-decoded; empty without a path.
std::string link_address_file_name(std::string_view link);

// Imports the audio file at `link` into the `assets` folder of the package
// `package_dir` (made when missing, inside the existing package only) and
// returns the name it was stored under: the derived name's stem made safe
// (safe_file_stem, "linked-audio" when empty), the extension of the format
// its bytes show, numbered " 2", " 3", ... when the name is taken. Errors:
// kLinkSchemeMessage (text not starting with "https://" or "http://" once
// trimmed), the messages of download_to_memory (at most kMusicFileLimit),
// kWebPageMessage (no audio and "<html" or "<!doctype" in the first 512
// bytes, in any case), kNotAudioMessage, "the project folder no longer
// exists" when the package went (nothing makes it again), or the folder or
// file that could not be written (no partial file remains). Blocking.
Result<std::string, std::string> import_audio_link(std::string_view link, const std::filesystem::path& package_dir,
                                                   core::ProgressCell* progress, const core::RepaintRequest& repaint,
                                                   const MusicHosts& hosts = {});

// The import thread's body: runs `import_audio_link`, sends its one result
// (ignoring a closed channel), asks for a repaint.
void link_import_worker(core::Sender<MusicJobReply> sender, std::string link, std::filesystem::path package_dir,
                        std::shared_ptr<core::ProgressCell> progress, core::RepaintRequest repaint, MusicHosts hosts = {});

// Starts `link_import_worker` on a thread of its own.
core::Receiver<MusicJobReply> spawn_link_import(std::string link, std::filesystem::path package_dir,
                                                std::shared_ptr<core::ProgressCell> progress, core::RepaintRequest repaint,
                                                MusicHosts hosts = {});

}  // namespace kr::library
