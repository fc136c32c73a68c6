#include "app/agent/host_files.hpp"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/agent/agent_host_test_support.hpp"
#include "core/files.hpp"
#include "media/media_test_support.hpp"
#include "project/package_folder.hpp"

namespace kr::app {
namespace {

using testing::HostFixture;
using testing::write_file;
namespace fs = std::filesystem;

std::string text_of(const fs::path& path) {
  auto text = core::read_file(path);
  return text ? *text : "(unreadable)";
}

TEST(ExpandUserPath, TildeStandsForHomeOnlyAsTheFirstComponent) {
  test::ScopedEnv home("HOME", "/home/ann");
  const std::pair<std::string, std::string> cases[] = {
      {"~/Desktop/x.png", "/home/ann/Desktop/x.png"},
      {" \t~/x.png\n", "/home/ann/x.png"},
      {"~", "/home/ann"},
      {"~\\Desktop\\x.png", "/home/ann/Desktop\\x.png"},
      {"~user/x.png", "~user/x.png"},
      {"/tmp/~/x.png", "/tmp/~/x.png"},
      {"x~/y", "x~/y"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(expand_user_path(text), fs::path(expected)) << text;
  for (const std::optional<std::string>& none : {std::optional<std::string>(), std::optional<std::string>("")}) {
    test::ScopedEnv no_home("HOME", none);
    EXPECT_EQ(expand_user_path(" ~/x.png "), fs::path("~/x.png"));
  }
}

TEST(HostImportFile, CopiesRegularFilesUnderFreeNames) {
  HostFixture f;
  const auto host = f.host();
  const fs::path home = f.temp.path() / "home";
  write_file(home / "x.png", "first");
  write_file(f.temp.path() / "other" / "x.png", "second");

  EXPECT_EQ(host->host_import_file(" ~/x.png\n").value(), "x.png");
  // Another file of the name gets a free one; the same bytes keep theirs.
  EXPECT_EQ(host->host_import_file((f.temp.path() / "other" / "x.png").string()).value(), "x 2.png");
  EXPECT_EQ(host->host_import_file((home / "x.png").string()).value(), "x.png");
  EXPECT_EQ(host->host_import_file((f.temp.path() / "other" / "x.png").string()).value(), "x 2.png");
  EXPECT_EQ(text_of(f.assets() / "x.png"), "first");
  EXPECT_EQ(text_of(f.assets() / "x 2.png"), "second");
  // A link is followed; the copy takes the link's name.
  fs::create_symlink(home / "x.png", home / "linked.png");
  EXPECT_EQ(host->host_import_file((home / "linked.png").string()).value(), "linked.png");
  EXPECT_EQ(fs::symlink_status(f.assets() / "linked.png").type(), fs::file_type::regular);
  EXPECT_EQ(text_of(f.assets() / "linked.png"), "first");

  {
    test::ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(host->host_import_file("~/x.png").error(), "no file at ~/x.png");
  }
}

TEST(HostImportFile, RefusesWhatIsNoFileAndWritesIntoNoGonePackage) {
  HostFixture f;
  const auto host = f.host();
  const fs::path folder = f.temp.path() / "pictures";
  fs::create_directories(folder);
  ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0644), 0);
  // 150 MB and one byte, without the disk space.
  const fs::path large = folder / "large.png";
  write_file(large, "");
  fs::resize_file(large, library::kMusicFileLimit + 1);
  write_file(folder / "ok.png", "png");

  EXPECT_EQ(host->host_import_file(folder.string()).error(), "no file at " + folder.string());
  EXPECT_EQ(host->host_import_file((folder / "missing.png").string()).error(),
            "no file at " + (folder / "missing.png").string());
  EXPECT_EQ(host->host_import_file((folder / "pipe.png").string()).error(), "not a file");
  EXPECT_EQ(host->host_import_file(large.string()).error(), "that file is too large (over 150 MB)");
  EXPECT_FALSE(fs::exists(f.assets() / "large.png"));

  fs::remove_all(f.package);
  EXPECT_EQ(host->host_import_file((folder / "ok.png").string()).error(), project::kPackageFolderGone);
  EXPECT_FALSE(fs::exists(f.package));
}

TEST(HostAddMediaFile, ChecksPicturesAndProbesVideos) {
  HostFixture f;
  const auto host = f.host();
  const fs::path folder = f.temp.path() / "media-in";
  fs::create_directories(folder);
  const fs::path video = folder / "clip.mp4";
  media::testing_support::make_media({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=10:duration=1", "-f", "lavfi",
                                      "-i", "sine=duration=1", "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
                                      "aac", "-shortest", video.string()});
  media::testing_support::make_media(
      {"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", "-f", "image2", (folder / "logo.PNG").string()});
  write_file(folder / "song.mp3", "mp3");
  write_file(folder / "broken.mov", "not a video");

  auto picture = host->host_add_media_file((folder / "logo.PNG").string());
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(picture->kind, project::MediaKind::Image);
  EXPECT_FALSE(picture->durationMs);
  EXPECT_EQ(text_of(f.package / picture->path), text_of(folder / "logo.PNG"));

  auto clip = host->host_add_media_file(" " + video.string() + " ");
  ASSERT_TRUE(clip) << clip.error();
  EXPECT_EQ(clip->kind, project::MediaKind::Video);
  ASSERT_TRUE(clip->durationMs);
  EXPECT_NEAR(*clip->durationMs, 1000, 100);
  EXPECT_TRUE(clip->hasAudio);
  EXPECT_TRUE(fs::is_regular_file(f.package / clip->path));

  EXPECT_EQ(host->host_add_media_file((folder / "song.mp3").string()).error(),
            (folder / "song.mp3").string() + " is not an image or a video");
  const std::string broken = host->host_add_media_file((folder / "broken.mov").string()).error();
  EXPECT_TRUE(broken.starts_with("could not read " + (folder / "broken.mov").string() + ": ")) << broken;
  EXPECT_EQ(host->host_add_media_file(folder.string()).error(), "no file at " + folder.string());

  fs::remove_all(f.package);
  EXPECT_EQ(host->host_add_media_file((folder / "logo.PNG").string()).error(),
            "could not add " + (folder / "logo.PNG").string() + ": " + std::string(project::kPackageFolderGone));
  EXPECT_FALSE(fs::exists(f.package));
}

}  // namespace
}  // namespace kr::app
