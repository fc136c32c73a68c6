#include "core/project_error.hpp"

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"

namespace kr::core {
namespace {

TEST(ProjectError, DisplayTexts) {
  auto missing = read_file("/nonexistent/pkg.kestrova/project.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(ProjectError::io("/nonexistent/pkg.kestrova/project.json", missing.error()).display(),
            "I/O error at /nonexistent/pkg.kestrova/project.json: No such file or directory");
  EXPECT_EQ(ProjectError::io("/p", "empty preset name").display(), "I/O error at /p: empty preset name");
  EXPECT_EQ(ProjectError::json("/p/meta.json", parse_json("{").error()).display(),
            "JSON error in /p/meta.json: EOF while parsing an object at line 1 column 1");
  EXPECT_EQ(ProjectError::not_a_package("/x").display(), "not a project package: /x");
  EXPECT_EQ(ProjectError::unsupported_version("5.0.0").display(), "unsupported project version 5.0.0");
  EXPECT_EQ(ProjectError::unsupported_version("").display(), "unsupported project version ");
  EXPECT_EQ(ProjectError::super_json("missing field `version`").display(), "superjson: missing field `version`");
  EXPECT_EQ(ProjectError::cancelled().display(), "cancelled");
  EXPECT_EQ(ProjectError::io("/p", "boom").debug(), "Io { path: \"/p\", source: \"boom\" }");
  // Paths that are not UTF-8 show the replacement character.
  EXPECT_EQ(ProjectError::not_a_package("/bad\xFFname").display(), "not a project package: /bad\xEF\xBF\xBDname");
}

}  // namespace
}  // namespace kr::core
