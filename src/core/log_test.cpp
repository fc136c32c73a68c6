#include "core/log.hpp"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace kr::core {
namespace {

TEST(LogFilter, Directives) {
  const LogFilter f = parse_log_filter("warn, kr_media=debug,kr_media::reader=trace, bogus=loud,,");
  EXPECT_EQ(f.level_for("kestrova"), spdlog::level::warn);
  EXPECT_EQ(f.level_for("kr_media"), spdlog::level::debug);
  EXPECT_EQ(f.level_for("kr_media::writer"), spdlog::level::debug);
  EXPECT_EQ(f.level_for("kr_media::reader"), spdlog::level::trace);
  EXPECT_EQ(f.level_for("kr_mediaX"), spdlog::level::warn);
  EXPECT_EQ(parse_log_filter("").level_for("x"), spdlog::level::info);
  EXPECT_EQ(parse_log_filter("kr_agent").level_for("kr_agent::loop"), spdlog::level::trace);
}

// The program logs only errors unless KR_LOG names a level: unset, empty and
// all-invalid filters keep the default it passes.
TEST(LogFilter, ChosenDefaultLevel) {
  constexpr auto error = spdlog::level::err;
  for (const char* directives : {"", " , ", "loud", "=debug", "kestrova=loud"}) {
    EXPECT_EQ(parse_log_filter(directives, error).level_for("kestrova::host"), error) << directives;
  }
  EXPECT_EQ(parse_log_filter("warn", error).level_for("kestrova"), spdlog::level::warn);
  EXPECT_EQ(parse_log_filter("kr_media=debug", error).level_for("kr_media"), spdlog::level::debug);
  EXPECT_EQ(parse_log_filter("kr_media=debug", error).level_for("kestrova"), error);
}

TEST(LogColour, NoColorEmptyKeepsColour) {
  EXPECT_TRUE(log_colour_enabled(nullptr));
  EXPECT_TRUE(log_colour_enabled(""));
  EXPECT_FALSE(log_colour_enabled("1"));
  EXPECT_FALSE(log_colour_enabled("0"));
}

TEST(Logger, OnePerTarget) {
  auto a = logger("kr_core::test");
  auto b = logger("kr_core::test");
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->name(), "kr_core::test");
  a->debug("not shown at the default level");
}

// When this test program is started with KR_LOG_PROBE set (by
// probe_output below), it logs a few lines and ends before any test runs, so
// that logging starts from that process's own environment.
[[maybe_unused]] const bool kProbe = [] {
  if (!std::getenv("KR_LOG_PROBE")) return false;
  auto probe = logger("kr_core::probe");
  auto other = logger("kr_other");
  probe->trace("trace line");
  probe->debug("debug line");
  probe->info("info line");
  other->info("other line");
  probe->flush();
  other->flush();
  std::fflush(stdout);
  std::_Exit(0);
}();

// Starts this program as a probe with its output on a terminal, KR_LOG and
// NO_COLOR as given (null: unset), and returns what it printed.
std::string probe_output(const char* kr_log, const char* no_color) {
  // The environment is made before forking: the child only calls exec.
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "KR_LOG=", 7) != 0 && std::strncmp(*e, "NO_COLOR=", 9) != 0 &&
        std::strncmp(*e, "TERM=", 5) != 0) {
      entries.emplace_back(*e);
    }
  }
  entries.emplace_back("KR_LOG_PROBE=1");
  entries.emplace_back("TERM=xterm-256color");  // a terminal that takes colour
  if (kr_log) entries.push_back(std::string("KR_LOG=") + kr_log);
  if (no_color) entries.push_back(std::string("NO_COLOR=") + no_color);
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char name[] = "kr_core_tests";
  char* argv[] = {name, nullptr};

  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::execve("/proc/self/exe", argv, envp.data());
    std::_Exit(127);
  }
  EXPECT_GT(pid, 0) << std::strerror(errno);
  if (pid < 0) return {};
  std::string out;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the child closed the terminal (EIO) or it ended
    }
  }
  ::close(terminal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  return out;
}

TEST(Logger, ReadsKrLogAndNoColorFromTheEnvironment) {
  struct Case {
    const char* kr_log;
    const char* no_color;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
    bool colour;
  };
  const Case cases[] = {
      {"warn,kr_core::probe=debug", "1", {"debug line", "info line"}, {"trace line", "other line"}, false},
      {nullptr, nullptr, {"info line", "other line"}, {"debug line", "trace line"}, true},
      {"kr_core::probe=trace", "", {"trace line", "debug line", "other line"}, {}, true},
      {"error", "yes", {}, {"info line", "other line"}, false},
  };
  for (const Case& c : cases) {
    const std::string label = std::string("KR_LOG=") + (c.kr_log ? c.kr_log : "(unset)") +
                              " NO_COLOR=" + (c.no_color ? c.no_color : "(unset)");
    const std::string out = probe_output(c.kr_log, c.no_color);
    for (const char* line : c.shown) EXPECT_NE(out.find(line), std::string::npos) << label << "\n" << out;
    for (const char* line : c.hidden) EXPECT_EQ(out.find(line), std::string::npos) << label << "\n" << out;
    if (!c.shown.empty()) {
      EXPECT_EQ(out.find("\x1b[") != std::string::npos, c.colour) << label << "\n" << out;
    }
  }
}

}  // namespace
}  // namespace kr::core
