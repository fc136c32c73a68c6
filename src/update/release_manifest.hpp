#pragma once
// What the updater reads: the running version, release tags as versions, and
// the vendor's release manifest (a JSON document in the form of a release of
// GitHub's releases API) with the one package file this installation wants.

#include <chrono>
#include <cstdint>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "update/update_state.hpp"

namespace kr::update {

// The version this program was built as. Only `app_version` may be changed
// (by KR_FAKE_VERSION); the user agent always names this one.
inline constexpr std::string_view kReleaseVersion = "0.1.65";

// Where the updater looks. Tests keep the defaults: their HTTPS server is
// routed to these names.
struct UpdateSettings {
  // The release manifest: an https address whose path ends in "/latest.json".
  std::string manifest_url = "https://github.com/kestrova/kestrova/releases/latest/download/latest.json";
  // Where a user downloads releases by hand: the page shown when the
  // manifest names none (or none over https) and after a failed hand-over.
  std::string download_page = "https://github.com/kestrova/kestrova/releases/latest";
  // The package download fails when less than 1 KiB per second arrived over
  // this long (net::download_low_speed); it has no limit as a whole.
  std::chrono::milliseconds download_low_speed_period{std::chrono::seconds(60)};
};

// "Kestrova/" and `kReleaseVersion`: the user agent of the manifest request
// and of the download.
std::string update_user_agent();

// The running version: KR_FAKE_VERSION when it is set and valid UTF-8 (the
// empty text included), else `kReleaseVersion`.
std::string app_version();

// A release version: major, minor and patch, compared in that order.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  friend auto operator<=>(const Version&, const Version&) = default;
};

// A tag read as a version: white space at both ends and every leading "v"
// or "V" removed, the text cut at its first "-" or "+" (pre-release and build
// parts are ignored), then one to three "."-separated runs of decimal digits
// that fit in 64 bits (missing parts are 0: "2" is 2.0.0). Anything else is
// none: "1.2.3.4", "1..2", "latest", a part that overflows.
std::optional<Version> parse_version_tag(std::string_view tag);

// The tag without its leading "v"/"V" characters, nothing else changed: the
// version text the surfaces show ("v1.2.3-beta.1" gives "1.2.3-beta.1").
std::string version_text(std::string_view tag);

// The release file this installation wants for its kind:
// "kestrova_amd64.deb" for a Debian package.
std::string_view wanted_asset_name(InstallKind kind);

// The file chosen from the manifest.
struct ReleaseAsset {
  std::string url;     // `browser_download_url`, as the manifest gives it
  std::string sha256;  // 64 lower-case hexadecimal digits
  std::uint64_t size = 0;  // 0 when the manifest gives no non-negative integer
  friend bool operator==(const ReleaseAsset&, const ReleaseAsset&) = default;
};

// What a manifest says.
struct ReleaseManifest {
  std::string tag;   // `tag_name`
  std::string page;  // `html_url` when it is an https address, else the download page setting
  // Only when an asset name was asked for: the first element of `assets`
  // with that exact `name` decides; it gives an asset when its `digest` is
  // "sha256:" and 64 hexadecimal digits (either case) and its
  // `browser_download_url` is a string. Later elements are never looked at.
  std::optional<ReleaseAsset> asset;
};

// Reads a manifest's text. Errors: the JSON reader's description of a text
// that does not parse, or "no tag_name in the release" when the document is
// no object or has no string `tag_name`. Keys other than those named above
// are ignored.
Result<ReleaseManifest, std::string> read_release_manifest(std::string_view text,
                                                           std::optional<std::string_view> wanted_asset,
                                                           std::string_view download_page);

}  // namespace kr::update
