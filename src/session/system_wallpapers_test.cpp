#include "session/system_wallpapers.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>
#include <png.h>

#include "core/files.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/testing/user_folders.hpp"
#include "render/image.hpp"
#include "render/jpeg_writer.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;

void write_bytes(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A JPEG of one colour.
void write_jpeg(const fs::path& path, std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 3> rgb) {
  std::vector<std::uint8_t> pixels(3ull * width * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = rgb[i % 3];
  write_bytes(path, render::encode_jpeg_rgb(pixels, width, height, 90).value());
}

// A 2 × 2 PNG of one colour, half of it transparent.
std::string png_bytes(std::array<std::uint8_t, 3> rgb) {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < 4; ++i) pixels.insert(pixels.end(), {rgb[0], rgb[1], rgb[2], std::uint8_t(i % 2 ? 0 : 255)});
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 2;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

render::RgbaImage decode(const fs::path& path) {
  const std::string bytes = core::read_file(path).value();
  return render::decode_image_rgba({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}).value();
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

ino_t inode_of(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}

TEST(SystemWallpapers, ImageTestByExtension) {
  const std::pair<const char*, bool> cases[] = {
      {"photo.JPG", true},       {"photo.WebP", true},  {"a/b/photo.jpeg", true}, {"archive.tar.png", true},
      {".jpg", false},           {"photo.heic", false}, {"photo.", false},        {"photo", false},
      {"..", false},             {"photo.jpg.txt", false},
      {"photo.\xff\xfe", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(is_wallpaper_image(name), expected) << name;
}

TEST(SystemWallpapers, OutputSizeFitsTheLargerSideInto2880) {
  struct Case {
    std::uint32_t w, h, out_w, out_h;
  };
  const Case cases[] = {{5120, 2880, 2880, 1620}, {2880, 2880, 2880, 2880}, {1920, 1080, 1920, 1080},
                        {4000, 100, 2880, 72},    {10000, 2, 2880, 1},      {2, 10000, 1, 2880},
                        {2881, 1, 2880, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(wallpaper_output_size(c.w, c.h), std::make_pair(c.out_w, c.out_h)) << c.w << " x " << c.h;
}

class WallpaperRun : public ::testing::Test {
 protected:
  fs::path output() const { return folder_ / "W" / "backgrounds" / "System"; }
  WallpaperSources sources() const { return {folder_ / "shared", folder_ / "user"}; }
  void run() { sync_system_wallpapers(folder_ / "W", sources()); }
  void SetUp() override { fs::create_directories(output()); }

  test::TempFolder folder_;
};

TEST_F(WallpaperRun, ConvertsEachQualifyingSourceOnce) {
  const fs::path shared = folder_ / "shared";
  write_jpeg(shared / "img0.jpg", 64, 32, {250, 10, 10});
  write_jpeg(shared / "sub" / "img0.jpg", 64, 32, {10, 250, 10});  // same stem: sorts after
  write_jpeg(shared / "sub" / "deeper" / "deep.jpg", 8, 8, {0, 0, 0});  // two levels down: not read
  write_bytes(shared / "sub" / "photo.PNG", png_bytes({0, 0, 250}));
  write_bytes(shared / "notes.txt", "not a picture");
  fs::create_directories(shared / "pic.png");  // a folder is no picture
  fs::create_symlink(shared / "img0.jpg", shared / "alias.jpg");  // one file through a link
  const fs::path user = folder_ / "user";
  write_jpeg(user / "wide.jpg", 5120, 2880, {120, 120, 120});
  write_jpeg(user / "strip.jpg", 10000, 2, {120, 120, 120});
  write_bytes(user / "mislabelled.jpg", png_bytes({1, 2, 3}));  // a PNG named .jpg
  run();

  EXPECT_EQ(names_in(output()),
            (std::vector<std::string>{"img0.jpg", "photo.jpg", "strip.jpg", "wide.jpg"}));
  const auto img0 = decode(output() / "img0.jpg");
  EXPECT_EQ(img0.width, 64u);
  EXPECT_GT(img0.pixels[0], 200) << "the source that sorts first wins";
  EXPECT_LT(img0.pixels[1], 60);
  const auto photo = decode(output() / "photo.jpg");
  EXPECT_EQ(photo.width, 2u);
  EXPECT_GT(photo.pixels[2], 200) << "transparent pixels keep their colour: alpha is dropped";
  EXPECT_GT(photo.pixels[4 + 2], 200);
  const auto wide = decode(output() / "wide.jpg");
  EXPECT_EQ(std::make_pair(wide.width, wide.height), std::make_pair(2880u, 1620u));
  EXPECT_NEAR(wide.pixels[4 * (810 * 2880 + 1440)], 120, 2);
  const auto strip = decode(output() / "strip.jpg");
  EXPECT_EQ(std::make_pair(strip.width, strip.height), std::make_pair(2880u, 1u));
}

TEST_F(WallpaperRun, ASecondRunConvertsNothing) {
  write_jpeg(folder_ / "shared" / "a.jpg", 16, 16, {0, 0, 0});
  write_jpeg(folder_ / "user" / "b.jpg", 16, 16, {0, 0, 0});
  run();
  const ino_t a = inode_of(output() / "a.jpg"), b = inode_of(output() / "b.jpg");
  run();
  EXPECT_EQ(names_in(output()), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  EXPECT_EQ(inode_of(output() / "a.jpg"), a);
  EXPECT_EQ(inode_of(output() / "b.jpg"), b);
}

TEST_F(WallpaperRun, ARunWhileAnotherHoldsTheFolderDoesNothing) {
  write_jpeg(folder_ / "shared" / "a.jpg", 16, 16, {0, 0, 0});
  const int fd = ::open((folder_ / "W" / "sync.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  run();
  EXPECT_TRUE(names_in(output()).empty());
  ::close(fd);
  run();
  EXPECT_EQ(names_in(output()), std::vector<std::string>{"a.jpg"});
}

TEST_F(WallpaperRun, RemovesDanglingLinksAndKeepsOthers) {
  write_bytes(folder_ / "elsewhere.jpg", "x");
  fs::create_symlink(folder_ / "elsewhere.jpg", output() / "kept.jpg");
  fs::create_symlink(folder_ / "gone.jpg", output() / "dangling.jpg");
  run();
  EXPECT_EQ(names_in(output()), std::vector<std::string>{"kept.jpg"});
}

TEST_F(WallpaperRun, AFailedConversionLeavesNoTemporaryFile) {
  // A stale temporary file of an interrupted run, and a source that fails.
  write_bytes(output() / ".broken.jpg.tmp.jpg", "half");
  write_bytes(folder_ / "user" / "broken.jpg", "\xff\xd8\xff not really a JPEG");
  run();
  EXPECT_TRUE(names_in(output()).empty());
}

TEST(SystemWallpapersDir, MadeInTheUserCacheFolder) {
  test::TempFolder root;
  test::ScopedUserFolders folders(root.path());
  const auto dir = system_wallpapers_dir();
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, root / "cache" / "kestrova" / "system-wallpapers");
  EXPECT_TRUE(fs::is_directory(*dir / "backgrounds" / "System"));
  EXPECT_EQ(system_wallpaper_sources().user, root / "data" / "backgrounds");
  EXPECT_EQ(system_wallpaper_sources().shared, fs::path("/usr/share/backgrounds"));
}

TEST(SystemWallpapersDir, NoneWithoutACacheFolder) {
  test::TempFolder root;
  {
    test::ScopedEnv home("HOME", std::nullopt);
    test::ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
    EXPECT_FALSE(system_wallpapers_dir());
  }
  write_bytes(root / "file", "a file where the cache folder must go");
  test::ScopedEnv cache("XDG_CACHE_HOME", (root / "file").string());
  EXPECT_FALSE(system_wallpapers_dir());
  EXPECT_FALSE(default_system_wallpaper());
}

TEST(DefaultSystemWallpaper, PrefersImg0ThenTheFirstName) {
  struct Case {
    std::vector<std::string> files;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{"img19.jpg", "img0.jpg", "img100.jpg"}, "System/img0.jpg"},
      {{"img100.jpg", "img5.jpg"}, "System/img100.jpg"},
      {{"zebra.jpg", "Alpine.jpg"}, "System/Alpine.jpg"},
      {{".img0.jpg.tmp.jpg"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    test::TempFolder root;
    test::ScopedUserFolders folders(root.path());
    const fs::path out = root / "cache" / "kestrova" / "system-wallpapers" / "backgrounds" / "System";
    for (const auto& f : c.files) write_bytes(out / f, "x");
    EXPECT_EQ(default_system_wallpaper(), c.expected) << ::testing::PrintToString(c.files);
  }
}

}  // namespace
}  // namespace kr::session
