#include "export/side_files.hpp"

#include <gtest/gtest.h>

#include "export/export_test_support.hpp"

namespace kr::export_ {
namespace {

namespace fs = std::filesystem;
using testing::chapter;
using testing::project_of;
using testing::session_of;
using testing::video_slice;

TEST(SideFiles, NamesBesideTheVideo) {
  const struct {
    fs::path video, details, chapters;
  } cases[] = {
      {"/videos/Demo.mp4", "/videos/Demo.details.txt", "/videos/Demo.chapters.txt"},
      {"/videos/Demo.final.mp4", "/videos/Demo.final.details.txt", "/videos/Demo.final.chapters.txt"},
      {"/videos/Demo", "/videos/Demo.details.txt", "/videos/Demo.chapters.txt"},
      {"/videos/.mp4", "/videos/.mp4.details.txt", "/videos/.mp4.chapters.txt"},  // a leading dot only
      {"clip.webm", "clip.details.txt", "clip.chapters.txt"},
      // Paths without a file name.
      {"/videos/", "/videos/export.details.txt", "/videos/export.chapters.txt"},
      {"/", "/export.details.txt", "/export.chapters.txt"},
      {"", "export.details.txt", "export.chapters.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(details_file_path(c.video), c.details) << c.video;
    EXPECT_EQ(chapters_file_path(c.video), c.chapters) << c.video;
  }
  EXPECT_EQ(details_file_path(fs::path("/videos/Caf\xE9.mp4")), fs::path("/videos/Caf\xEF\xBF\xBD.details.txt"))
      << "a name that is no UTF-8 has its bad bytes replaced";
}

// The chapters file and chapter list of a video of `length_ms` (one slice,
// nothing cut) with `chapters`.
std::optional<std::string> chapters_text(double length_ms, std::vector<project::Chapter> chapters) {
  project::Project project = project_of({video_slice("s", 0, length_ms)});
  project::write_scene_chapters(project.scenes.front(), std::move(chapters));
  const session::EditSession session = session_of(std::move(project));
  const auto marks = export_chapters_in_range(session, 0, length_ms);
  const auto text = chapters_file_text(marks, length_ms);
  const ExportDetailsSource source = export_details_source(session);
  EXPECT_EQ(source.chapter_list + (text ? "\n" : ""), text.value_or("")) << "the list is the file without its last line feed";
  return text;
}

TEST(SideFiles, ChaptersFile) {
  const std::vector<project::Chapter> three = {chapter("a", "Intro", 0), chapter("b", "Setup", 42500),
                                               chapter("c", "Demo", 125000)};
  EXPECT_EQ(chapters_text(600000, three), "00:00 Intro\n00:42 Setup\n02:05 Demo\n");
  EXPECT_EQ(chapters_text(4200000, three), "0:00:00 Intro\n0:00:42 Setup\n0:02:05 Demo\n");
  EXPECT_EQ(chapters_text(600000, {chapter("b", "Setup", 42500), chapter("a", "Intro", 3000)}),
            "00:00 Intro\n00:42 Setup\n")
      << "stored out of order, the first at 3 s";
  EXPECT_EQ(chapters_text(600000, {chapter("a", "Intro", 0), chapter("b", " \t ", 70000)}),
            "00:00 Intro\n01:10 Untitled\n");
  EXPECT_EQ(chapters_text(60000, {chapter("a", "Intro", 0), chapter("b", "At the end", 60000),
                                  chapter("c", "After", 75000)}),
            "00:00 Intro\n");
  EXPECT_EQ(chapters_text(60000, {}), std::nullopt);
  EXPECT_EQ(chapters_text(60000, {chapter("b", "At the end", 60000)}), std::nullopt);
}

TEST(SideFiles, ChaptersFollowTheCuts) {
  // 0-10 s plays, 10-20 s is cut, 20-40 s plays from 10 s on.
  project::Project project = project_of({video_slice("a", 0, 10000), video_slice("b", 20000, 40000)});
  project::write_scene_chapters(project.scenes.front(), {chapter("a", "Intro", 1000), chapter("b", "Cut away", 15000),
                                                         chapter("c", "Later", 25000)});
  const session::EditSession session = session_of(std::move(project));
  const auto marks = export_chapters_in_range(session, 0, 30000);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].title, "Intro");
  EXPECT_EQ(marks[0].output_ms, 0);
  EXPECT_EQ(marks[1].title, "Later");
  EXPECT_EQ(marks[1].output_ms, 15000);
  EXPECT_EQ(export_chapters_in_range(session, 16000, 30000).size(), 1u) << "the chapter at the start stays, at 0";

  session::EditSession empty = session_of(project_of({}));
  empty.package.project.scenes.clear();
  EXPECT_TRUE(export_chapters_in_range(empty, 0, 1000).empty());
  EXPECT_EQ(export_details_source(empty), ExportDetailsSource{.project_name = "Demo"});
}

TEST(SideFiles, DetailsSourceOfTheWholeVideo) {
  project::Project project = project_of({video_slice("a", 0, 10000), video_slice("b", 20000, 30000)});
  project::write_scene_chapters(project.scenes.front(),
                                {chapter("a", "  Intro\xE2\x80\x83", 0), chapter("b", "Wrap up", 25000)});
  session::EditSession session = session_of(std::move(project));
  session.captions.words = {
      {"Hello", 1000, 1400},  {"b", 5000, 5200},     {"a", 5000, 5300},  // one time: stored order
      {"unsaid", 15000, 15300},                                          // in the cut part
      {" world ", 21000, 21500}, {"", 22000, 22100},  {"last", 30000, 30400},  // at the end: outside
  };
  const ExportDetailsSource source = export_details_source(session);
  EXPECT_EQ(source.project_name, "Demo");
  EXPECT_EQ(source.duration_ms, 20000);
  EXPECT_EQ(source.transcript_text, "Hello b a world");
  EXPECT_EQ(source.chapter_titles, (std::vector<std::string>{"Intro", "Wrap up"})) << "trimmed of Unicode white space";
  EXPECT_EQ(source.chapter_list, "00:00 Intro\n00:15 Wrap up");

  const engine::DetailsSource text = details_source_text(source);
  EXPECT_EQ(text.name, "Demo");
  EXPECT_EQ(text.transcript, source.transcript_text);
  EXPECT_EQ(text.chapters_text, source.chapter_list);
}

}  // namespace
}  // namespace kr::export_
