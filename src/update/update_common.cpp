#include "update/update_common.hpp"

#include "core/log.hpp"
#include "net/url.hpp"

namespace kr::update {

const std::shared_ptr<spdlog::logger>& update_log() {
  static const auto logger = core::logger("kestrova::update");
  return logger;
}

std::string http_status_text(int status, std::string_view url) {
  return "HTTP status " + std::to_string(status) + " from " + net::url_for_log(url);
}

}  // namespace kr::update
