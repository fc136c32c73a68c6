// Points the process-wide font database of this test program at the fixture
// fonts before any test runs, so that fallback answers do not depend on the
// fonts installed on the machine.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "core/testing/temp_folder.hpp"
#include "render/text/text_test_support.hpp"

namespace kr::render::testing {
namespace {

class FixtureFontConfig : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_.emplace("kr-fonts");
    const auto config = write_font_config(folder_->path(), fixture_font_files());
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::optional<kr::test::TempFolder> folder_;
};

[[maybe_unused]] ::testing::Environment* const fixture_fonts =
    ::testing::AddGlobalTestEnvironment(new FixtureFontConfig);

}  // namespace
}  // namespace kr::render::testing
