#include "core/posix_file.hpp"
#include "core/rename_no_replace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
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

TEST(PosixFile, ReadsAtAnOffsetToTheEndAndWritesInPieces) {
  test::TempFolder temp;
  FileDescriptor out = FileDescriptor::open(temp / "f", O_WRONLY | O_CREAT | O_EXCL).value();
  EXPECT_EQ(write_some(out.get(), "0123456789").value(), 10u);
  ASSERT_TRUE(out.close());
  FileDescriptor in = FileDescriptor::open(temp / "f", O_RDONLY).value();
  char buffer[6];
  EXPECT_EQ(read_at(in.get(), buffer, 2).value(), 6u);
  EXPECT_EQ(std::string(buffer, 6), "234567");
  EXPECT_EQ(read_at(in.get(), buffer, 7).value(), 3u);  // short only at the end
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(read_at(in.get(), buffer, 40).value(), 0u);
  // The file position stays where it was.
  EXPECT_EQ(read_some(in.get(), std::span(buffer, 2)).value(), 2u);
  EXPECT_EQ(std::string(buffer, 2), "01");
  EXPECT_EQ(write_some(in.get(), "x").error(), std::errc::bad_file_descriptor);
}

TEST(PosixFile, StatusTellsKindSizeModeAndOwner) {
  test::TempFolder temp;
  ASSERT_TRUE(atomic_write(temp / "f", "four", 0640));
  std::filesystem::create_symlink("f", temp / "link");
  std::filesystem::create_symlink("missing", temp / "dangling");
  ASSERT_TRUE(make_named_pipe(temp / "pipe", 0600));
  EXPECT_EQ(make_named_pipe(temp / "pipe", 0600).error(), std::errc::file_exists);

  const FileStatus file = file_status(temp / "f").value();
  EXPECT_TRUE(file.is_regular());
  EXPECT_EQ(file.size, 4u);
  const mode_t umask = ::umask(0);
  ::umask(umask);
  EXPECT_EQ(file.mode, 0640u & ~umask);
  EXPECT_EQ(file.owner, this_user());
  EXPECT_GT(file.modified_ns, 0);
  const FileStatus through = file_status(temp / "link").value();
  EXPECT_EQ(through.inode, file.inode);
  EXPECT_EQ(through.device, file.device);
  EXPECT_EQ(link_status(temp / "link").value().type, std::filesystem::file_type::symlink);
  EXPECT_EQ(link_status(temp / "f").value().inode, file.inode);
  EXPECT_EQ(file_status(temp / "dangling").error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(file_status(temp / "pipe").value().type, std::filesystem::file_type::fifo);
  EXPECT_TRUE(file_status(temp.path()).value().is_folder());
  FileDescriptor open = FileDescriptor::open(temp / "f", O_RDONLY).value();
  EXPECT_EQ(file_status(open.get()).value().inode, file.inode);
}

TEST(PosixFile, NewFoldersAndUniqueFiles) {
  test::TempFolder temp;
  EXPECT_TRUE(make_folder(temp / "a", 0700).value());
  EXPECT_EQ(file_status(temp / "a").value().mode, 0700u);
  EXPECT_FALSE(make_folder(temp / "a", 0700).value());  // there already
  ASSERT_TRUE(atomic_write(temp / "file", "x"));
  EXPECT_FALSE(make_folder(temp / "file", 0700).value());  // something of another kind
  EXPECT_EQ(make_folder(temp / "no" / "b", 0700).error(), std::errc::no_such_file_or_directory);

  UniqueFile first = make_unique_file(temp.path(), "take-", ".mp3").value();
  UniqueFile second = make_unique_file(temp.path(), "take-", ".mp3").value();
  EXPECT_NE(first.path, second.path);
  const std::string name = first.path.filename().string();
  EXPECT_EQ(name.size(), std::string("take-XXXXXX.mp3").size());
  EXPECT_TRUE(name.starts_with("take-") && name.ends_with(".mp3")) << name;
  EXPECT_EQ(file_status(first.path).value().mode, 0600u);
  EXPECT_NE(::fcntl(first.file.get(), F_GETFD) & FD_CLOEXEC, 0);
  ASSERT_TRUE(write_all(first.file.get(), "mp3"));
  EXPECT_EQ(read_file(first.path).value(), "mp3");
  EXPECT_EQ(make_unique_file(temp / "no", "take-", ".mp3").error(), std::errc::no_such_file_or_directory);
}

TEST(PosixFile, SparseFilesShowTheirDataAndReserveSpace) {
  test::TempFolder temp;
  FileDescriptor file = FileDescriptor::open(temp / "sparse", O_RDWR | O_CREAT | O_EXCL).value();
  constexpr std::uint64_t kMiB = 1 << 20;
  ASSERT_TRUE(seek_to(file.get(), 4 * kMiB));
  ASSERT_TRUE(write_all(file.get(), std::string(kMiB, 'd')));
  ASSERT_TRUE(set_file_size(file.get(), 8 * kMiB));
  EXPECT_EQ(file_status(file.get()).value().size, 8 * kMiB);
  // Where the file system tells holes apart the data starts at 4 MiB; one
  // that cannot tell has data everywhere.
  const auto [start, end] = data_extent(file.get(), 0, 8 * kMiB);
  EXPECT_TRUE(start == 4 * kMiB || start == 0) << start;
  EXPECT_GE(end, 5 * kMiB);
  EXPECT_LE(end, 8 * kMiB);
  EXPECT_EQ(data_extent(file.get(), 8 * kMiB, 8 * kMiB).first, 8 * kMiB);

  ASSERT_TRUE(set_file_mode(file.get(), 0604));
  EXPECT_EQ(file_status(temp / "sparse").value().mode, 0604u);
  FileDescriptor reserved = FileDescriptor::open(temp / "reserve", O_WRONLY | O_CREAT | O_EXCL).value();
  ASSERT_TRUE(reserve_file_space(reserved.get(), kMiB));
  EXPECT_EQ(file_status(reserved.get()).value().size, kMiB);
  EXPECT_EQ(reserve_file_space(-1, kMiB).error(), std::errc::bad_file_descriptor);
}

TEST(PosixFile, LocksKeepOtherOpensOut) {
  test::TempFolder temp;
  ASSERT_TRUE(atomic_write(temp / "lock", ""));
  FileDescriptor a = FileDescriptor::open(temp / "lock", O_RDWR).value();
  FileDescriptor b = FileDescriptor::open(temp / "lock", O_RDONLY).value();
  FileDescriptor c = FileDescriptor::open(temp / "lock", O_RDONLY).value();
  EXPECT_TRUE(try_lock_file(b.get(), FileLock::Shared).value());
  EXPECT_TRUE(try_lock_file(c.get(), FileLock::Shared).value());  // shared locks share
  EXPECT_FALSE(try_lock_file(a.get(), FileLock::Exclusive).value());
  b = FileDescriptor();
  c = FileDescriptor();  // the locks go with the descriptors
  EXPECT_TRUE(try_lock_file(a.get(), FileLock::Exclusive).value());
  FileDescriptor d = FileDescriptor::open(temp / "lock", O_RDONLY).value();
  EXPECT_FALSE(try_lock_file(d.get(), FileLock::Shared).value());
  EXPECT_EQ(try_lock_file(-1, FileLock::Shared).error(), std::errc::bad_file_descriptor);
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
