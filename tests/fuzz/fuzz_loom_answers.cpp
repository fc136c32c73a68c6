// libraries: recording
// What a shared-video import reads from outside: pasted share links, the
// service's JSON answers, HLS playlists and titles. Every reader answers or
// declines, never crashes, and the rewritten playlist names only files it
// lists, one local name per address.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

#include "core/json/json_reader.hpp"
#include "core/utf8.hpp"
#include "recording/hls_playlist.hpp"
#include "recording/loom_download.hpp"
#include "recording/loom_lookup.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("KR_LOG", "off", 1);
  return 0;
}

namespace {

using kr::recording::LocalizedPlaylist;

bool starts_with_any(std::string_view line, std::initializer_list<std::string_view> tags) {
  for (const auto tag : tags) {
    if (line.starts_with(tag)) return true;
  }
  return false;
}

// What ffmpeg reads names only the listed files: each segment line and each
// URI attribute of a map or key tag is a listed local name, no line holds a
// character ffmpeg would take for a line break, and no list of variants is
// left in it.
void check_local_playlist(const LocalizedPlaylist& local) {
  std::set<std::string> names;
  std::set<std::string> urls;
  for (const auto& file : local.files) {
    if (!names.insert(file.local_name).second || !urls.insert(file.url).second) std::abort();
    if (file.local_name.find('/') != std::string::npos || file.local_name.starts_with('.')) std::abort();
  }
  std::string_view text = local.text;
  while (!text.empty()) {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) std::abort();  // every line ends with a line feed
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) std::abort();
    if (starts_with_any(line, {"#EXT-X-STREAM-INF:", "#EXT-X-MEDIA:"})) std::abort();
    if (starts_with_any(line, {"#EXT-X-MAP:", "#EXT-X-KEY:"})) {
      const auto attributes = kr::recording::read_hls_attribute_list(line.substr(line.find(':') + 1));
      if (!attributes) std::abort();
      for (const auto& attribute : *attributes) {
        if (attribute.name == "URI" && !names.contains(std::string(attribute.value))) std::abort();
      }
    } else if (!line.empty() && !line.starts_with('#') && !names.contains(std::string(line))) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kr::recording;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto id = parse_loom_share_link(text)) {
    if (id->size() < 16 || id->size() > 64) std::abort();
  }
  (void)cloudfront_cookie_header(text);
  (void)url_query_param(text, "Signature");

  const std::string name = sanitize_import_file_name(std::string(text));
  if (name.empty() || !kr::core::is_valid_utf8(name)) std::abort();

  const std::string playlist = kr::core::utf8_lossy(text);
  constexpr std::string_view kUrl = "https://cdn.loom.com/a/b/master.m3u8?Policy=p";
  (void)read_master_playlist(playlist, kUrl);
  if (auto local = localize_media_playlist(playlist, kUrl, "v")) check_local_playlist(*local);

  if (auto value = kr::core::parse_json(text)) {
    if (auto source = loom_source_from_json(*value)) {
      if (!source->url.starts_with("https://")) std::abort();
    }
    (void)loom_video_from_json(*value);
  }
  return 0;
}
