#include "session/package_preview.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "fixtures/recording_folder.hpp"
#include "media/probe.hpp"
#include "platform/testing/user_folders.hpp"
#include "session/package_create.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;

TEST(PackagePreview, SizeAndTime) {
  struct Size {
    double width, height;
    std::uint32_t preview;
  } sizes[] = {{1920, 1080, 960}, {1080, 1920, 304}, {1366, 768, 960}, {1000, 1000, 540}, {100, 0, 4294967294u}};
  for (const Size& s : sizes) {
    EXPECT_EQ(preview_size(s.width, s.height), std::make_pair(s.preview, 540u)) << s.width << " x " << s.height;
  }
  struct Time {
    double length, time;
  } times[] = {{60000, 6000}, {5000, 1000}, {500, 400}, {0, 0}, {50, 0}};
  for (const Time& t : times) EXPECT_EQ(preview_time_ms(t.length), t.time) << t.length;
}

TEST(PackagePreview, CountsRendersByPath) {
  const fs::path package = "/projects/Demo.kestrova";
  EXPECT_FALSE(preview_in_progress(package));
  adjust_preview_count(package, +1);
  adjust_preview_count("/projects/./Demo.kestrova/", +1);
  EXPECT_TRUE(preview_in_progress("/projects/Demo.kestrova/"));
  adjust_preview_count(package, -1);
  EXPECT_TRUE(preview_in_progress(package));
  adjust_preview_count(package, -1);
  EXPECT_FALSE(preview_in_progress(package));
  adjust_preview_count(package, -1);
  EXPECT_FALSE(preview_in_progress(package)) << "a count below 1 is no entry";
}

class PreviewOfPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path source = dir_.path() / "recordings" / "Display";
    const kr::test::RecordingSpec spec{.session_ms = {3000}, .preset = "ultrafast", .camera = true};
    ASSERT_TRUE(kr::test::make_recording_folder(source, spec));
    auto made = create_package(source, {.title = "Display", .projects_dir = dir_.path() / "projects"});
    ASSERT_TRUE(made) << made.error().chain();
    package_ = made->path;
  }

  kr::test::TempFolder dir_{"kr_preview"};
  kr::test::ScopedUserFolders folders_{dir_.path() / "user"};
  fs::path package_;
};

TEST_F(PreviewOfPackage, WritesTheImage) {
  auto rendered = render_package_preview(package_);
  ASSERT_TRUE(rendered) << rendered.error().chain();
  const fs::path image = package_ / "QuickLook" / "Preview.png";
  auto probe = media::probe_media(image);
  ASSERT_TRUE(probe) << probe.error().display();
  ASSERT_FALSE(probe->streams.empty());
  EXPECT_EQ(probe->streams[0].width, 960u) << "a 16:9 recording";
  EXPECT_EQ(probe->streams[0].height, 540u);
  // Only the image: no temporary file is left.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(package_ / "QuickLook")) ++entries;
  EXPECT_EQ(entries, 1u);
  if (const char* keep = std::getenv("KR_KEEP_PREVIEW")) fs::copy_file(image, keep, fs::copy_options::overwrite_existing);
}

TEST_F(PreviewOfPackage, OverlappingRendersLeaveOneWholeImage) {
  spawn_package_preview(package_);
  spawn_package_preview(package_ / "");
  EXPECT_TRUE(preview_in_progress(package_));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (preview_in_progress(package_) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(preview_in_progress(package_));
  auto probe = media::probe_media(package_ / "QuickLook" / "Preview.png");
  ASSERT_TRUE(probe) << probe.error().display();
  EXPECT_EQ(probe->streams.at(0).height, 540u);
}

TEST_F(PreviewOfPackage, NothingForWhatIsNoPackage) {
  auto missing = render_package_preview(dir_.path() / "projects" / "Gone.kestrova");
  ASSERT_FALSE(missing);
  fs::remove(package_ / "project.json");
  EXPECT_FALSE(render_package_preview(package_));
  EXPECT_FALSE(fs::exists(package_ / "QuickLook" / "Preview.png"));
}

TEST(PackagePreview, WaitingForRendersEndsWhenTheLastOneDoes) {
  using namespace std::chrono_literals;
  EXPECT_TRUE(wait_for_package_previews(0ms));
  adjust_preview_count("/nowhere/a.kestrova", +1);
  EXPECT_FALSE(wait_for_package_previews(20ms));
  std::thread finish([] {
    std::this_thread::sleep_for(50ms);
    adjust_preview_count("/nowhere/a.kestrova", -1);
  });
  EXPECT_TRUE(wait_for_package_previews(kr::test::kEventWaitLimit));
  finish.join();
  // A render of what is no package ends on its own thread.
  spawn_package_preview("/nowhere/b.kestrova");
  EXPECT_TRUE(wait_for_package_previews(kr::test::kEventWaitLimit));
  EXPECT_FALSE(preview_in_progress("/nowhere/b.kestrova"));
}

}  // namespace
}  // namespace kr::session
