#include "core/log.hpp"

#include <gtest/gtest.h>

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

TEST(Logger, OnePerTarget) {
  auto a = logger("kr_core::test");
  auto b = logger("kr_core::test");
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->name(), "kr_core::test");
  a->debug("not shown at the default level");
}

}  // namespace
}  // namespace kr::core
