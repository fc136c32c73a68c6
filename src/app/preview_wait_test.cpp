// The application's tests open, import and save packages, and each of those starts a
// preview render on a thread of its own. The test program waits for them
// before it ends, as the program does, so no render runs while the process
// tears down its GPU devices and loggers.

#include <chrono>

#include <gtest/gtest.h>

#include "session/package_preview.hpp"

namespace {

class PreviewsFinish : public ::testing::Environment {
 public:
  void TearDown() override { kr::session::wait_for_package_previews(std::chrono::seconds(60)); }
};

const auto* const previews_finish = ::testing::AddGlobalTestEnvironment(new PreviewsFinish);

}  // namespace
