#include "platform/shell_open.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/testing/fake_program.hpp"

namespace kr::platform {
namespace {

using namespace std::chrono_literals;

TEST(ShellOpen, HandsTheTargetToXdgOpenAsOneArgumentWithoutWaiting) {
  test::TempFolder temp;
  const auto record = temp / "opened";
  // The opener lingers after it has taken the target, as xdg-open does while
  // it starts a browser: the call must not wait for it.
  test::write_fake_program(temp / "bin", "xdg-open", test::record_arguments_to(record) + "\n/bin/sleep 3");
  test::ScopedEnv path("PATH", (temp / "bin").string());

  const std::string target = "/tmp/My trip; $(touch pwned) 'quoted' *.kestrova";
  const auto start = std::chrono::steady_clock::now();
  auto opened = system_shell_opener().open(target);
  ASSERT_TRUE(opened) << opened.error().text();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(test::wait_for_file(record), target + "\n");
}

TEST(ShellOpen, RefusesWhatCannotBeOpened) {
  test::TempFolder temp;
  const auto record = temp / "opened";
  test::write_fake_program(temp / "bin", "xdg-open", test::record_arguments_to(record));
  {
    test::ScopedEnv path("PATH", (temp / "bin").string());
    auto empty = system_shell_opener().open("");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().text(), "There is nothing to open.");
    // A leading dash would reach xdg-open as an option.
    auto option = system_shell_opener().open("--help");
    ASSERT_FALSE(option);
    EXPECT_EQ(option.error().text(), "Cannot open “--help”: it reads as an option.");
  }
  test::ScopedEnv path("PATH", (temp / "nothing-here").string());
  auto missing = system_shell_opener().open("https://example.com/");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "Cannot open “https://example.com/”: xdg-open is not installed.");
  EXPECT_FALSE(test::wait_for_file(record, 200ms));
}

}  // namespace
}  // namespace kr::platform
