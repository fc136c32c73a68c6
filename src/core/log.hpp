#pragma once
// Logging: one spdlog logger per target (a module path such as
// "kr_media::reader"), printed as text lines on standard output.
//
// The filter comes from KR_LOG: comma-separated directives, each a level
// ("info") or "target=level" ("kr_media=debug"). A target directive applies to
// that target and every target below it ("kr_media" covers
// "kr_media::reader"); the longest matching one wins. Without KR_LOG the level
// is info. Colour is off when NO_COLOR is set and not empty.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

namespace kr::core {

struct LogFilter {
  spdlog::level::level_enum default_level = spdlog::level::info;
  std::vector<std::pair<std::string, spdlog::level::level_enum>> targets;

  spdlog::level::level_enum level_for(std::string_view target) const;
};

// Parses KR_LOG directives; unknown levels and empty directives are ignored.
LogFilter parse_log_filter(std::string_view directives);

// Installs the output sink and the filter from the environment. Safe to call
// more than once and from any thread; `logger` calls it on first use.
void init_logging();

// The logger of a target, created on first use with the filter's level.
std::shared_ptr<spdlog::logger> logger(std::string_view target);

}  // namespace kr::core
