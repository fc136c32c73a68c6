// libraries: core net
// sources: update/release_manifest.cpp
// What the updater reads from the release server: the manifest and its tag.
// The reader answers or declines, never crashes; a chosen asset always has a
// 64-digit lower-case digest, and a page is always an https address or the
// setting.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/release_manifest.hpp"
#include "net/url.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("KR_LOG", "off", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kr::update;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kSetting = "https://downloads.example/";
  if (auto version = parse_version_tag(text)) {
    // A version's text is its tag without leading v's, so it parses again.
    if (parse_version_tag(version_text(text)) != version) std::abort();
  }
  auto manifest = read_release_manifest(text, "kestrova_amd64.deb", kSetting);
  if (!manifest) return 0;
  if (manifest->page != kSetting) {
    const auto page = kr::net::parse_url(manifest->page);
    if (!page || page->scheme != "https") std::abort();
  }
  if (manifest->asset) {
    const auto& digest = manifest->asset->sha256;
    if (digest.size() != 64) std::abort();
    for (const char c : digest) {
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) std::abort();
    }
  }
  return 0;
}
