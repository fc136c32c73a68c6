#include "core/log.hpp"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "core/jobs.hpp"

namespace kr::core {
namespace {

std::optional<spdlog::level::level_enum> level_from_name(std::string_view name) {
  if (name == "trace") return spdlog::level::trace;
  if (name == "debug") return spdlog::level::debug;
  if (name == "info") return spdlog::level::info;
  if (name == "warn" || name == "warning") return spdlog::level::warn;
  if (name == "error") return spdlog::level::err;
  if (name == "off") return spdlog::level::off;
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Prints the full name of the thread that logs (named threads keep their whole
// name here; the OS name is cut to 15 characters).
class ThreadNameFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg&, const std::tm&, spdlog::memory_buf_t& dest) override {
    const std::string& name = current_thread_name();
    dest.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<ThreadNameFlag>();
  }
};

struct LogState {
  std::mutex mutex;
  LogFilter filter;
  spdlog::sink_ptr sink;
  std::unordered_map<std::string, std::shared_ptr<spdlog::logger>> loggers;
};

LogState& state() {
  static LogState s;
  return s;
}

}  // namespace

spdlog::level::level_enum LogFilter::level_for(std::string_view target) const {
  std::size_t best = 0;
  bool found = false;
  spdlog::level::level_enum level = default_level;
  for (const auto& [prefix, lvl] : targets) {
    const bool matches = target == prefix ||
                         (target.size() > prefix.size() && target.substr(0, prefix.size()) == prefix &&
                          target.substr(prefix.size(), 2) == "::");
    if (matches && (!found || prefix.size() >= best)) {
      best = prefix.size();
      level = lvl;
      found = true;
    }
  }
  return level;
}

LogFilter parse_log_filter(std::string_view directives, spdlog::level::level_enum default_level) {
  LogFilter filter;
  filter.default_level = default_level;
  while (!directives.empty()) {
    const std::size_t comma = directives.find(',');
    const std::string_view item = trim(directives.substr(0, comma));
    directives = comma == std::string_view::npos ? std::string_view{} : directives.substr(comma + 1);
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      if (auto level = level_from_name(item)) filter.default_level = *level;
      else filter.targets.emplace_back(std::string(item), spdlog::level::trace);
      continue;
    }
    auto level = level_from_name(trim(item.substr(eq + 1)));
    const std::string_view target = trim(item.substr(0, eq));
    if (level && !target.empty()) filter.targets.emplace_back(std::string(target), *level);
  }
  return filter;
}

bool log_colour_enabled(const char* no_color) { return !(no_color && *no_color); }

bool init_logging(spdlog::level::level_enum default_level) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.sink) return false;
  const char* directives = std::getenv("KR_LOG");
  s.filter = parse_log_filter(directives ? directives : "", default_level);
  const bool colour = log_colour_enabled(std::getenv("NO_COLOR"));
  auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(
      colour ? spdlog::color_mode::automatic : spdlog::color_mode::never);
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
  formatter->add_flag<ThreadNameFlag>('*').set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%5l%$ [%*] %n: %v");
  sink->set_formatter(std::move(formatter));
  sink->set_level(spdlog::level::trace);
  s.sink = std::move(sink);
  return true;
}

std::shared_ptr<spdlog::logger> logger(std::string_view target) {
  init_logging();
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  auto it = s.loggers.find(std::string(target));
  if (it != s.loggers.end()) return it->second;
  auto log = std::make_shared<spdlog::logger>(std::string(target), s.sink);
  log->set_level(s.filter.level_for(target));
  log->flush_on(spdlog::level::warn);
  s.loggers.emplace(std::string(target), log);
  return log;
}

}  // namespace kr::core
