#include "update/release_manifest.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <system_error>

#include "core/json/json_reader.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "net/url.hpp"

namespace kr::update {
namespace {

constexpr std::string_view kNoTagName = "no tag_name in the release";
constexpr std::string_view kDigestPrefix = "sha256:";

std::string_view without_leading_v(std::string_view text) {
  while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  return text;
}

// A non-empty run of decimal digits that fits in 64 bits (no sign).
std::optional<std::uint64_t> parse_digits(std::string_view part) {
  std::uint64_t value = 0;
  const char* end = part.data() + part.size();
  const auto [stop, error] = std::from_chars(part.data(), end, value);
  if (part.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "sha256:" and exactly 64 hexadecimal digits, as 64 lower-case digits.
std::optional<std::string> read_digest(std::string_view digest) {
  if (!digest.starts_with(kDigestPrefix)) return std::nullopt;
  digest.remove_prefix(kDigestPrefix.size());
  if (digest.size() != 64) return std::nullopt;
  if (!std::all_of(digest.begin(), digest.end(), is_hex_digit)) return std::nullopt;
  return core::ascii_lower(digest);
}

const std::string* string_member(const core::Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end()) return nullptr;
  return found->get_ptr<const std::string*>();
}

std::uint64_t size_member(const core::Json& object) {
  const auto found = object.find("size");
  if (found == object.end()) return 0;
  if (const auto* u = found->get_ptr<const std::uint64_t*>()) return *u;
  // Signed integers are read only when negative, and floats are no integers.
  return 0;
}

std::optional<ReleaseAsset> choose_asset(const core::Json& manifest, std::string_view wanted) {
  const auto assets = manifest.find("assets");
  if (assets == manifest.end() || !assets->is_array()) return std::nullopt;
  for (const auto& element : *assets) {
    if (!element.is_object()) continue;
    const std::string* name = string_member(element, "name");
    if (name == nullptr || *name != wanted) continue;
    const std::string* digest = string_member(element, "digest");
    const std::string* url = string_member(element, "browser_download_url");
    std::optional<std::string> sha256 = digest ? read_digest(*digest) : std::nullopt;
    if (!sha256 || url == nullptr) return std::nullopt;
    return ReleaseAsset{*url, std::move(*sha256), size_member(element)};
  }
  return std::nullopt;
}

bool is_https_address(std::string_view text) {
  const auto parts = net::parse_url(text);
  return parts && parts->scheme == "https";
}

}  // namespace

std::string update_user_agent() { return "Kestrova/" + std::string(kReleaseVersion); }

std::string app_version() {
  if (const char* fake = std::getenv("KR_FAKE_VERSION"); fake != nullptr && core::is_valid_utf8(fake)) return fake;
  return std::string(kReleaseVersion);
}

std::optional<Version> parse_version_tag(std::string_view tag) {
  std::string_view text = without_leading_v(core::trim_unicode_white_space(tag));
  text = text.substr(0, text.find_first_of("-+"));
  std::uint64_t parts[3] = {0, 0, 0};
  for (int index = 0;; ++index) {
    if (index == 3) return std::nullopt;
    const std::size_t dot = text.find('.');
    const auto value = parse_digits(text.substr(0, dot));
    if (!value) return std::nullopt;
    parts[index] = *value;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return Version{parts[0], parts[1], parts[2]};
}

std::string version_text(std::string_view tag) { return std::string(without_leading_v(tag)); }

std::string_view wanted_asset_name(InstallKind kind) {
  switch (kind) {
    case InstallKind::DebPackage:
      break;
  }
  return "kestrova_amd64.deb";
}

Result<ReleaseManifest, std::string> read_release_manifest(std::string_view text,
                                                           std::optional<std::string_view> wanted_asset,
                                                           std::string_view download_page) {
  auto document = core::parse_json(text);
  if (!document) return fail(document.error().display());
  if (!document->is_object()) return fail(std::string(kNoTagName));
  const std::string* tag = string_member(*document, "tag_name");
  if (tag == nullptr) return fail(std::string(kNoTagName));
  ReleaseManifest manifest;
  manifest.tag = *tag;
  const std::string* page = string_member(*document, "html_url");
  manifest.page = page != nullptr && is_https_address(*page) ? *page : std::string(download_page);
  if (wanted_asset) manifest.asset = choose_asset(*document, *wanted_asset);
  return manifest;
}

}  // namespace kr::update
