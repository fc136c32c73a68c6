#pragma once
// Logging: one spdlog logger per target (a module path such as
// "kr_media::reader"), printed as text lines on standard output.
//
// The filter comes from KR_LOG: comma-separated directives, each a level
// ("info") or "target=level" ("kr_media=debug"). A target directive applies to
// that target and every target below it ("kr_media" covers
// "kr_media::reader"); the longest matching one wins. Without KR_LOG the level
// is the one the program chose (info unless `init_logging` names another).
// Colour is off when NO_COLOR is set and not empty.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

// fmt 9 leaves its formatting engine, `detail::vformat_to<char>`, to be
// instantiated in every file that logs (spdlog formats into a memory buffer
// through it), though the shared library already carries that
// instantiation. Declaring it extern makes those files call the library's
// copy instead of carrying one of their own, about a third of their object
// code. fmt 10 declares this itself.
// GCC only: the library is built with GCC, and clang names this function's
// signature differently in the object file, so its calls would find nothing.
#if defined(FMT_VERSION) && FMT_VERSION >= 90000 && FMT_VERSION < 100000 && !defined(FMT_HEADER_ONLY) && \
    defined(__GNUC__) && !defined(__clang__)
namespace fmt {
inline namespace v9 {
namespace detail {
extern template FMT_API void vformat_to<char>(buffer<char>&, basic_string_view<char>,
                                              basic_format_args<FMT_BUFFER_CONTEXT(char)>,
                                              locale_ref);
}  // namespace detail
}  // namespace v9
}  // namespace fmt
#endif

namespace kr::core {

struct LogFilter {
  spdlog::level::level_enum default_level = spdlog::level::info;
  std::vector<std::pair<std::string, spdlog::level::level_enum>> targets;

  spdlog::level::level_enum level_for(std::string_view target) const;
};

// Parses KR_LOG directives; unknown levels and empty directives are ignored.
// Targets without a directive of their own log at `default_level` unless a
// directive names a level for all.
LogFilter parse_log_filter(std::string_view directives,
                           spdlog::level::level_enum default_level = spdlog::level::info);

// Whether log lines carry colour codes, given NO_COLOR's value (null when
// unset): off only when it is set and not empty.
bool log_colour_enabled(const char* no_color);

// Installs the output sink and the filter from the environment, with
// `default_level` where KR_LOG is unset, empty or names no level for all.
// Safe to call more than once and from any thread; `logger` calls it on
// first use. True when this call installed it, false when logging was
// already installed (its filter then stays).
bool init_logging(spdlog::level::level_enum default_level = spdlog::level::info);

// The logger of a target, created on first use with the filter's level.
std::shared_ptr<spdlog::logger> logger(std::string_view target);

}  // namespace kr::core
