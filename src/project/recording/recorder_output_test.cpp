#include "project/recording/recorder_output.hpp"

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "project/recording/recording_test_support.hpp"

namespace kr::project {
namespace {

using testing::map_of;
using kr::test::TempFolder;

TEST(RecorderOutput, ResolvesTheNamedFileOrAnotherMediaExtension) {
  struct Case {
    std::vector<std::string> entries;  // files, or folders when ending in "/"
    std::optional<std::string> output;
    std::string expected;  // the name found, or "none"
  };
  const Case cases[] = {
      {{"display-0.m3u8"}, "display-0.m3u8", "display-0.m3u8"},
      {{"screen.mp4", "screen.m4a"}, "screen.mov", "screen.mp4"},
      {{"screen.mp4", "screen.m4a", "screen.m3u8"}, "screen.mov", "screen.m3u8"},
      {{"camera.mov", "camera.m4a"}, "camera.mp4", "camera.m4a"},
      {{"camera.mov"}, "camera.mp4", "camera.mov"},
      {{"a.b.mov", "a.m3u8"}, "a.b.mp4", "a.b.mov"},
      {{"screen.m3u8"}, "screen", "screen.m3u8"},
      {{"screen.mp4/"}, "screen.mp4", "screen.mp4"},
      {{"screen.mkv"}, "screen.mov", "none"},
      {{"screen.mp4"}, std::nullopt, "none"},
      {{"screen.mp4"}, "", "none"},
      {{"sub/", "sub/screen.mp4"}, "sub/screen.mp4", "none"},
      {{"screen.mp4"}, "./screen.mp4", "none"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    for (const auto& e : c.entries) {
      if (e.ends_with("/")) std::filesystem::create_directory(folder / e);
      else testing::write_text(folder / e, "");
    }
    RecorderSession session;
    session.outputFilename = c.output;
    auto found = resolve_recorder_output(session, folder.path());
    EXPECT_EQ(found ? found->lexically_relative(folder.path()).string() : "none", c.expected)
        << c.output.value_or("(no name)");
  }
  // A name leading out of the folder, or an absolute one, finds nothing even
  // when the file exists there.
  TempFolder outer;
  std::filesystem::create_directory(outer / "recording");
  testing::write_text(outer / "screen.mp4", "");
  RecorderSession session;
  for (std::string hostile : {std::string("../screen.mp4"), (outer / "screen.mp4").string()}) {
    session.outputFilename = hostile;
    EXPECT_EQ(resolve_recorder_output(session, outer / "recording"), std::nullopt) << hostile;
  }
}

struct RecorderSpec {
  std::string type;
  std::string appended;  // the krAppended value, or empty for none
};

RecordingMetadata metadata_of(const std::vector<RecorderSpec>& recorders) {
  RecordingMetadata metadata;
  for (const auto& spec : recorders) {
    Recorder r{"id", spec.type};
    if (!spec.appended.empty()) r.configuration = map_of(R"({"krAppended":)" + spec.appended + "}");
    metadata.recorders.push_back(r);
  }
  return metadata;
}

std::string check(const RecordingMetadata* metadata, const std::vector<SourceRange>& used) {
  auto cut = recording_extend_check(metadata, used);
  if (!cut) return "no";
  std::ostringstream out;
  out << "yes " << *cut;
  return out.str();
}

TEST(RecorderOutput, ExtendCheckCutsOnlyAnUnusedAppendedTail) {
  struct Case {
    std::vector<RecorderSpec> recorders;
    std::vector<SourceRange> used;
    std::string expected;
  };
  const std::vector<RecorderSpec> one = {{"display", "[[10000, 5000]]"}};
  const std::vector<RecorderSpec> two = {{"display", "[[10000, 5000], [15000, 5000]]"}};
  const std::vector<RecorderSpec> two_unsorted = {{"display", "[[15000, 5000.0], [10000, 5000]]"}};
  const Case cases[] = {
      {{}, {{0, 1}}, "no"},
      {{{"camera", "[[0, 10]]"}, {"microphone", "[[0, 10]]"}}, {}, "no"},
      {{{"display", ""}}, {{0, 1}}, "no"},
      {{{"display", "null"}}, {{0, 1}}, "no"},
      // The display recorder wins over a window recorder, in either order.
      {{{"window", "[[5, 5]]"}, {"display", ""}}, {}, "no"},
      {{{"display", "[[7, 5]]"}, {"window", "[[5, 5]]"}}, {}, "yes 7"},
      {{{"camera", ""}, {"window", "[[5, 5]]"}}, {}, "yes 5"},
      // One stretch; 1 ms of overlap does not count as use.
      {one, {{0, 10000}}, "yes 10000"},
      {one, {{0, 10000.5}}, "yes 10000"},
      {one, {{0, 10002}}, "no"},
      {one, {{14999.5, 20000}}, "no"},
      // Several stretches: the unbroken unused run at the end.
      {two, {{0, 12000}}, "yes 15000"},
      {two, {{0, 9000}}, "yes 10000"},
      {two, {{0, 9000}, {16000, 17000}}, "no"},
      {two_unsorted, {{0, 12000}}, "yes 15000"},
      {two_unsorted, {}, "yes 10000"},
      // A range after the cut (between stretches or after them) keeps it.
      {{{"display", "[[10000, 1000]]"}}, {{0, 9000}, {12000, 13000}}, "no"},
      // An audio clip's range counts like a slice's.
      {two, {{0, 9000}, {0, 12000}, {16500, 18000}}, "no"},
      {one, {{0, 9000}, {NAN, 1}}, "yes 10000"},
      {one, {{0, 9000}, {5, NAN}}, "no"},
  };
  for (const auto& c : cases) {
    const RecordingMetadata metadata = metadata_of(c.recorders);
    EXPECT_EQ(check(&metadata, c.used), c.expected)
        << (c.recorders.empty() ? "(no recorders)" : c.recorders[0].appended) << " used " << c.used.size();
  }
  EXPECT_EQ(check(nullptr, {}), "no");
}

TEST(RecorderOutput, FixtureRecording) {
  const auto folder = testing::fixture("two-recorders");
  auto metadata = load_recording_metadata(folder);
  ASSERT_TRUE(metadata) << metadata.error().display();
  const auto& display = metadata->recorders[0].sessions;
  EXPECT_EQ(resolve_recorder_output(display[0], folder), folder / "display-0.m3u8");
  EXPECT_EQ(resolve_recorder_output(display[1], folder), folder / "display-1.mp4");
  EXPECT_EQ(resolve_recorder_output(metadata->recorders[1].sessions[0], folder), std::nullopt);
  const std::vector<SourceRange> before_tail = {{0, 4000}, {4500, 5000.5}};
  EXPECT_EQ(recording_extend_check(&*metadata, before_tail), 5000.0);
  const std::vector<SourceRange> into_tail = {{0, 5500}};
  EXPECT_EQ(recording_extend_check(&*metadata, into_tail), std::nullopt);
}

}  // namespace
}  // namespace kr::project
