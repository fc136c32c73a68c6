// libraries: recording
// What a shared-video import reads from outside: pasted share links, the
// service's JSON answers, HLS playlists and titles. Every reader answers or
// declines, never crashes, and the rewritten playlist names only files it
// lists, one local name per address.
#include <cstdint>
#include <cstdlib>
#include <set>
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
  const LocalizedPlaylist local = localize_media_playlist(playlist, kUrl, "v");
  std::set<std::string> names;
  std::set<std::string> urls;
  for (const auto& file : local.files) {
    if (!names.insert(file.local_name).second || !urls.insert(file.url).second) std::abort();
    if (file.local_name.find('/') != std::string::npos || file.local_name.starts_with('.')) std::abort();
  }

  if (auto value = kr::core::parse_json(text)) {
    if (auto source = loom_source_from_json(*value)) {
      if (!source->url.starts_with("https://")) std::abort();
    }
    (void)loom_video_from_json(*value);
  }
  return 0;
}
