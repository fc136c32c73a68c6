#include "platform/machine_id.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/fake/machine_id.hpp"

namespace kr::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// SHA-256 of "abc".
constexpr std::string_view kDigestOfAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(MachineId, TheDeviceIdIsTheDigestOfTheTrimmedLowerCasedText) {
  for (const std::string_view text : {"abc", "ABC", "  aBc\r\n", "\tAbC "}) {
    EXPECT_EQ(device_id_from_text(text), kDigestOfAbc) << text;
  }
  const auto guid = device_id_from_text("4C4C4544-0042-3510-8052-B7C04F4E4D32");
  ASSERT_TRUE(guid);
  EXPECT_EQ(guid, device_id_from_text("4c4c4544-0042-3510-8052-b7c04f4e4d32"));
  EXPECT_EQ(guid->size(), 64u);
  EXPECT_EQ(guid->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(guid, device_id_from_text("4c4c4544-0042-3510-8052-b7c04f4e4d33"));
  for (const std::string_view blank : {"", "   ", "\n\t"}) EXPECT_FALSE(device_id_from_text(blank));
}

TEST(MachineId, FilesAreTriedInOrderAndOnlyTheirFirstLineCounts) {
  test::TempFolder folder;
  const fs::path systemd = folder.path() / "machine-id";
  const fs::path dbus = folder.path() / "dbus-machine-id";
  const auto source = machine_id_files({systemd, dbus});
  EXPECT_FALSE(source->machine_id_text()) << "neither file";

  ASSERT_TRUE(core::atomic_write(dbus, "0123456789ABCDEF0123456789abcdef\n"));
  EXPECT_EQ(source->machine_id_text(), "0123456789ABCDEF0123456789abcdef");
  ASSERT_TRUE(core::atomic_write(systemd, "  \nsecond line\n"));
  EXPECT_EQ(source->machine_id_text(), "0123456789ABCDEF0123456789abcdef") << "a blank first line counts as none";
  ASSERT_TRUE(core::atomic_write(systemd, "fedcba9876543210fedcba9876543210\nmore\n"));
  EXPECT_EQ(source->machine_id_text(), "fedcba9876543210fedcba9876543210");

  fs::remove(systemd);
  fs::create_directory(systemd);
  EXPECT_EQ(source->machine_id_text(), "0123456789ABCDEF0123456789abcdef") << "a folder is skipped";
}

TEST(MachineId, AnAbsentIdentifierIsKeptAndNeverReadAgain) {
  FakeMachineIdSource none(std::nullopt);
  DeviceIdCell cell;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(cell.get(none));
  EXPECT_EQ(none.reads, 1);

  FakeMachineIdSource blank("   ");
  DeviceIdCell blank_cell;
  EXPECT_FALSE(blank_cell.get(blank));
  EXPECT_FALSE(blank_cell.get(blank));
  EXPECT_EQ(blank.reads, 1);
}

TEST(MachineId, ThreadsRacingForTheIdentifierComputeItOnce) {
  FakeMachineIdSource slow("ABC", 50ms);
  DeviceIdCell cell;
  std::vector<std::optional<std::string>> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] { seen[i] = cell.get(slow); });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(slow.reads, 1);
  for (const auto& id : seen) EXPECT_EQ(id, kDigestOfAbc);
}

TEST(MachineId, ThisComputersIdentifierIsStable) {
  const auto& first = device_id();
  EXPECT_EQ(&first, &device_id());
  if (first) {
    EXPECT_EQ(first->size(), 64u);
    EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  EXPECT_EQ(first.has_value(), system_machine_id_source().machine_id_text().has_value());
}

}  // namespace
}  // namespace kr::platform
