#include "platform/desktop_theme.hpp"

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::platform {
namespace {

TEST(DesktopTheme, PortalValues) {
  EXPECT_EQ(colour_scheme_from_portal_value(1), DesktopColourScheme::Dark);
  EXPECT_EQ(colour_scheme_from_portal_value(2), DesktopColourScheme::Light);
  EXPECT_FALSE(colour_scheme_from_portal_value(0)) << "no preference";
  EXPECT_FALSE(colour_scheme_from_portal_value(7));
}

TEST(DesktopTheme, NoBusGivesNoAnswer) {
  test::TempFolder temp;
  test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (temp.path() / "no-bus").string());
  EXPECT_FALSE(read_desktop_colour_scheme());
  test::ScopedEnv none("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path().string());
  EXPECT_FALSE(read_desktop_colour_scheme()) << "no bus socket in the runtime folder";
}

}  // namespace
}  // namespace kr::platform
