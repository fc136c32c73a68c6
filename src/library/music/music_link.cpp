#include "library/music/music_link.hpp"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include "core/project_error.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "library/music/music_files.hpp"
#include "library/music/music_library.hpp"
#include "library/music/music_names.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;

using music_detail::could_not_save;
using music_detail::music_log;

constexpr std::size_t kWebPageProbe = 512;

std::string trimmed(std::string_view text) {
  const std::string valid = core::utf8_lossy(text);
  return std::string(core::trim_unicode_white_space(valid));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view strip_quotes(std::string_view text) {
  while (text.starts_with('"')) text.remove_prefix(1);
  while (text.ends_with('"')) text.remove_suffix(1);
  return text;
}

bool looks_like_web_page(std::string_view body) {
  // The markers are ASCII, and no other character lower-cases into one of
  // their letters, so ASCII lower case finds what full lower case would.
  const std::string probe = core::ascii_lower(core::utf8_lossy(body.substr(0, kWebPageProbe)));
  return probe.find("<html") != std::string::npos || probe.find("<!doctype") != std::string::npos;
}

// Writes `body` into `folder` under the first free name for stem and
// extension, claimed without replacing what another import put there.
Result<std::string, std::string> store_under_free_name(const fs::path& folder, std::string_view stem,
                                                       std::string_view extension, std::string_view body) {
  const fs::path first = folder / unique_file_path(folder, stem, extension);
  auto file = music_detail::temp_file_beside(first);
  if (!file) return fail(could_not_save(first, file.error().message()));
  // On any failure the partial file goes away with `file`.
  if (auto written = file->write(body); !written) return fail(could_not_save(first, written.error().message()));
  if (auto finished = file->finish(); !finished) return fail(could_not_save(first, finished.error().message()));
  // Only a whole sound file takes a name: a server that closes early without
  // having said the length sends what looks like a whole body.
  KR_TRY(music_detail::check_whole_audio(file->temp_path()));
  auto claimed = music_detail::claim_free_name(*file, folder, stem, extension);
  if (!claimed) return fail(could_not_save(first, claimed.error().message()));
  return std::move(*claimed);
}

}  // namespace

std::string percent_decode_lossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(c == '+' ? ' ' : c);
  }
  return core::utf8_lossy(bytes);
}

std::string direct_download_link(std::string_view link, const MusicHosts& hosts) {
  std::string out(link);
  if (hosts.dropbox_domain.empty() || out.find(hosts.dropbox_domain + "/") == std::string::npos) return out;
  if (out.find("dl=0") != std::string::npos) {
    for (std::size_t at = out.find("dl=0"); at != std::string::npos; at = out.find("dl=0", at + 4)) out[at + 3] = '1';
  } else if (out.find("dl=1") == std::string::npos && out.find("raw=1") == std::string::npos) {
    out += out.find('?') != std::string::npos ? "&dl=1" : "?dl=1";
  }
  return out;
}

std::optional<std::string> content_disposition_file_name(std::string_view value) {
  const std::string valid = core::utf8_lossy(value);
  std::vector<std::string_view> parts;
  std::string_view rest = valid;
  while (true) {
    const auto semicolon = rest.find(';');
    parts.push_back(core::trim_unicode_white_space(rest.substr(0, semicolon)));
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  constexpr std::string_view kExtended = "filename*=";
  constexpr std::string_view kPlain = "filename=";
  for (std::string_view part : parts) {
    if (!part.starts_with(kExtended)) continue;
    std::string_view name = part.substr(kExtended.size());
    if (const auto marks = name.rfind("''"); marks != std::string_view::npos) name.remove_prefix(marks + 2);
    return percent_decode_lossy(strip_quotes(name));
  }
  for (std::string_view part : parts) {
    if (part.starts_with(kPlain)) return std::string(strip_quotes(part.substr(kPlain.size())));
  }
  return std::nullopt;
}

std::string link_address_file_name(std::string_view link) {
  std::string_view address = link.substr(0, link.find_first_of("?#"));
  const auto scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return {};
  const auto slash = address.find('/', scheme_end + 3);
  if (slash == std::string_view::npos) return {};
  std::string_view path = address.substr(slash + 1);
  while (path.ends_with('/')) path.remove_suffix(1);
  return percent_decode_lossy(last_name_part(path));
}

Result<std::string, std::string> import_audio_link(std::string_view link_text, const fs::path& package_dir,
                                                   core::ProgressCell* progress, const core::RepaintRequest& repaint,
                                                   const MusicHosts& hosts) {
  std::string link = trimmed(link_text);
  if (!link.starts_with("https://") && !link.starts_with("http://")) return fail(std::string(kLinkSchemeMessage));
  link = direct_download_link(link, hosts);

  KR_TRY_ASSIGN(const DownloadedFile file, download_to_memory(link, kMusicFileLimit, progress, repaint));
  const auto extension = sniff_audio_format(file.body);
  if (!extension) return fail(std::string(looks_like_web_page(file.body) ? kWebPageMessage : kNotAudioMessage));

  // Made only now, after the download: a package that went meanwhile stays gone.
  KR_TRY_ASSIGN(const fs::path folder, music_detail::package_assets_folder(package_dir));

  std::optional<std::string> name;
  if (file.contentDisposition) name = content_disposition_file_name(*file.contentDisposition);
  if (!name) name = link_address_file_name(link);
  std::string stem = safe_file_stem(name_stem(*name));
  if (stem.empty()) stem = kLinkedAudioStem;
  auto stored = store_under_free_name(folder, stem, *extension, file.body);
  if (!stored) return fail(music_detail::package_write_failure(package_dir, std::move(stored.error())));
  return stored;
}

void link_import_worker(core::Sender<MusicJobReply> sender, std::string link, fs::path package_dir,
                        std::shared_ptr<core::ProgressCell> progress, core::RepaintRequest repaint, MusicHosts hosts) {
  MusicJobReply reply = import_audio_link(link, package_dir, progress.get(), repaint, hosts);
  if (!reply) music_log()->info("audio link not imported: {}", reply.error());
  sender.send(std::move(reply));
  core::request_repaint(repaint);
}

core::Receiver<MusicJobReply> spawn_link_import(std::string link, fs::path package_dir,
                                                std::shared_ptr<core::ProgressCell> progress, core::RepaintRequest repaint,
                                                MusicHosts hosts) {
  auto [sender, receiver] = core::make_channel<MusicJobReply>();
  core::spawn_named("music-link", [sender = std::move(sender), link = std::move(link),
                                   package_dir = std::move(package_dir),
                                   progress = std::move(progress), repaint = std::move(repaint),
                                   hosts = std::move(hosts)]() mutable {
    link_import_worker(std::move(sender), std::move(link), std::move(package_dir), std::move(progress),
                       std::move(repaint), std::move(hosts));
  }).detach();
  return std::move(receiver);
}

}  // namespace kr::library
