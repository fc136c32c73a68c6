#pragma once
// Importing a video shared through Loom, first half: the share link turned
// into the video's identifier, the video's facts (title, creation time,
// whether downloads are allowed) and the address its file or HLS playlist
// can be fetched from. loom_download.hpp fetches it.
//
// The import worker calls, in order: `parse_loom_share_link`,
// `loom_get_video` (and stops when `downloadable` is false), then
// `loom_video_source`. Every call blocks on the network on the calling
// thread; nothing is kept between calls. Requests, bodies and keys are the
// service's wire format.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "net/http_client.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// Where the service lives and how much of it an import takes. Tests keep
// the addresses (their HTTPS server is routed to these names) and make the
// limits small.
struct LoomSettings {
  // The origin of the API requests ("/graphql", "/api/campaigns/...").
  std::string web_origin = "https://www.loom.com";
  // The host name of share links, without any subdomain (lower case).
  std::string domain = "loom.com";
  // The most one imported video may take: the direct file, or all the files
  // of an HLS presentation together.
  std::uint64_t max_video_bytes = std::uint64_t{8} << 30;
  // A download fails when less than 1 KiB per second arrived over this long
  // (net::download_low_speed).
  std::chrono::milliseconds low_speed_period{std::chrono::seconds(60)};
};

struct LoomVideo {
  std::optional<std::string> name;        // trimmed; absent when empty
  std::optional<std::string> created_at;  // as the service wrote it
  std::optional<bool> downloadable;       // absent: the service said nothing
  friend bool operator==(const LoomVideo&, const LoomVideo&) = default;
};

// `Dash` is recognised while reading answers and always skipped; it is never
// returned by `loom_video_source`.
enum class LoomSourceKind { Mp4, Hls, Dash };

struct LoomSource {
  LoomSourceKind kind = LoomSourceKind::Mp4;
  std::string url;  // begins with "https://"; signing values, if any, in its query
  friend bool operator==(const LoomSource&, const LoomSource&) = default;
};

// The settings of every request to the service: user agent "Kestrova", 15 s
// to connect, 60 s per wait for data, no limit on a whole request, at most 5
// redirects, gzip, and https only (an http reference or redirect fails).
net::ClientSettings loom_client_settings();

// The video identifier of a share link (16 to 64 hexadecimal digits, in
// lower case), or nullopt when `text` is no share link: "https://" or
// "http://" (lower case) optional, a host that is the settings' domain or a
// subdomain of it (nothing else: no port, no user), then a path whose first
// piece is "share", "embed" or "v" and whose second piece ends in the
// identifier (after its last "-", so title slugs work). Pure.
std::optional<std::string> parse_loom_share_link(std::string_view text, const LoomSettings& settings = {});

// The video's facts. Never fails: any failure (transport, status, body) gives
// a LoomVideo with every field absent.
LoomVideo loom_get_video(std::string_view id, const LoomSettings& settings = {});

// Where the video can be fetched: up to four campaign requests, then the
// GraphQL source queries. Errors are Capture errors with the user's sentence:
// "Could not reach Loom (<kind>). ...", "Loom is busy right now. ..." (a 429
// on any request) or "Loom has no public video at that link. ...".
Result<LoomSource, RecordingError> loom_video_source(std::string_view id, const LoomSettings& settings = {});

// The value of a "Cookie" header built from a CloudFront-signed URL's query:
// "CloudFront-Policy=" (or, without a Policy, "CloudFront-Expires=") and the
// value, "; CloudFront-Signature=..." and "; CloudFront-Key-Pair-Id=...";
// nullopt unless the query holds Signature, Key-Pair-Id and one of the two.
std::optional<std::string> cloudfront_cookie_header(std::string_view url);

// The raw value (no percent-decoding) of query parameter `name`: the first
// "&"-separated piece after the first "?" whose text before its first "="
// is `name`. Pieces without "=" are skipped; "#" has no special meaning.
std::optional<std::string> url_query_param(std::string_view url, std::string_view name);

// "Could not reach Loom (<reason>). Check your connection and try again."
RecordingError could_not_reach_loom(std::string_view reason);

// The steps of the lookup, for tests.
//
// A source answer of the campaign endpoints' shape ("url" and
// "part_credentials"): the https URL, its query replaced by the signing
// values when "Signature" and "Key-Pair-Id" are given, and its kind from the
// path's extension (".m3u8" Hls, ".mpd" Dash, else Mp4; case ignored).
std::optional<LoomSource> loom_source_from_json(const core::Json& answer);
// The facts of a GetVideo answer (its "data" → "getVideo" object).
LoomVideo loom_video_from_json(const core::Json& answer);
// The GraphQL source query for one mime text ("MP4" or "M3U8"); any failure
// gives nullopt. The source's kind may be Dash.
std::optional<LoomSource> loom_graphql_source(const net::Client& client, std::string_view id, std::string_view mime,
                                              const LoomSettings& settings = {});

}  // namespace kr::recording
