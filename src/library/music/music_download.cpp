#include "library/music/music_download.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstddef>
#include <system_error>

#include "core/files.hpp"
#include "core/project_error.hpp"
#include "core/utf8.hpp"
#include "net/http_client.hpp"
#include "net/url.hpp"
#include "platform/paths.hpp"
#include "library/music/music_credit.hpp"
#include "library/music/music_files.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using music_detail::could_not_save;
using music_detail::music_log;

constexpr std::string_view kJamendoFilePrefix = "jamendo_";
constexpr std::string_view kOwnTrackPrefix = "file:";

// The client of the music downloads. One per download, or one per cover
// job so that its covers share a connection; none outlives its job. What
// starts over https stays there: a redirect to http is refused. Only a link
// the user pasted may be http from the start.
net::ClientSettings download_client_settings(bool https_only) {
  net::ClientSettings settings;
  settings.user_agent = "Kestrova";
  settings.total_timeout = 180s;
  // A server that stalls part way fails the download within a minute.
  settings.low_speed = net::download_low_speed();
  settings.max_redirects = 5;
  // The announced length must count the file's own bytes (limit, progress).
  settings.accept_gzip = false;
  settings.https_only = https_only;
  return settings;
}

bool is_kept_stem_character(char32_t c) {
  if (c == U' ' || c == U'\'' || c == U'(' || c == U')' || c == U',' || c == U'-' || c == U'_') return true;
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

Result<DownloadedFile, std::string> download_with(const net::Client& client, std::string_view url,
                                                  std::uint64_t limit, core::ProgressCell* progress,
                                                  const core::RepaintRequest& repaint) {
  auto response = client.send(net::Request::get(std::string(url)).header("User-Agent", "Kestrova"));
  if (!response) return fail("download failed: " + response.error().display());
  if (response->status() >= 400) return fail("download failed: the server answered " + std::to_string(response->status()));

  DownloadedFile file;
  if (auto disposition = response->header("Content-Disposition")) file.contentDisposition = std::string(*disposition);
  auto body = music_detail::read_limited_body(*response, limit, progress, repaint);
  if (!body) return fail("download failed: " + body.error().display());
  if (!*body) return fail(std::string(kTooLargeMessage));
  file.body = std::move(**body);
  return file;
}

}  // namespace

Result<DownloadedFile, std::string> download_to_memory(std::string_view url, std::uint64_t limit,
                                                       core::ProgressCell* progress, const core::RepaintRequest& repaint) {
  const net::Client client(download_client_settings(url.starts_with("https://")));
  return download_with(client, url, limit, progress, repaint);
}

Result<void, std::string> write_file_atomically(const fs::path& path, std::string_view bytes, std::string_view what) {
  // The error names the file asked for, not the temporary one it failed on.
  if (auto written = core::atomic_write(path, bytes); !written) {
    return fail(could_not_save(path, written.error().text(), what));
  }
  return {};
}

std::optional<std::string_view> sniff_audio_format(std::string_view b) {
  if (b.size() < 12) return std::nullopt;
  const auto at = [&](std::size_t offset, std::string_view magic) { return b.substr(offset, magic.size()) == magic; };
  if (at(0, "FORM") && at(8, "AIF")) return "aiff";
  if (at(0, "ID3")) return "mp3";
  if (at(0, "OggS")) return "ogg";
  if (at(0, "RIFF") && at(8, "WAVE")) return "wav";
  if (at(0, "fLaC")) return "flac";
  if (at(4, "ftyp")) return "m4a";
  if (static_cast<unsigned char>(b[0]) == 0xFF) {
    const auto second = static_cast<unsigned char>(b[1]);
    if ((second & 0xF6) == 0xF0) return "aac";                  // an ADTS frame header
    if (second >= 0xE0 && (second & 0x06) != 0) return "mp3";   // an MPEG audio frame with a layer
  }
  return std::nullopt;
}

std::string safe_file_stem(std::string_view text) {
  std::string out;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size() && kept < kSafeStemLength;) {
    const std::size_t start = i;
    const char32_t c = core::next_code_point(text, i);
    // An ill-formed byte decodes as U+FFFD, a symbol, and is dropped.
    if (!is_kept_stem_character(c)) continue;
    out.append(text.substr(start, i - start));
    ++kept;
  }
  return std::string(core::trim_unicode_white_space(out));
}

bool is_jamendo_url(std::string_view url, const MusicHosts& hosts) {
  constexpr std::string_view kScheme = "https://";
  if (!url.starts_with(kScheme)) return false;
  const std::string_view rest = url.substr(kScheme.size());
  // A fragment ends the host as well: "https://a.test#.jamendo.com" goes to a.test.
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  const std::string_view domain = hosts.jamendo_domain;
  if (domain.empty()) return false;
  const bool named = host == domain ||
                     (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
  if (!named) return false;
  // The host the request would really reach must be the one checked (user
  // information before it is the only difference allowed).
  const auto parts = net::parse_url(url);
  if (!parts) return false;
  const std::string_view reached = parts->host;
  return reached == host || (host.ends_with(reached) && host[host.size() - reached.size() - 1] == '@');
}

std::string track_audio_file_name(const Track& track) {
  switch (track.kind) {
    case TrackKind::Jamendo: return std::string(kJamendoFilePrefix) + safe_file_stem(track.id) + ".mp3";
    case TrackKind::Library: return track.download;
    case TrackKind::Own: {
      std::string_view id = track.id;
      while (id.starts_with(kOwnTrackPrefix)) id.remove_prefix(kOwnTrackPrefix.size());
      return std::string(id);
    }
  }
  return track.download;
}

Result<std::string, std::string> jamendo_download(const Track& track, const fs::path& package_dir,
                                                  core::ProgressCell* progress, const core::RepaintRequest& repaint,
                                                  const MusicHosts& hosts) {
  if (!is_jamendo_url(track.download, hosts)) return fail(std::string("not a Jamendo download"));
  const auto code = cc_licence_code(track.licenseUrl);
  if (!code || (*code != "by" && *code != "by-nc")) {
    return fail(std::string("this track's licence does not allow it under a video"));
  }
  KR_TRY_ASSIGN(const fs::path folder, music_detail::package_assets_folder(package_dir));

  const std::string name = std::string(kJamendoFilePrefix) + safe_file_stem(track.id) + ".mp3";
  const fs::path path = folder / name;
  std::error_code error;
  if (!fs::is_regular_file(path, error)) {
    KR_TRY_ASSIGN(const DownloadedFile file, download_to_memory(track.download, kMusicFileLimit, progress, repaint));
    if (sniff_audio_format(file.body) != "mp3") return fail(std::string("Jamendo did not send an MP3"));
    // The package may have gone during the download; nothing makes it again.
    // The track takes its name only once it is known whole: a server that
    // closes early without having said the length sends a shorter MP3.
    auto temp = music_detail::temp_file_beside(path);
    if (!temp) return fail(music_detail::package_write_failure(package_dir, could_not_save(path, temp.error().message())));
    if (auto written = temp->write(file.body); !written)
      return fail(music_detail::package_write_failure(package_dir, could_not_save(path, written.error().message())));
    if (auto finished = temp->finish(); !finished)
      return fail(music_detail::package_write_failure(package_dir, could_not_save(path, finished.error().message())));
    KR_TRY(music_detail::check_whole_audio(temp->temp_path(), track.duration));
    if (auto replaced = temp->commit(); !replaced)
      return fail(music_detail::package_write_failure(package_dir, could_not_save(path, replaced.error().message())));
  }
  const Credit credit{track.name, track.artist, track.shareUrl, track.licenseUrl};
  if (auto written = write_track_credit(folder, name, credit); !written) {
    music_log()->warn("the credit of {} was not written: {}", name, written.error().display());
  }
  return name;
}

void track_download_worker(core::Sender<MusicJobReply> sender, Track track, fs::path package_dir,
                           std::shared_ptr<core::ProgressCell> progress, core::RepaintRequest repaint, MusicHosts hosts) {
  MusicJobReply reply = jamendo_download(track, package_dir, progress.get(), repaint, hosts);
  if (!reply) music_log()->info("Jamendo track {} not downloaded: {}", track.id, reply.error());
  sender.send(std::move(reply));
  core::request_repaint(repaint);
}

core::Receiver<MusicJobReply> spawn_track_download(Track track, fs::path package_dir, std::shared_ptr<core::ProgressCell> progress,
                                                   core::RepaintRequest repaint, MusicHosts hosts) {
  auto [sender, receiver] = core::make_channel<MusicJobReply>();
  core::spawn_named("music-download", [sender = std::move(sender), track = std::move(track),
                                       package_dir = std::move(package_dir),
                                       progress = std::move(progress), repaint = std::move(repaint),
                                       hosts = std::move(hosts)]() mutable {
    track_download_worker(std::move(sender), std::move(track), std::move(package_dir), std::move(progress),
                          std::move(repaint), std::move(hosts));
  }).detach();
  return std::move(receiver);
}

std::optional<fs::path> jamendo_cover_folder() {
  const auto cache = platform::user_folders().cache;
  if (!cache) return std::nullopt;
  return *cache / "jamendo";
}

void cover_download_worker(core::Sender<CoverReady> sender, fs::path folder, std::vector<CoverJob> jobs,
                           core::RepaintRequest repaint) {
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  // Cover addresses are Jamendo's, https only.
  const net::Client client(download_client_settings(true));
  for (CoverJob& job : jobs) {
    fs::path path = folder / (safe_file_stem(job.id) + ".jpg");
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
      auto file = download_with(client, job.image, kCoverImageLimit, nullptr, repaint);
      if (!file || !write_file_atomically(path, file->body)) continue;
    }
    sender.send(CoverReady{std::move(job.id), std::move(path)});
    core::request_repaint(repaint);
  }
}

}  // namespace kr::library
