#include "session/session_error.hpp"

#include <gtest/gtest.h>

#include "core/result.hpp"

namespace kr::session {
namespace {

Result<int, core::ProjectError> project_failure() { return fail(core::ProjectError::not_a_package("/p")); }

Result<int, SessionError> passes_it_on() {
  KR_TRY_ASSIGN(int value, project_failure());
  return value;
}

TEST(SessionError, ShowsItsTopMessageAndItsWholeChain) {
  const SessionError located =
      SessionError::message("package has no recording/metadata.json").with_context("locating the screen recording");
  EXPECT_EQ(located.display(), "locating the screen recording");
  EXPECT_EQ(located.chain(), "locating the screen recording: package has no recording/metadata.json");
  EXPECT_EQ(located.contexts(), std::vector<std::string>{"locating the screen recording"});

  const SessionError bare = SessionError::message("project has no scenes");
  EXPECT_EQ(bare.display(), "project has no scenes");
  EXPECT_EQ(bare.chain(), "project has no scenes");

  // Package and media errors keep their own texts, and contexts stack.
  const SessionError media = SessionError(media::MediaError::probe("no video"))
                                 .with_context("opening the camera")
                                 .with_context("rendering frame 12");
  EXPECT_EQ(media.display(), "rendering frame 12");
  EXPECT_EQ(media.chain(), "rendering frame 12: opening the camera: probe: no video");
  ASSERT_TRUE(media.media_error());
  EXPECT_EQ(media.media_error()->kind, media::MediaError::Kind::Probe);
  EXPECT_FALSE(media.project_error());

  auto passed = passes_it_on();
  ASSERT_FALSE(passed);
  ASSERT_TRUE(passed.error().project_error());
  EXPECT_EQ(passed.error().display(), "not a project package: /p");
  // The context copy leaves the original as it was.
  const SessionError wrapped = passed.error().with_context("opening");
  EXPECT_EQ(wrapped.chain(), "opening: not a project package: /p");
  EXPECT_TRUE(passed.error().contexts().empty());
}

}  // namespace
}  // namespace kr::session
