#pragma once
// For the test programs whose tests open editors or save packages: a global
// environment that waits, once the program's tests are done, for the preview
// renders and audio decoders still running on their detached threads (as the
// program does before it ends), so that none runs while the process tears
// down its GPU devices and loggers. Including this header in any file of a
// test program registers it, once.

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/services/background_work.hpp"

namespace kr::app::testing {

class BackgroundWorkFinishes : public ::testing::Environment {
 public:
  void TearDown() override { wait_for_background_work(std::chrono::seconds(60)); }
};

inline ::testing::Environment* const background_work_finishes =
    ::testing::AddGlobalTestEnvironment(new BackgroundWorkFinishes);

// Removes `folder`, the package of an open editor, as a user would who
// deletes it meanwhile: once the editor's audio decoders and preview renders
// are done, since they keep waveforms and previews in the package's cache,
// and a file written there while the folder goes makes the removal fail.
inline void remove_open_package(const std::filesystem::path& folder) {
  wait_for_background_work(std::chrono::seconds(60));
  std::filesystem::remove_all(folder);
}

}  // namespace kr::app::testing
