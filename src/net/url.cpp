#include "net/url.hpp"

#include <curl/curl.h>

#include <charconv>
#include <memory>
#include <tuple>

#include "core/unicode_case.hpp"

namespace kr::net {
namespace {

struct UrlHandleFree {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleFree>;

// Parses `url` into a new handle; schemes other than http and https parse
// too, so callers can tell an unknown scheme from a bad address.
UrlHandle parse_handle(std::string_view url) {
  UrlHandle handle(curl_url());
  if (!handle) return nullptr;
  const std::string text(url);
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return nullptr;
  }
  return handle;
}

std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(handle, which, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

}  // namespace

std::optional<UrlParts> parse_url(std::string_view url) {
  const UrlHandle handle = parse_handle(url);
  if (!handle) return std::nullopt;
  auto scheme = part(handle.get(), CURLUPART_SCHEME);
  auto host = part(handle.get(), CURLUPART_HOST);
  if (!scheme || !host || host->empty()) return std::nullopt;
  UrlParts parts;
  parts.scheme = core::ascii_lower(*scheme);
  parts.host = core::ascii_lower(*host);
  if (parts.host.size() >= 2 && parts.host.front() == '[' && parts.host.back() == ']') {
    parts.host = parts.host.substr(1, parts.host.size() - 2);
  }
  if (auto port = part(handle.get(), CURLUPART_PORT)) {
    int value = 0;
    if (std::from_chars(port->data(), port->data() + port->size(), value).ec == std::errc()) parts.port = value;
  }
  parts.path = part(handle.get(), CURLUPART_PATH).value_or("/");
  return parts;
}

std::optional<std::string> resolve_url(std::string_view base, std::string_view reference) {
  const UrlHandle handle = parse_handle(base);
  if (!handle) return std::nullopt;
  const std::string text(reference);
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  return part(handle.get(), CURLUPART_URL);
}

bool same_origin(std::string_view a, std::string_view b) {
  const UrlHandle first = parse_handle(a);
  const UrlHandle second = parse_handle(b);
  if (!first || !second) return false;
  auto origin = [](CURLU* handle) {
    return std::make_tuple(part(handle, CURLUPART_SCHEME).value_or(""), part(handle, CURLUPART_HOST).value_or(""),
                           part(handle, CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or(""));
  };
  auto [scheme_a, host_a, port_a] = origin(first.get());
  auto [scheme_b, host_b, port_b] = origin(second.get());
  return core::ascii_iequals(scheme_a, scheme_b) && core::ascii_iequals(host_a, host_b) && port_a == port_b;
}

std::string url_for_log(std::string_view url) {
  const UrlHandle handle = parse_handle(url);
  if (!handle) return "(unreadable address)";
  auto scheme = part(handle.get(), CURLUPART_SCHEME);
  auto host = part(handle.get(), CURLUPART_HOST);
  if (!scheme || !host) return "(unreadable address)";
  std::string out = core::ascii_lower(*scheme) + "://" + core::ascii_lower(*host);
  if (auto port = part(handle.get(), CURLUPART_PORT)) out += ":" + *port;
  out += part(handle.get(), CURLUPART_PATH).value_or("/");
  return out;
}

}  // namespace kr::net
