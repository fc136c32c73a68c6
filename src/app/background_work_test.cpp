// The application's tests open, import and save packages: each of those
// starts a preview render, and each editor opened starts audio decoders, on
// detached threads of their own. The test program waits for them before it
// ends, as the program does, so none runs while the process tears down its
// GPU devices and loggers.

#include <chrono>

#include <gtest/gtest.h>

#include "app/background_work.hpp"

namespace {

class BackgroundWorkFinishes : public ::testing::Environment {
 public:
  void TearDown() override { kr::app::wait_for_background_work(std::chrono::seconds(60)); }
};

const auto* const background_work_finishes = ::testing::AddGlobalTestEnvironment(new BackgroundWorkFinishes);

}  // namespace
