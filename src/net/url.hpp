#pragma once
// Small helpers over absolute http and https addresses.

#include <optional>
#include <string>
#include <string_view>

namespace kr::net {

// The parts of an absolute address that requests care about, as libcurl's
// URL parser reads it.
struct UrlParts {
  std::string scheme;  // lower case: "https"
  std::string host;    // lower case, without brackets for IPv6
  std::optional<int> port;  // as written; none when the address names none
  std::string path;    // "/" at least
};

// The parts of `url`; nullopt when it is no absolute address with a host.
std::optional<UrlParts> parse_url(std::string_view url);

// `reference` resolved against `base` as a browser would (a redirect's
// Location); nullopt when either cannot be parsed.
std::optional<std::string> resolve_url(std::string_view base, std::string_view reference);

// True when both addresses have the same scheme, host and port (ports as
// written or the scheme's default).
bool same_origin(std::string_view a, std::string_view b);

// `url` as log lines may show it: scheme, host, port and path, without user
// information, query or fragment, which may hold credentials. Every log
// line that shows an address shows it through this. An address
// that cannot be parsed gives "(unreadable address)".
std::string url_for_log(std::string_view url);

}  // namespace kr::net
