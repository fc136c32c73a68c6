#include "recording/recover_recording.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"
#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"
#include "fixtures/recording_folder.hpp"
#include "project/recording/recording_metadata.hpp"
#include "recording/folder_edit.hpp"
#include "recording/folder_json.hpp"
#include "recording/input_merge.hpp"
#include "recording/metadata_writer.hpp"
#include "recording/recorder_log.hpp"
#include "recording/recording_test_support.hpp"
#include "recording/video_probe.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using core::Json;
using test::read_whole_file;

TEST(RecoverRecording, ACutShortRecordingBecomesAWholeOneOfWhatIsOnDisk) {
  kr::test::TempFolder scratch;
  const fs::path folder = scratch / "Display 2026-12-27 04.40.00";
  // Two sessions; the second one's second segment will be torn.
  const kr::test::RecordingSpec spec{.session_ms = {2000, 4000}, .preset = "ultrafast"};
  ASSERT_TRUE(kr::test::make_recording_folder(folder, spec));
  const std::string raw = read_whole_file(folder / kRawMetadataFileName);
  ASSERT_TRUE(kr::test::cut_recording_short(folder));
  // The room it set aside for finishing is still there, and goes.
  ASSERT_TRUE(reserve_finish_space(folder));
  EXPECT_TRUE(needs_recovery(folder));
  EXPECT_EQ(unfinished_recordings(scratch.path()), std::vector<fs::path>{folder});

  auto recovered = recover_recording(folder);
  ASSERT_TRUE(recovered) << recovered.error().display();
  EXPECT_EQ(recovered->notice,
            "The recording \"Display 2026-12-27 04.40.00\" was cut short; it has been recovered with the 4.0 s it "
            "holds.");
  EXPECT_EQ(recovered->dropped, std::vector<std::string>{"channel-1-display-1-0002.m4s"});
  EXPECT_FALSE(fs::exists(folder / "channel-1-display-1-0002.m4s"));
  EXPECT_FALSE(needs_recovery(folder));
  EXPECT_FALSE(fs::exists(folder / kFinishReserveName));

  // The playlist lists the whole segment and plays its two seconds.
  const std::string playlist = read_whole_file(folder / "channel-1-display-1.m3u8");
  EXPECT_EQ(playlist,
            "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:1\n#EXT-X-PLAYLIST-TYPE:VOD\n"
            "#EXT-X-INDEPENDENT-SEGMENTS\n#EXT-X-MAP:URI=\"channel-1-display-1-0000.mp4\"\n#EXTINF:2.000000,\n"
            "channel-1-display-1-0001.m4s\n#EXT-X-ENDLIST\n");
  auto probe = ffprobe_json(folder / "channel-1-display-1.m3u8", media::InputOrigin::OwnRecording);
  ASSERT_TRUE(probe) << probe.error().display();
  EXPECT_NEAR(probe->duration_ms, 2000, 40);

  // Every recorder's second session ends where the screen's picture does;
  // the first session is as it was.
  auto metadata = project::load_recording_metadata(folder);
  ASSERT_TRUE(metadata) << metadata.error().display();
  EXPECT_EQ(metadata->state, kStateComplete);
  for (const auto& recorder : metadata->recorders) {
    if (recorder.sessions.empty()) continue;
    SCOPED_TRACE(recorder.id);
    EXPECT_EQ(recorder.sessions[0].durationMs, 2000);
    EXPECT_NEAR(recorder.sessions[1].durationMs, 2000, 1e-6);
    EXPECT_NEAR(recorder.sessions[1].processTimeEndMs - recorder.sessions[1].processTimeStartMs, 2000, 1e-6);
    EXPECT_EQ(recorder.sessions[1].extra.find_value("krUnfinished"), nullptr);
  }
  const auto document = core::parse_json(read_whole_file(folder / kMetadataFileName));
  ASSERT_TRUE(document);
  EXPECT_EQ((*document)["krRecovered"], true);
  EXPECT_NEAR((*document)["sessions"][1]["durationMs"].get<double>(), 2000, 1e-6);
  // The raw document keeps the recorder's own account.
  EXPECT_EQ(read_whole_file(folder / kRawMetadataFileName), raw);

  // The event file is closed with the events it held.
  auto moves = core::parse_json(read_whole_file(folder / "mousemoves-1.json"));
  ASSERT_TRUE(moves) << read_whole_file(folder / "mousemoves-1.json");
  EXPECT_FALSE(moves->empty());

  // A second recovery finds nothing to do.
  auto again = recover_recording(folder);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->notice.empty());
  EXPECT_TRUE(recover_unfinished_recordings(scratch.path()).empty());
}

TEST(RecoverRecording, ARecordingStillBeingMadeOrWithoutPictureIsRefused) {
  kr::test::TempFolder scratch;
  const fs::path folder = scratch / "rec";
  ASSERT_TRUE(kr::test::make_recording_folder(folder, {.session_ms = {2000}, .preset = "ultrafast",
                                                       .microphone = false, .input_events = false}));
  auto metadata = core::parse_json(read_whole_file(folder / kMetadataFileName));
  ASSERT_TRUE(metadata);
  (*metadata)["state"] = kStatePartial;
  (*metadata)["recorders"][0]["sessions"][0]["krUnfinished"] = true;
  auto text = recording_metadata_text(*metadata);
  ASSERT_TRUE(text) << text.error().display();
  kr::test::write_text(folder / kMetadataFileName, *text);
  fs::remove(folder / "channel-1-display-0.m3u8");

  {
    // A recorder holds the folder's log.
    auto log = open_recorder_log(folder);
    ASSERT_TRUE(log);
    ASSERT_TRUE(hold_recording_lock(*log));
    EXPECT_TRUE(recording_in_progress(folder));
    EXPECT_FALSE(needs_recovery(folder));
    EXPECT_TRUE(unfinished_recordings(scratch.path()).empty());
    auto refused = recover_recording(folder);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "invalid configuration: the recording is still being made");
  }
  EXPECT_FALSE(recording_in_progress(folder));

  // Without a whole segment there is nothing to show.
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".m4s") fs::remove(entry.path());
  auto nothing = recover_recording(folder);
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().display(), "invalid configuration: the recording holds no picture to recover");
  EXPECT_EQ(recover_unfinished_recordings(scratch.path()),
            std::vector<std::string>{"The recording \"rec\" was cut short and could not be recovered: invalid "
                                     "configuration: the recording holds no picture to recover."});
  EXPECT_EQ(core::parse_json(read_whole_file(folder / kMetadataFileName)).value()["state"], kStatePartial);
}

}  // namespace
}  // namespace kr::recording
