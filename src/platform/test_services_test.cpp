// The test services stay in reach of every test of a process: a test that
// changes or removes their variables (the headless GPU's opening does, a
// test may point the sound server elsewhere) leaves the next test with its
// set's variables again. CTest runs each test in a process of its own, so
// the two cases here also run together in one process
// (TestServicesLive.InOneProcess, src/platform/CMakeLists.txt).

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/services.hpp"
#include "platform/testing/x11_test_display.hpp"

namespace kr::platform {
namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

TEST(TestServicesLive, ATestMayChangeTheirVariables) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  ::unsetenv("DISPLAY");
  ::setenv("PULSE_SERVER", "unix:/nowhere", 1);
  ::setenv("KR_TEST_SERVICES", "0", 1);
  EXPECT_FALSE(test::test_services());
}

TEST(TestServicesLive, TheNextTestFindsThemAgain) {
  KR_TEST_SERVICES_OR_FAIL(services);
  EXPECT_NE(services.pulse_server, "unix:/nowhere");
  EXPECT_EQ(variable("PULSE_SERVER"), services.pulse_server);
  test::X11TestDisplay x(variable("DISPLAY"));
  EXPECT_TRUE(x.ok());
}

}  // namespace
}  // namespace kr::platform
