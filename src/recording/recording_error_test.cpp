#include "recording/recording_error.hpp"

#include <gtest/gtest.h>

#include "core/result.hpp"

namespace kr::recording {
namespace {

TEST(RecordingError, DisplayTexts) {
  struct Case {
    RecordingError error;
    std::string text;
  };
  const Case cases[] = {
      {RecordingError::unsupported(), "recording is not supported on this platform"},
      {RecordingError::permission_denied("inputMonitoring"), "missing permission: inputMonitoring"},
      {RecordingError::ffmpeg_not_found(),
       "ffmpeg not found. Install it (apt install ffmpeg) or set KR_FFMPEG=/path/to/ffmpeg"},
      {RecordingError::invalid_config("no display has the number 3"),
       "invalid configuration: no display has the number 3"},
      {RecordingError::output_exists("/rec/Display 1"),
       "output directory already exists and is not empty: /rec/Display 1"},
      // Characters that cannot be shown become U+FFFD; the path still ends the text.
      {RecordingError::output_exists("/rec/\xff\xfe" "a"),
       "output directory already exists and is not empty: /rec/\xEF\xBF\xBD\xEF\xBF\xBD" "a"},
      {RecordingError::capture("camera repeater stopped"), "capture: camera repeater stopped"},
      {RecordingError::audio("audio writer stopped"), "audio: audio writer stopped"},
      {RecordingError::io("thread", std::make_error_code(std::errc::resource_unavailable_try_again)),
       "I/O error at thread: Resource temporarily unavailable"},
      {RecordingError::io("/rec/metadata.json", std::make_error_code(std::errc::no_space_on_device)),
       "I/O error at /rec/metadata.json: No space left on device"},
      {RecordingError::json(core::JsonError{"missing field `recorders`"}), "JSON: missing field `recorders`"},
      {RecordingError::json(core::JsonError{"expected value", 2, 7}), "JSON: expected value at line 2 column 7"},
      // The project library's text, with nothing added: "cancelled" stays "cancelled".
      {RecordingError::project(core::ProjectError::cancelled()), "cancelled"},
      {RecordingError::project(core::ProjectError::not_a_package("/p")), "not a project package: /p"},
      {ffmpeg_capture_error(std::make_error_code(std::errc::no_such_file_or_directory)),
       "capture: ffmpeg: No such file or directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.display(), c.text);
}

TEST(RecordingError, CausesAndDebugForms) {
  const auto io = RecordingError::io("ffmpeg", std::make_error_code(std::errc::broken_pipe));
  EXPECT_EQ(io.cause(), "Broken pipe");
  EXPECT_EQ(io.debug(), "Io { path: \"ffmpeg\", source: Os { code: 32, message: \"Broken pipe\" } }");
  EXPECT_EQ(io.io_code(), std::errc::broken_pipe);

  const auto json = RecordingError::json(core::JsonError{"invalid type: null, expected f64", 1, 9});
  EXPECT_EQ(json.cause(), "invalid type: null, expected f64 at line 1 column 9");
  EXPECT_EQ(json.debug(), "Json(Error(\"invalid type: null, expected f64\", line: 1, column: 9))");

  // A project error reports its own cause: the I/O failure it wraps.
  const auto project = RecordingError::project(core::ProjectError::io("/p/project.json", "Is a directory"));
  EXPECT_EQ(project.display(), "I/O error at /p/project.json: Is a directory");
  EXPECT_EQ(project.cause(), "Is a directory");
  EXPECT_EQ(project.debug(), "Project(Io { path: \"/p/project.json\", source: \"Is a directory\" })");
  EXPECT_EQ(RecordingError::project(core::ProjectError::cancelled()).cause(), std::nullopt);

  EXPECT_EQ(RecordingError::capture("x").cause(), std::nullopt);
  EXPECT_EQ(RecordingError::unsupported().debug(), "Unsupported");
  EXPECT_EQ(RecordingError::ffmpeg_not_found().debug(), "FfmpegNotFound");
  EXPECT_EQ(RecordingError::invalid_config("say \"hi\"").debug(), "InvalidConfig(\"say \\\"hi\\\"\")");
  EXPECT_EQ(RecordingError::output_exists("/r").debug(), "OutputExists(\"/r\")");
  EXPECT_EQ(RecordingError::permission_denied("inputMonitoring").debug(), "PermissionDenied(\"inputMonitoring\")");
}

TEST(RecordingError, ReadingAndProjectFailuresPropagate) {
  auto read = []() -> Result<int, core::JsonError> { return fail(core::JsonError{"expected value"}); };
  auto load = []() -> Result<int, core::ProjectError> { return fail(core::ProjectError::cancelled()); };
  auto through_read = [&]() -> Result<int, RecordingError> {
    KR_TRY_ASSIGN(int v, read());
    return v;
  };
  auto through_load = [&]() -> Result<int, RecordingError> {
    KR_TRY(load());
    return 1;
  };
  ASSERT_FALSE(through_read());
  EXPECT_EQ(through_read().error(), RecordingError::json(core::JsonError{"expected value"}));
  ASSERT_FALSE(through_load());
  EXPECT_EQ(through_load().error().kind(), RecordingError::Kind::Project);
}

}  // namespace
}  // namespace kr::recording
