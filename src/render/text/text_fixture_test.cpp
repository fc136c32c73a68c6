// Points the process-wide font database of this test program at the fixture
// fonts before any test runs, so that fallback answers do not depend on the
// fonts installed on the machine.

#include <gtest/gtest.h>

#include <cstdlib>

#include "render/text/text_test_support.hpp"

namespace kr::render::testing {
namespace {

class FixtureFontConfig : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = make_temp_folder("kr-fonts");
    const auto config = write_font_config(folder_, fixture_font_files());
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
};

[[maybe_unused]] ::testing::Environment* const fixture_fonts =
    ::testing::AddGlobalTestEnvironment(new FixtureFontConfig);

}  // namespace
}  // namespace kr::render::testing
