#pragma once
// For the test programs whose tests open editors or save packages: a global
// environment that waits, once the program's tests are done, for the preview
// renders and audio decoders still running on their detached threads (as the
// program does before it ends), so that none runs while the process tears
// down its GPU devices and loggers. Including this header in any file of a
// test program registers it, once.

#include <chrono>

#include <gtest/gtest.h>

#include "app/services/background_work.hpp"

namespace kr::app::testing {

class BackgroundWorkFinishes : public ::testing::Environment {
 public:
  void TearDown() override { wait_for_background_work(std::chrono::seconds(60)); }
};

inline ::testing::Environment* const background_work_finishes =
    ::testing::AddGlobalTestEnvironment(new BackgroundWorkFinishes);

}  // namespace kr::app::testing
