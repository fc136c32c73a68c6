#include "recording/channel_files.hpp"

#include <gtest/gtest.h>

#include "core/json/json_writer.hpp"
#include "core/testing/temp_folder.hpp"
#include "recording/join_test_support.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using core::Json;
using test::folder_tree;
using test::parse;
using test::write_text;

TEST(ChannelFiles, FromTheMetadata) {
  struct Case {
    std::string recorders;
    std::optional<ChannelFiles> files;
    std::string message;
  };
  const std::string paused = "invalid configuration: a recording that was paused and resumed cannot be extended yet";
  const std::string no_file = "invalid configuration: the screen video has no file";
  const std::string screen = R"({"type":"display","sessions":[{"outputFilename":"d.m3u8"}]})";
  const Case cases[] = {
      {screen + R"(,{"type":"microphone","sessions":[{"outputFilename":"m.m4a"}]},)"
                R"({"type":"systemAudio","sessions":[{"outputFilename":"s.m4a"}]},)"
                R"({"type":"camera","sessions":[{"outputFilename":"c.m3u8"}]},)"
                R"({"type":"webcam","sessions":[{"outputFilename":"w.m3u8"}]})",
       ChannelFiles{"d.m3u8", "m.m4a", "s.m4a", "c.m3u8"}},
      {screen + R"(,{"type":"webcam","sessions":[{"outputFilename":"w.m3u8"}]})",
       ChannelFiles{"d.m3u8", std::nullopt, std::nullopt, "w.m3u8"}},
      // The first recorder of a type decides, even without a file.
      {screen + R"(,{"type":"microphone","sessions":[]},{"type":"microphone","sessions":[{"outputFilename":"m.m4a"}]})",
       ChannelFiles{"d.m3u8"}},
      // A name that leaves the folder is no file.
      {screen + R"(,{"type":"microphone","sessions":[{"outputFilename":"../m.m4a"}]},)"
                R"({"type":"camera","sessions":[{"outputFilename":"/tmp/c.m3u8"}]})",
       ChannelFiles{"d.m3u8"}},
      {R"({"type":"window","sessions":[{"outputFilename":"d.m3u8"}]})", std::nullopt,
       "invalid configuration: the recording has no screen video"},
      {R"({"type":"display","sessions":[{"outputFilename":"a.m3u8"},{"outputFilename":"b.m3u8"}]},)"
       R"({"type":"microphone","sessions":[{"outputFilename":"m.m4a"}]})",
       std::nullopt, paused},
      {R"({"type":"display","sessions":[]})", std::nullopt, paused},
      {R"({"type":"display","sessions":[{"outputFilename":null}]})", std::nullopt, no_file},
      {R"({"type":"display","sessions":[{"outputFilename":"../../x.m3u8"}]})", std::nullopt, no_file},
      {R"({"type":"display","sessions":[{"outputFilename":"/etc/passwd"}]})", std::nullopt, no_file},
      {R"({"type":"display","sessions":[{"outputFilename":"."}]})", std::nullopt, no_file},
  };
  for (const Case& c : cases) {
    auto files = recording_channel_files(parse(R"({"recorders":[)" + c.recorders + "]}"));
    if (c.files) {
      ASSERT_TRUE(files) << c.recorders << ": " << files.error().display();
      EXPECT_EQ(*files, *c.files) << c.recorders;
    } else {
      ASSERT_FALSE(files) << c.recorders;
      EXPECT_EQ(files.error().display(), c.message) << c.recorders;
    }
  }
  EXPECT_FALSE(recording_channel_files(parse("[]")));
  EXPECT_EQ(recorder_output_file(parse(R"({"recorders":[{"type":"camera","sessions":[{"outputFilename":"c"}]}]})"),
                                 "camera"),
            "c");
}

TEST(ChannelFiles, AdjustedMetadata) {
  Json metadata = parse(R"({
    "recorders": [
      {"id": "channel-1-display", "type": "display",
       "sessions": [{"durationMs": 10000, "processTimeEndMs": 5000.5, "outputFilename": "d.m3u8"},
                    {"durationMs": 1}]},
      {"id": "channel-0-cursor", "type": "cursor"},
      "not a recorder"
    ],
    "sessions": [{"processTimeStartMs": 100, "durationMs": 10000, "unixEndMs": 2.5e3}],
    "state": "complete"
  })");
  adjust_recording_metadata(metadata, -2000, "channel-2-microphone-0.m4a");
  EXPECT_EQ(core::write_json_pretty(metadata), R"({
  "recorders": [
    {
      "id": "channel-1-display",
      "sessions": [
        {
          "durationMs": 8000,
          "outputFilename": "d.m3u8",
          "processTimeEndMs": 3000.5
        },
        {
          "durationMs": 1
        }
      ],
      "type": "display"
    },
    {
      "id": "channel-0-cursor",
      "type": "cursor"
    },
    "not a recorder",
    {
      "configuration": {
        "deviceId": "imported"
      },
      "id": "channel-2-microphone",
      "sessions": [
        {
          "durationMs": 8000,
          "outputFilename": "channel-2-microphone-0.m4a",
          "processTimeStartMs": 100,
          "unixEndMs": 500
        }
      ],
      "type": "microphone"
    }
  ],
  "sessions": [
    {
      "durationMs": 8000,
      "processTimeStartMs": 100,
      "unixEndMs": 500
    }
  ],
  "state": "complete"
})");

  // Without sessions the imported microphone plays from an empty session;
  // without a recorders array none is added.
  Json bare = parse(R"({"recorders":[]})");
  adjust_recording_metadata(bare, 250.5, "channel-channel-7.m4a");
  EXPECT_EQ(core::write_json_compact(bare),
            R"({"recorders":[{"configuration":{"deviceId":"imported"},"id":"channel-7.m4a-microphone",)"
            R"("sessions":[{"outputFilename":"channel-channel-7.m4a"}],"type":"microphone"}]})");
  Json none = parse(R"({"sessions":[{"durationMs":1.5}]})");
  adjust_recording_metadata(none, 0.5, "channel-2-microphone-0.m4a");
  EXPECT_EQ(core::write_json_compact(none), R"({"sessions":[{"durationMs":2}]})");
}

class ChannelFileSwap : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"channel-1-display-0.m3u8", "channel-1-display-0-0000.mp4",
                             "channel-1-display-0-0007.m4s", "channel-1-display-00.m3u8",
                             "channel-2-microphone-0.m4a", "mousemoves-0.json", "metadata.json"})
      write_text(folder_ / name, std::string("old ") + name);
    fs::create_directories(folder_ / "cursors");
    for (const char* name : {"channel-1-display-0.m3u8", "channel-1-display-0-0000.mp4",
                             "channel-1-display-0-0001.m4s", "mousemoves-0.json"})
      write_text(work_ / name, std::string("new ") + name);
  }

  const std::vector<std::string> names_ = {"channel-1-display-0.m3u8"};
  kr::test::TempFolder root_{"channel-swap"};
  fs::path folder_ = root_ / "recording";
  fs::path work_ = folder_ / ".join";
};

TEST_F(ChannelFileSwap, ReplacesThePlaylistWithItsSegments) {
  auto swap = replace_channel_files(folder_, work_, names_);
  ASSERT_TRUE(swap) << swap.error().display();
  EXPECT_EQ(swap->aside_folder(), folder_ / ".old");
  swap->commit();

  std::map<std::string, std::string> expected = {
      {"channel-1-display-0.m3u8", "new channel-1-display-0.m3u8"},
      {"channel-1-display-0-0000.mp4", "new channel-1-display-0-0000.mp4"},
      {"channel-1-display-0-0001.m4s", "new channel-1-display-0-0001.m4s"},
      {"channel-1-display-00.m3u8", "old channel-1-display-00.m3u8"},
      {"channel-2-microphone-0.m4a", "old channel-2-microphone-0.m4a"},
      {"mousemoves-0.json", "new mousemoves-0.json"},
      {"metadata.json", "old metadata.json"},
      {"cursors", "<folder>"},
  };
  EXPECT_EQ(folder_tree(folder_), expected);  // the old segment 0007, .old and the work folder are gone
}

TEST_F(ChannelFileSwap, RollingBackRestoresBothFolders) {
  const auto before = folder_tree(root_.path());
  {
    auto swap = replace_channel_files(folder_, work_, names_);
    ASSERT_TRUE(swap) << swap.error().display();
    EXPECT_NE(folder_tree(root_.path()), before);
    auto rolled = swap->roll_back();
    ASSERT_TRUE(rolled) << rolled.error().display();
    EXPECT_EQ(folder_tree(root_.path()), before);
    swap->commit();  // after a roll back, nothing more happens
    EXPECT_EQ(folder_tree(root_.path()), before);
  }
  {
    // Dropped without a commit, as when the metadata could not be written.
    auto swap = replace_channel_files(folder_, work_, names_);
    ASSERT_TRUE(swap);
    auto moved = std::move(*swap);
  }
  EXPECT_EQ(folder_tree(root_.path()), before);
}

TEST_F(ChannelFileSwap, AFailedMoveChangesNothing) {
  std::vector<std::string> incoming;
  for (const auto& entry : fs::directory_iterator(work_)) incoming.push_back(entry.path().filename().string());
  std::sort(incoming.begin(), incoming.end());
  for (const std::string& blocked : incoming) {
    // A folder where the file must go: the move of that one fails, after the
    // moves before it (in name order) have been made.
    fs::remove_all(folder_ / blocked);
    fs::create_directories(folder_ / blocked / "inside");
    const auto before = folder_tree(root_.path());
    auto swap = replace_channel_files(folder_, work_, names_);
    ASSERT_FALSE(swap) << blocked;
    EXPECT_EQ(swap.error().kind(), RecordingError::Kind::Io) << blocked;
    EXPECT_EQ(swap.error().path(), folder_ / blocked);
    EXPECT_EQ(folder_tree(root_.path()), before) << blocked;
    fs::remove_all(folder_ / blocked);
    write_text(folder_ / blocked, "old " + blocked);
  }

  // Folders that cannot be listed.
  const auto before = folder_tree(root_.path());
  auto no_work = replace_channel_files(folder_, root_ / "missing", names_);
  ASSERT_FALSE(no_work);
  EXPECT_EQ(no_work.error().path(), root_ / "missing");
  write_text(root_ / "a-file", "x");
  auto not_a_folder = replace_channel_files(root_ / "a-file", work_, names_);
  ASSERT_FALSE(not_a_folder);
  EXPECT_EQ(not_a_folder.error().path(), root_ / "a-file");
  fs::remove(root_ / "a-file");
  EXPECT_EQ(folder_tree(root_.path()), before);
}

TEST_F(ChannelFileSwap, AnEarlierAsideFolderIsKept) {
  write_text(folder_ / ".old" / "channel-9-camera-0.m3u8", "left by a swap that never ended");
  auto swap = replace_channel_files(folder_, work_, names_);
  ASSERT_TRUE(swap) << swap.error().display();
  EXPECT_EQ(swap->aside_folder(), folder_ / ".old-2");
  swap->commit();
  EXPECT_EQ(test::read_whole_file(folder_ / ".old" / "channel-9-camera-0.m3u8"), "left by a swap that never ended");
  EXPECT_FALSE(fs::exists(folder_ / ".old-2"));
}

TEST_F(ChannelFileSwap, HostileNamesStayInsideTheFolder) {
  write_text(root_ / "x", "outside");
  write_text(root_ / "x-0001.m4s", "outside");
  write_text(folder_ / "c", "old c");
  write_text(folder_ / "c-notes.txt", "kept");
  write_text(folder_ / "c-0001.m4s", "kept: c is no playlist");
  fs::remove_all(work_);
  write_text(work_ / "c", "new c");
  const std::vector<std::string> names = {"../x", "../x.m3u8", (root_ / "x").string(), "c"};
  auto swap = replace_channel_files(folder_, work_, names);
  ASSERT_TRUE(swap) << swap.error().display();
  swap->commit();
  EXPECT_EQ(test::read_whole_file(root_ / "x"), "outside");
  EXPECT_EQ(test::read_whole_file(root_ / "x-0001.m4s"), "outside");
  EXPECT_EQ(test::read_whole_file(folder_ / "c"), "new c");
  EXPECT_EQ(test::read_whole_file(folder_ / "c-notes.txt"), "kept");
  EXPECT_EQ(test::read_whole_file(folder_ / "c-0001.m4s"), "kept: c is no playlist");
  EXPECT_EQ(test::read_whole_file(folder_ / "channel-1-display-0-0007.m4s"), "old channel-1-display-0-0007.m4s");
}

}  // namespace
}  // namespace kr::recording
