#include "recording/loom_lookup.hpp"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "core/log.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "net/url.hpp"

namespace kr::recording {
namespace {

using namespace std::chrono_literals;

// The most of an API answer read into memory.
constexpr std::size_t kAnswerLimit = 10 * 1024 * 1024;

constexpr std::string_view kGetVideoQuery =
    "query GetVideo($videoId: ID!, $password: String) { getVideo(id: $videoId, password: $password) { ... on "
    "RegularUserVideo { id name createdAt downloadable download_enabled } __typename } }";
constexpr std::string_view kGetVideoSourceQuery =
    "query GetVideoSource($videoId: ID!, $password: String, $acceptableMimes: [CloudfrontVideoAcceptableMime]) { "
    "getVideo(id: $videoId, password: $password) { ... on RegularUserVideo { id nullableRawCdnUrl(acceptableMimes: "
    "$acceptableMimes, password: $password) { url credentials { Policy Signature KeyPairId } } } __typename } }";

constexpr std::string_view kBusy = "Loom is busy right now. Wait a minute and try again.";
constexpr std::string_view kNoPublicVideo =
    "Loom has no public video at that link. In Loom, set the video's sharing to \u201cAnyone with the link\u201d and "
    "try again. A video that is still uploading can be imported once it is done.";

const std::shared_ptr<spdlog::logger>& log() {
  static const auto logger = core::logger("kr_recording::loom");
  return logger;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The member `key` of `value` when `value` is an object holding it.
const core::Json* member(const core::Json* value, std::string_view key) {
  if (value == nullptr || !value->is_object()) return nullptr;
  const auto found = value->find(std::string(key));
  return found == value->end() ? nullptr : &*found;
}

const std::string* text_member(const core::Json* value, std::string_view key) {
  const core::Json* found = member(value, key);
  return found && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

std::optional<bool> bool_member(const core::Json* value, std::string_view key) {
  const core::Json* found = member(value, key);
  if (found && found->is_boolean()) return found->get<bool>();
  return std::nullopt;
}

// A new random version-4 UUID in its 8-4-4-4-12 lower-case form.
std::string new_anonymous_id() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n > 0) filled += static_cast<std::size_t>(n);
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0x0f];
  }
  return out;
}

// POSTs an API request with "Accept: application/json" and, when given, a
// compact JSON body.
Result<net::Response, net::TransportError> post_api(const net::Client& client, std::string url,
                                                    const std::optional<core::Json>& body) {
  net::Request request = net::Request::post(std::move(url), body ? core::write_json_compact(*body) : std::string());
  request.header("Accept", "application/json");
  if (body) request.header("Content-Type", "application/json");
  return client.send(std::move(request));
}

// The body of an answer as JSON; nullopt when it cannot be read or parsed.
std::optional<core::Json> read_json_body(net::Response& response) {
  auto text = response.read_to_string(kAnswerLimit);
  if (!text) return std::nullopt;
  auto json = core::parse_json(*text);
  if (!json) return std::nullopt;
  return std::move(*json);
}

core::Json graphql_body(std::string_view operation, core::Json variables, std::string_view query) {
  core::Json body = core::Json::object();
  body["operationName"] = std::string(operation);
  body["variables"] = std::move(variables);
  body["query"] = std::string(query);
  return body;
}

// The Expires value of a source answer written back in decimal: a JSON
// integer or a text of digits (with an optional "+") from 0 to 2^64 - 1.
std::optional<std::string> expires_value(const core::Json* expires) {
  if (expires == nullptr) return std::nullopt;
  if (expires->is_number_unsigned()) return std::to_string(expires->get<std::uint64_t>());
  if (expires->is_number_integer()) {
    const auto value = expires->get<std::int64_t>();
    if (value >= 0) return std::to_string(value);
    return std::nullopt;
  }
  if (expires->is_string()) {
    if (auto value = net::parse_unsigned_decimal(expires->get_ref<const std::string&>())) return std::to_string(*value);
  }
  return std::nullopt;
}

std::string_view kind_name(LoomSourceKind kind) {
  switch (kind) {
    case LoomSourceKind::Mp4: return "MP4";
    case LoomSourceKind::Hls: return "HLS";
    case LoomSourceKind::Dash: return "DASH";
  }
  return "?";
}

}  // namespace

net::ClientSettings loom_client_settings() {
  net::ClientSettings settings;
  settings.user_agent = "Kestrova";
  settings.connect_timeout = 15s;
  settings.read_timeout = 60s;
  settings.max_redirects = 5;
  settings.accept_gzip = true;
  settings.https_only = true;
  return settings;
}

RecordingError could_not_reach_loom(std::string_view reason) {
  return RecordingError::capture("Could not reach Loom (" + std::string(reason) +
                                 "). Check your connection and try again.");
}

std::optional<std::string> parse_loom_share_link(std::string_view text, const LoomSettings& settings) {
  const std::string valid = core::utf8_lossy(text);
  std::string_view rest = core::trim_unicode_white_space(valid);
  if (rest.starts_with("https://")) {
    rest.remove_prefix(8);
  } else if (rest.starts_with("http://")) {
    rest.remove_prefix(7);
  }
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string host = core::ascii_lower(rest.substr(0, slash));
  for (const char c : host) {
    if (!is_host_character(c)) return std::nullopt;  // a port, user information or other text
  }
  const std::string domain = core::ascii_lower(settings.domain);
  if (host != domain && !host.ends_with("." + domain)) return std::nullopt;

  std::string_view path = rest.substr(slash + 1);
  path = path.substr(0, path.find_first_of("?#"));
  const auto first_end = path.find('/');
  if (first_end == std::string_view::npos) return std::nullopt;
  const std::string_view first = path.substr(0, first_end);
  if (first != "share" && first != "embed" && first != "v") return std::nullopt;
  std::string_view second = path.substr(first_end + 1);
  second = second.substr(0, second.find('/'));
  if (const auto hyphen = second.rfind('-'); hyphen != std::string_view::npos) second.remove_prefix(hyphen + 1);
  if (second.size() < 16 || second.size() > 64) return std::nullopt;
  for (const char c : second) {
    if (!is_hex_digit(c)) return std::nullopt;
  }
  return core::ascii_lower(second);
}

LoomVideo loom_video_from_json(const core::Json& answer) {
  const core::Json* video = member(member(&answer, "data"), "getVideo");
  LoomVideo out;
  if (const std::string* name = text_member(video, "name")) {
    const std::string valid = core::utf8_lossy(*name);
    const std::string_view trimmed = core::trim_unicode_white_space(valid);
    if (!trimmed.empty()) out.name = std::string(trimmed);
  }
  if (const std::string* created = text_member(video, "createdAt")) out.created_at = *created;
  out.downloadable = bool_member(video, "downloadable");
  if (const auto enabled = bool_member(video, "download_enabled")) {
    out.downloadable = out.downloadable ? (*out.downloadable && *enabled) : *enabled;
  }
  return out;
}

LoomVideo loom_get_video(std::string_view id, const LoomSettings& settings) {
  const net::Client client(loom_client_settings());
  core::Json variables = core::Json::object();
  variables["videoId"] = std::string(id);
  variables["password"] = nullptr;
  auto response =
      post_api(client, settings.web_origin + "/graphql", graphql_body("GetVideo", std::move(variables), kGetVideoQuery));
  if (!response) {
    log()->warn("[Loom] video facts: {}", response.error().display());
    return {};
  }
  if (response->status() >= 400) {
    log()->warn("[Loom] video facts: status {}", response->status());
    return {};
  }
  const auto answer = read_json_body(*response);
  if (!answer) return {};
  return loom_video_from_json(*answer);
}

std::optional<LoomSource> loom_source_from_json(const core::Json& answer) {
  const std::string* url = text_member(&answer, "url");
  if (url == nullptr || !url->starts_with("https://")) return std::nullopt;
  LoomSource source{LoomSourceKind::Mp4, *url};

  const core::Json* credentials = member(&answer, "part_credentials");
  const std::string* signature = text_member(credentials, "Signature");
  const std::string* key_pair = text_member(credentials, "Key-Pair-Id");
  if (signature && key_pair && !signature->empty() && !key_pair->empty()) {
    std::vector<std::string> parameters;
    const std::string* policy = text_member(credentials, "Policy");
    if (policy && !policy->empty()) {
      parameters.push_back("Policy=" + *policy);
    } else if (auto expires = expires_value(member(credentials, "Expires"))) {
      parameters.push_back("Expires=" + *expires);
    }
    parameters.push_back("Signature=" + *signature);
    parameters.push_back("Key-Pair-Id=" + *key_pair);
    std::string signed_url = url->substr(0, url->find('?')) + "?";
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      if (i > 0) signed_url += '&';
      signed_url += parameters[i];
    }
    source.url = std::move(signed_url);
  }

  const std::string path = core::ascii_lower(std::string_view(source.url).substr(0, source.url.find('?')));
  if (path.ends_with(".m3u8")) {
    source.kind = LoomSourceKind::Hls;
  } else if (path.ends_with(".mpd")) {
    source.kind = LoomSourceKind::Dash;
  }
  return source;
}

std::optional<LoomSource> loom_graphql_source(const net::Client& client, std::string_view id, std::string_view mime,
                                              const LoomSettings& settings) {
  core::Json variables = core::Json::object();
  variables["videoId"] = std::string(id);
  variables["password"] = nullptr;
  variables["acceptableMimes"] = core::Json::array({std::string(mime)});
  auto response = post_api(client, settings.web_origin + "/graphql",
                           graphql_body("GetVideoSource", std::move(variables), kGetVideoSourceQuery));
  if (!response) {
    log()->warn("[Loom] source query {}: {}", mime, response.error().display());
    return std::nullopt;
  }
  if (response->status() >= 400) {
    log()->warn("[Loom] source query {}: status {}", mime, response->status());
    return std::nullopt;
  }
  const auto answer = read_json_body(*response);
  if (!answer) return std::nullopt;
  const core::Json* cdn = member(member(member(&*answer, "data"), "getVideo"), "nullableRawCdnUrl");
  if (cdn == nullptr || !cdn->is_object()) return std::nullopt;

  // Rewritten into the campaign answers' shape, so that one reader serves both.
  core::Json shaped = core::Json::object();
  const core::Json* url = member(cdn, "url");
  shaped["url"] = url ? *url : core::Json(nullptr);
  const core::Json* credentials = member(cdn, "credentials");
  if (credentials && credentials->is_object()) {
    core::Json part = core::Json::object();
    for (const auto& [from, to] : {std::pair{"Policy", "Policy"}, std::pair{"Signature", "Signature"},
                                   std::pair{"KeyPairId", "Key-Pair-Id"}}) {
      const core::Json* value = member(credentials, from);
      part[to] = value ? *value : core::Json(nullptr);
    }
    shaped["part_credentials"] = std::move(part);
  } else {
    shaped["part_credentials"] = nullptr;
  }
  return loom_source_from_json(shaped);
}

Result<LoomSource, RecordingError> loom_video_source(std::string_view id, const LoomSettings& settings) {
  const net::Client client(loom_client_settings());
  struct Attempt {
    std::string_view endpoint;
    bool with_body;
  };
  static constexpr std::array<Attempt, 4> kAttempts = {
      {{"transcoded-url", true}, {"raw-url", true}, {"transcoded-url", false}, {"raw-url", false}}};

  std::optional<LoomSource> remembered_hls;
  for (std::size_t n = 0; n < kAttempts.size(); ++n) {
    const Attempt& attempt = kAttempts[n];
    std::optional<core::Json> body;
    if (attempt.with_body) {
      body = core::Json::object();
      (*body)["anonID"] = new_anonymous_id();
      (*body)["deviceID"] = nullptr;
      (*body)["force_original"] = false;
      (*body)["password"] = nullptr;
    }
    const std::string url = settings.web_origin + "/api/campaigns/sessions/" + std::string(id) + "/" +
                            std::string(attempt.endpoint);
    auto response = post_api(client, url, body);
    if (!response) {
      log()->warn("[Loom] source attempt {}: {}", n + 1, response.error().display());
      if (remembered_hls) break;
      return fail(could_not_reach_loom(response.error().kind_name()));
    }
    const int status = response->status();
    log()->info("[Loom] source attempt {} ({}): status {}", n + 1, attempt.endpoint, status);
    if (status == 429) return fail(RecordingError::capture(std::string(kBusy)));
    if (status >= 400 || status == 204) continue;
    const auto answer = read_json_body(*response);
    if (!answer) continue;
    const auto source = loom_source_from_json(*answer);
    if (!source) continue;
    log()->info("[Loom] source attempt {}: {} at {}", n + 1, kind_name(source->kind), net::url_for_log(source->url));
    if (source->kind == LoomSourceKind::Mp4) return *source;
    if (source->kind == LoomSourceKind::Hls && !remembered_hls) remembered_hls = source;
  }

  if (auto mp4 = loom_graphql_source(client, id, "MP4", settings); mp4 && mp4->kind == LoomSourceKind::Mp4) {
    return *mp4;
  }
  if (remembered_hls) return *remembered_hls;
  if (auto hls = loom_graphql_source(client, id, "M3U8", settings); hls && hls->kind == LoomSourceKind::Hls) {
    return *hls;
  }
  return fail(RecordingError::capture(std::string(kNoPublicVideo)));
}

std::optional<std::string> url_query_param(std::string_view url, std::string_view name) {
  const auto question = url.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = url.substr(question + 1);
  while (true) {
    const auto amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    if (const auto equals = piece.find('='); equals != std::string_view::npos && piece.substr(0, equals) == name) {
      return std::string(piece.substr(equals + 1));
    }
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

std::optional<std::string> cloudfront_cookie_header(std::string_view url) {
  const auto signature = url_query_param(url, "Signature");
  const auto key_pair = url_query_param(url, "Key-Pair-Id");
  if (!signature || !key_pair) return std::nullopt;
  std::string cookie;
  if (const auto policy = url_query_param(url, "Policy")) {
    cookie = "CloudFront-Policy=" + *policy;
  } else if (const auto expires = url_query_param(url, "Expires")) {
    cookie = "CloudFront-Expires=" + *expires;
  } else {
    return std::nullopt;
  }
  return cookie + "; CloudFront-Signature=" + *signature + "; CloudFront-Key-Pair-Id=" + *key_pair;
}

}  // namespace kr::recording
