#include "session/package_create.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"
#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"
#include "fixtures/recording_folder.hpp"
#include "platform/testing/user_folders.hpp"
#include "project/package/package_files.hpp"
#include "project/timeline/scene_lists.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/edit_session.hpp"
#include "session/package_preview.hpp"
#include "project/package/save_package.hpp"
#include "project/package_folder.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;

TEST(SanitizeProjectName, Titles) {
  const std::string accented(150, 'a');
  struct Case {
    std::string title;
    std::string name;
  } cases[] = {
      {"Display 2026-12-15 07.01.44", "Display 2026-12-15 070144"},
      {" ?/\\*\"'`.<>| ", "Recording"},
      {"", "Recording"},
      {"  My demo\t", "My demo"},
      {"Café – résumé", "Café – résumé"},
      {accented, std::string(100, 'a')},
      {std::string("a\0b", 3), "ab"},
      {"tab\x01\x1f\x7fout", "tabout"},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitize_project_name(c.title), c.name) << c.title;

  // 100 characters, not bytes: accented letters count once.
  std::string long_accented;
  for (int i = 0; i < 150; ++i) long_accented += "é";
  const std::string kept = sanitize_project_name(long_accented);
  EXPECT_EQ(kept.size(), 200u);
}

TEST(ChaptersFromMarkers, KeepsMarkersInsideAndApart) {
  const auto chapters = chapters_from_markers({9500, 500, 1500, 2000, 2600}, 10000);
  ASSERT_EQ(chapters.size(), 3u);
  const double times[] = {0, 1500, 2600};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(chapters[i].title, "Chapter " + std::to_string(i + 1));
    EXPECT_EQ(chapters[i].sourceMs, times[i]);
    EXPECT_FALSE(chapters[i].card);
    EXPECT_EQ(chapters[i].id.size(), 10u);
  }
  EXPECT_TRUE(chapters_from_markers({}, 10000).empty());
  EXPECT_TRUE(chapters_from_markers({1000, 1500}, 1900).empty()) << "under 2000 ms no marker fits";
  EXPECT_TRUE(chapters_from_markers({std::nan(""), 500}, 10000).empty());
  // A marker exactly 1000 ms after the last one taken stays.
  EXPECT_EQ(chapters_from_markers({1000, 2000}, 10000).size(), 3u);
}

TEST(NewMarkerRecord, DatesWithThreeDigits) {
  const core::Json record = new_marker_record(1700000000000, 1234.9);
  EXPECT_EQ(record.at("date"), "2023-11-14T22:13:21.234Z");
  EXPECT_EQ(record.at("id").get<std::string>().size(), 10u);
  EXPECT_EQ(new_marker_record(0, 0).at("date"), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(new_marker_record(0, -1).at("date"), "1969-12-31T23:59:59.999Z");
  EXPECT_EQ(new_marker_record(0, 1e300).at("date"), "");
  EXPECT_EQ(new_marker_record(0, std::nan("")).at("date"), "");
}

// Recording folders of only a metadata.json: what creation reads when it
// builds no automatic zooms.
class CreatePackage : public ::testing::Test {
 protected:
  fs::path recording(const std::string& recorders, const std::string& name = "Display 2026-12-15 07.01.44") {
    const fs::path folder = dir_.path() / "recordings" / name;
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms(0755));
    std::ofstream(folder / "metadata.json")
        << R"({"recorders": [)" << recorders
        << R"(], "sessions": [{"durationMs": 10000, "processTimeStartMs": 0, "processTimeEndMs": 10000,)"
        << R"( "unixStartMs": 1700000000000, "unixEndMs": 1700000010000}]})";
    return folder;
  }
  static std::string display(const std::string& configuration = "{}", const std::string& bounds = "") {
    return R"({"id": "d", "type": "display", "configuration": )" + configuration +
           R"(, "sessions": [{"durationMs": 10000, "processTimeStartMs": 0, "processTimeEndMs": 10000,)"
           R"( "unixStartMs": 0, "unixEndMs": 0)" +
           (bounds.empty() ? "" : R"(, "bounds": )" + bounds) + "}]}";
  }
  NewPackageOptions options(std::string title = "Display 2026-12-15 07.01.44") const {
    return {.title = std::move(title), .projects_dir = dir_.path() / "projects"};
  }

  kr::test::TempFolder dir_{"kr_package_create"};
  kr::test::ScopedUserFolders folders_{dir_.path() / "user"};
};

TEST_F(CreatePackage, ConfigurationFollowsTheRecording) {
  struct Case {
    const char* name;
    std::string recorders;
    bool device_frame;
    std::optional<project::Config> start;
    double radius;
    double padding;
    std::optional<std::string> frame_key;
    std::optional<std::string> wallpaper;
  };
  const double default_padding = project::default_config().output.paddingRatio01;
  project::Config kept_wallpaper = project::default_config();
  kept_wallpaper.styles.background.systemName = "Gradients/blue.jpg";
  kept_wallpaper.crop.rect01 = {0.1, 0.1, 0.5, 0.5};
  const std::string area = R"({"cropRect": {"x": 10, "y": 10, "width": 800, "height": 600}})";
  const Case cases[] = {
      {"area", display(area), false, std::nullopt, 16, default_padding, std::nullopt, "Neon/dracula.jpg"},
      {"full display", display(), false, std::nullopt, 0, 0, std::nullopt, "Neon/dracula.jpg"},
      {"full display from a start configuration keeps its margin", display(), false, kept_wallpaper, 0,
       default_padding, std::nullopt, "Gradients/blue.jpg"},
      {"phone", display("{}", R"({"x": 0, "y": 0, "width": 1170, "height": 2532})"), true, std::nullopt, 0, 0.08,
       "phone-black", "Neon/dracula.jpg"},
      {"tablet", display("{}", R"({"x": 0, "y": 0, "width": 2048, "height": 1536})"), true, std::nullopt, 0, 0.08,
       "tablet-black", "Neon/dracula.jpg"},
      {"no display recorder", R"({"id": "m", "type": "microphone", "configuration": {}, "sessions": []})", true,
       std::nullopt, 0, 0.08, std::nullopt, "Neon/dracula.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewPackageOptions o = options(c.name);
    o.device_frame = c.device_frame;
    o.start_config = c.start;
    auto package = create_package(recording(c.recorders, c.name), o);
    ASSERT_TRUE(package) << package.error().chain();
    const project::Config& config = package->project.config;
    EXPECT_EQ(config.styles.screenBorderRadius, c.radius);
    EXPECT_EQ(config.output.paddingRatio01, c.padding);
    EXPECT_EQ(config.device.frameKey, c.frame_key);
    EXPECT_TRUE(config.device.enableMockup);
    EXPECT_EQ(config.styles.background.systemName, c.wallpaper);
    EXPECT_EQ(config.crop.rect01, (project::Rect{0, 0, 1, 1})) << "the crop always starts whole";
  }
}

TEST_F(CreatePackage, WritesThePackageFolder) {
  const fs::path source = recording(display());
  NewPackageOptions o = options();
  o.markers = {500, 1500, 2000, 2600, 9500};
  auto package = create_package(source, o);
  ASSERT_TRUE(package) << package.error().chain();

  const fs::path expected = dir_.path() / "projects" / "Display 2026-12-15 070144.kestrova";
  EXPECT_EQ(package->path, expected);
  EXPECT_FALSE(fs::exists(source)) << "the recording was moved";
  for (const char* entry : {"data", "QuickLook", "assets", "recording/metadata.json", "project.json", "meta.json",
                            "recording-markers.json", "data/recordingFlags"})
    EXPECT_TRUE(fs::exists(expected / entry)) << entry;
  EXPECT_FALSE(fs::exists(expected / "project.json.bak"));
  // The recording (of an earlier version, open to everyone here) becomes
  // the user's alone in the package: it holds what was typed.
  for (const auto& [entry, mode] : {std::pair{"recording", 0700u}, std::pair{"recording/metadata.json", 0600u}}) {
    struct stat st {};
    ASSERT_EQ(::lstat((expected / entry).c_str(), &st), 0) << entry;
    EXPECT_EQ(st.st_mode & 0777, mode) << entry;
  }

  auto read = project::read_package_files(expected);
  ASSERT_TRUE(read) << read.error().display();
  const project::Project& project = read->project;
  EXPECT_EQ(project.name, "Display 2026-12-15 070144");
  EXPECT_EQ(project.version, "4.0.0");
  EXPECT_EQ(project.data.find_value("recordingFlags")->dump(), "[]");
  ASSERT_EQ(project.scenes.size(), 1u);
  const project::Scene& scene = project.scenes.front();
  EXPECT_EQ(scene.name, "Default");
  ASSERT_EQ(scene.slices.size(), 1u);
  EXPECT_EQ(scene.slices[0].sourceEndMs, 10000);
  EXPECT_TRUE(scene.zooms.empty());
  EXPECT_EQ(project::read_scene_chapters(scene).size(), 3u);
  ASSERT_EQ(read->markers.size(), 5u) << "every marker gets a record";
  EXPECT_EQ(read->markers[0].at("date"), "2023-11-14T22:13:20.500Z");

  // The same title again: the number goes on the folder, not the name.
  auto second = create_package(recording(display()), options());
  ASSERT_TRUE(second) << second.error().chain();
  EXPECT_EQ(second->path.filename(), "Display 2026-12-15 070144 2.kestrova");
  EXPECT_EQ(second->project.name, "Display 2026-12-15 070144");
  EXPECT_TRUE(project::read_scene_chapters(second->project.scenes.front()).empty());
}

TEST_F(CreatePackage, Failures) {
  // No metadata: nothing changes.
  const fs::path empty = dir_.path() / "recordings" / "empty";
  fs::create_directories(empty);
  auto missing = create_package(empty, options());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().chain().starts_with("reading recording metadata: ")) << missing.error().chain();
  EXPECT_FALSE(fs::exists(dir_.path() / "projects"));

  // A file where the projects folder must go.
  const fs::path source = recording(display());
  NewPackageOptions blocked = options();
  blocked.projects_dir = dir_.path() / "file" / "projects";
  std::ofstream(dir_.path() / "file") << "x";
  auto uncreatable = create_package(source, blocked);
  ASSERT_FALSE(uncreatable);
  EXPECT_TRUE(uncreatable.error().chain().starts_with("creating " + blocked.projects_dir.string() + ": "))
      << uncreatable.error().chain();
  EXPECT_TRUE(fs::exists(source / "metadata.json"));

}

TEST_F(CreatePackage, CopiesAcrossFileSystemsAndGoesOnWhenTheOriginalStays) {
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  // A folder on another file system than the test folder.
  struct ShmFolder {
    fs::path path = fs::path("/dev/shm") / ("kr_package_move-" + std::to_string(::getpid()));
    ShmFolder() { fs::create_directories(path); }
    ~ShmFolder() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } shm;
  const fs::path source = shm.path / "Display";
  fs::create_directories(source / "cursors");
  std::ofstream(source / "cursors" / "arrow.png") << "png";
  std::ofstream(source / "metadata.json") << R"({"recorders": [], "sessions": []})";

  // The rename fails across file systems, so the tree is copied; a removal
  // that fails leaves the original and is no error.
  const FolderRemover failing = [](const fs::path&) { return std::make_error_code(std::errc::permission_denied); };
  auto moved = move_folder(source, dir_.path() / "moved", failing);
  ASSERT_TRUE(moved) << moved.error().display();
  EXPECT_TRUE(moved->copied);
  ASSERT_TRUE(moved->source_left);
  EXPECT_EQ(kr::test::read_text(dir_.path() / "moved" / "cursors" / "arrow.png"), "png");
  EXPECT_TRUE(fs::exists(source));

  auto package = create_package(source, options("Across"), failing);
  ASSERT_TRUE(package) << package.error().chain();
  EXPECT_TRUE(fs::exists(package->path / "recording" / "cursors" / "arrow.png"));
  EXPECT_TRUE(fs::exists(package->path / "project.json"));

  auto plain = move_folder(source, dir_.path() / "moved-again");
  ASSERT_TRUE(plain) << plain.error().display();
  EXPECT_TRUE(plain->copied);
  EXPECT_FALSE(plain->source_left);
  EXPECT_FALSE(fs::exists(source));
}

// A generated recording with input events becomes a package that opens, with
// automatic zooms from its clicks.
TEST_F(CreatePackage, GeneratedRecordingOpens) {
  const fs::path source = dir_.path() / "recordings" / "Display 2026-12-15 07.01.44";
  const kr::test::RecordingSpec spec{.session_ms = {4000}, .preset = "ultrafast"};
  ASSERT_TRUE(kr::test::make_recording_folder(source, spec));
  NewPackageOptions o = options();
  o.auto_zoom = true;
  auto package = create_package(source, o);
  ASSERT_TRUE(package) << package.error().chain();
  EXPECT_EQ(package->path.filename(), "Display 2026-12-15 070144.kestrova");
  EXPECT_EQ(package->project.scenes.front().slices.front().sourceEndMs, 4000);

  auto session = open_package(package->path, render::testing::test_gpu());
  ASSERT_TRUE(session) << session.error().chain();
  EXPECT_EQ(session->package.project.id, package->project.id);
}

// A package made from a take holds pictures and words of the recorded
// screen: every file in it is the user's alone (0600, folders 0700), those
// that creation writes, the preview picture, a later save's backup and an
// asset written into it afterwards.
TEST_F(CreatePackage, EveryFileOfAPackageFromATakeIsPrivate) {
  const fs::path source = dir_.path() / "recordings" / "Display 2026-12-15 07.01.44";
  ASSERT_TRUE(kr::test::make_recording_folder(source, {.session_ms = {2000}, .preset = "ultrafast"}));
  const mode_t old_mask = ::umask(022);
  auto package = create_package(source, options());
  ASSERT_TRUE(package) << package.error().chain();
  ASSERT_TRUE(render_package_preview(package->path)) << "the preview picture";
  ASSERT_TRUE(project::save_package(*package)) << "a second save, with a backup";
  ASSERT_TRUE(project::write_into_package(package->path, "media", "credit.json", "{}"));
  ::umask(old_mask);

  std::vector<std::string> seen;
  auto check = [&](const fs::path& path, unsigned expected) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, expected) << fs::relative(path, package->path);
  };
  check(package->path, 0700);
  for (const auto& entry : fs::recursive_directory_iterator(package->path)) {
    seen.push_back(fs::relative(entry.path(), package->path).generic_string());
    if (entry.is_symlink()) continue;
    check(entry.path(), entry.is_directory() ? 0700u : 0600u);
  }
  for (const char* entry : {"QuickLook/Preview.png", "project.json.bak", "media/credit.json", "meta.json"})
    EXPECT_NE(std::find(seen.begin(), seen.end(), entry), seen.end()) << entry;
}

}  // namespace
}  // namespace kr::session
