#pragma once
// What the updater's own files share: its log target and the text of an
// error status.

#include <memory>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

namespace kr::update {

// The updater's logger (target "kestrova::update"); failures are warnings.
const std::shared_ptr<spdlog::logger>& update_log();

// "HTTP status 404 from https://host/path": an answer with an error status,
// with the address as logs may show it (no query, no user information).
std::string http_status_text(int status, std::string_view url);

}  // namespace kr::update
