#include "core/posix_file.hpp"
#include "core/rename_no_replace.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::core {
namespace {

TEST(PosixFile, OpenWriteReadAndClose) {
  test::TempFolder temp;
  const auto path = temp / "bytes";
  auto out = FileDescriptor::open(path, O_WRONLY | O_CREAT | O_EXCL);
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_NE(::fcntl(out->get(), F_GETFD) & FD_CLOEXEC, 0);  // never inherited by children
  const std::string big(3 << 20, 'x');
  ASSERT_TRUE(write_all(out->get(), big));
  ASSERT_TRUE(write_all(out->get(), ""));
  ASSERT_TRUE(out->sync());
  ASSERT_TRUE(out->close());
  EXPECT_FALSE(out->valid());
  EXPECT_TRUE(out->close());  // closing an empty descriptor does nothing

  auto again = FileDescriptor::open(path, O_WRONLY | O_CREAT | O_EXCL);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), std::errc::file_exists);

  auto in = FileDescriptor::open(path, O_RDONLY);
  ASSERT_TRUE(in);
  std::string back;
  char buffer[70000];
  while (true) {
    auto n = read_some(in->get(), buffer);
    ASSERT_TRUE(n);
    if (*n == 0) break;
    back.append(buffer, *n);
  }
  EXPECT_EQ(back, big);
}

TEST(PosixFile, DescriptorsMoveAndCloseOnce) {
  test::TempFolder temp;
  std::ofstream(temp / "f") << "f";
  int raw = -1;
  {
    FileDescriptor a = FileDescriptor::open(temp / "f", O_RDONLY).value();
    raw = a.get();
    FileDescriptor b(std::move(a));
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(b.get(), raw);
    FileDescriptor c;
    c = std::move(b);
    EXPECT_EQ(c.get(), raw);
    EXPECT_NE(::fcntl(raw, F_GETFD), -1);
  }
  EXPECT_EQ(::fcntl(raw, F_GETFD), -1);  // closed when the last owner went
  FileDescriptor d = FileDescriptor::open(temp / "f", O_RDONLY).value();
  const int released = d.release();
  EXPECT_FALSE(d.valid());
  EXPECT_EQ(::close(released), 0);
}

TEST(PosixFile, ErrorsAreTheSystems) {
  test::TempFolder temp;
  auto missing = FileDescriptor::open(temp / "missing", O_RDONLY);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(missing.error().message(), "No such file or directory");

  errno = ENOTDIR;
  EXPECT_EQ(last_error(), std::errc::not_a_directory);

  // Writing to a descriptor open for reading, reading from a folder.
  std::ofstream(temp / "f") << "f";
  FileDescriptor in = FileDescriptor::open(temp / "f", O_RDONLY).value();
  EXPECT_EQ(write_all(in.get(), "x").error(), std::errc::bad_file_descriptor);
  FileDescriptor folder = FileDescriptor::open(temp.path(), O_RDONLY | O_DIRECTORY).value();
  char buffer[4];
  EXPECT_EQ(read_some(folder.get(), buffer).error(), std::errc::is_a_directory);
}

TEST(PosixFile, SyncingIsBestEffort) {
  test::TempFolder temp;
  std::ofstream(temp / "f") << "f";
  sync_file(temp / "f");
  sync_folder(temp.path());
  sync_folder("");  // the current folder
  sync_file(temp / "missing");
  sync_folder(temp / "f");  // not a folder: skipped
  EXPECT_EQ(read_file(temp / "f").value(), "f");
}

TEST(PosixFile, RenamingNeverReplacesWhatIsThere) {
  test::TempFolder temp;
  const auto from = temp / "Demo.kestrova";
  std::filesystem::create_directory(from);
  ASSERT_TRUE(atomic_write(from / "project.json", "{}"));
  // An empty folder, a folder with a file, and a plain file all stay.
  std::filesystem::create_directory(temp / "Empty.kestrova");
  std::filesystem::create_directories(temp / "Full.kestrova" / "assets");
  ASSERT_TRUE(atomic_write(temp / "File.kestrova", "mine"));
  for (const char* taken : {"Empty.kestrova", "Full.kestrova", "File.kestrova"}) {
    auto moved = rename_no_replace(from, temp / taken);
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_FALSE(*moved) << taken;
    EXPECT_TRUE(std::filesystem::exists(from / "project.json")) << taken;
  }
  EXPECT_TRUE(std::filesystem::is_empty(temp / "Empty.kestrova"));
  EXPECT_TRUE(std::filesystem::exists(temp / "Full.kestrova" / "assets"));

  auto moved = rename_no_replace(from, temp / "Demo 12 final.kestrova");
  ASSERT_TRUE(moved) << moved.error().message();
  EXPECT_TRUE(*moved);
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_TRUE(std::filesystem::exists(temp / "Demo 12 final.kestrova" / "project.json"));

  // A source that is gone is the system's error, not "taken".
  auto gone = rename_no_replace(from, temp / "Other.kestrova");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace kr::core
