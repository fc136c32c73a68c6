#include "export/audio_inputs.hpp"

#include <fstream>
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "export/export_test_support.hpp"
#include "media/audio.hpp"
#include "project/document/document_test_support.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/package_test_support.hpp"
#include "session/session_test_support.hpp"

namespace kr::export_ {
namespace {

namespace fs = std::filesystem;
using project::AudioTrackKind;
using testing::project_of;
using testing::session_of;
using testing::video_slice;

constexpr std::string_view kBoost6 =
    "volume=6.0dB,acompressor=threshold=-10dB:ratio=4:knee=6:attack=5:release=150,"
    "alimiter=limit=0.89:attack=5:release=100:level=disabled";

project::AudioClip audio_clip(std::string id, AudioTrackKind track, double output_start, double source_start,
                              double source_end) {
  project::AudioClip clip;
  clip.id = std::move(id);
  clip.track = track;
  clip.outputStartMs = output_start;
  clip.sourceStartMs = source_start;
  clip.sourceEndMs = source_end;
  return clip;
}

void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "RIFF";
}

// Answers every probe with a file of `length_seconds` (or a failure when
// empty) and counts the probes per file.
struct CountingProbe {
  std::optional<std::string> length_seconds = "5.000";
  std::map<fs::path, int> probes;

  MusicProbe probe() {
    return [this](const fs::path& path) -> Result<media::MediaInfo, media::MediaError> {
      ++probes[path];
      if (!length_seconds) return fail(media::MediaError::ffmpeg_failed("exit code: 1", "Invalid data"));
      media::MediaInfo info;
      info.format = media::FormatInfo{.format_name = "mp3", .duration = length_seconds};
      return info;
    };
  }
};

TEST(ExportAudioInputs, Filters) {
  EXPECT_EQ(boost_filter(0), std::nullopt);
  EXPECT_EQ(boost_filter(-3), std::nullopt);
  EXPECT_EQ(boost_filter(std::numeric_limits<double>::infinity()), std::nullopt);
  EXPECT_EQ(boost_filter(6), kBoost6);
  EXPECT_TRUE(boost_filter(3.24)->starts_with("volume=3.2dB,acompressor")) << *boost_filter(3.24);
  EXPECT_EQ(music_filter(20000, 1000, 1000), "atrim=duration=20.000,afade=t=in:st=0:d=1.000,afade=t=out:st=19.000:d=1.000");
  EXPECT_EQ(music_filter(3000, 0, 0), "atrim=duration=3.000");
  EXPECT_EQ(music_filter(500, 0, 800), "atrim=duration=0.500,afade=t=out:st=0.000:d=0.800") << "never before 0";
}

TEST(ExportAudioInputs, RecordedAudioClips) {
  project::Project project = project_of({video_slice("s", 0, 60000)});
  project.config.audio.volume = 1;
  project.config.audio.microphoneAudioPreset = "noise-reduction";
  auto boosted = [](project::AudioClip clip, double boost) {
    clip.krBoostDb = boost;
    return clip;
  };
  auto with = [](project::AudioClip clip, auto change) {
    change(clip);
    return clip;
  };
  project::write_scene_audio_clips(
      project.scenes.front(),
      std::vector<project::AudioClip>{
          boosted(audio_clip("mic", AudioTrackKind::Microphone, 1000, 5000, 9000), 6),
          audio_clip("sys", AudioTrackKind::SystemAudio, 0, 0, 4000),
          with(boosted(audio_clip("sys-boost", AudioTrackKind::SystemAudio, 4000, 4000, 8000), 3.24),
               [](auto& c) { c.speed = 2; c.volume = 0.5; }),
          with(audio_clip("muted", AudioTrackKind::Microphone, 0, 0, 4000), [](auto& c) { c.muted = true; }),
          with(audio_clip("silent", AudioTrackKind::Microphone, 0, 0, 4000), [](auto& c) { c.volume = 0; }),
          audio_clip("one-ms", AudioTrackKind::Microphone, 0, 100, 101),
      });
  session::EditSession session = session_of(std::move(project));
  // Two microphone sessions split at source 7000: the clip 5000..9000 plays
  // 2000 ms of the first file and 2000 ms of the second.
  session.sources.microphone_pieces = {{"/rec/channel-2-microphone-0.m4a", 0, 7000},
                                       {"/rec/channel-2-microphone-1.m4a", 7000}};
  session.sources.system_audio_pieces = {{"/rec/system-0.m4a", 0}};

  const auto inputs = export_audio_inputs(session, CountingProbe{}.probe());
  ASSERT_EQ(inputs.size(), 4u);
  const double starts[] = {5000, 0}, ends[] = {7000, 2000}, delays[] = {1000, 3000};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(inputs[i].path, session.sources.microphone_pieces[i].file) << "one input per microphone part";
    EXPECT_EQ(inputs[i].start_ms, starts[i]);
    EXPECT_EQ(inputs[i].end_ms, ends[i]);
    EXPECT_EQ(inputs[i].delay_ms, delays[i]);
    EXPECT_EQ(inputs[i].filter, "highpass=f=80,afftdn=nr=18:nf=-30:tn=1," + std::string(kBoost6));
    EXPECT_EQ(inputs[i].origin, media::InputOrigin::OwnRecording);
    EXPECT_FALSE(inputs[i].looping);
  }
  EXPECT_EQ(inputs[2].path, "/rec/system-0.m4a");
  EXPECT_EQ(inputs[2].filter, std::nullopt) << "system sound without a boost";
  EXPECT_EQ(inputs[3].start_ms, 4000);
  EXPECT_EQ(inputs[3].end_ms, 8000);
  EXPECT_EQ(inputs[3].delay_ms, 4000);
  EXPECT_EQ(inputs[3].speed, 2);
  EXPECT_EQ(inputs[3].volume, 0.5);
  EXPECT_TRUE(inputs[3].filter->starts_with("volume=3.2dB,")) << *inputs[3].filter;

  session.sources.system_audio_pieces.clear();
  EXPECT_EQ(export_audio_inputs(session, CountingProbe{}.probe()).size(), 2u)
      << "a track without files has no clips";
}

TEST(ExportAudioInputs, VoiceOvers) {
  kr::test::TempFolder folder("kr-export-voice");
  touch(folder / "voiceovers" / "take.wav");
  touch(folder / "outside.wav");
  fs::create_directories(folder / "voiceovers" / "folder.wav");
  auto take = [](std::string id, std::string file, double anchor, double length) {
    project::VoiceOver take = project::testing::voice_over_take(std::move(id), anchor, length);
    take.fileName = std::move(file);
    return take;
  };
  project::Project project = project_of({video_slice("s", 0, 60000)});
  project.config.audio.microphoneAudioPreset = "podcast";
  project::VoiceOver placed = take("vo", "take.wav", 10000, 4000);
  placed.krFileOffsetMs = 250;
  placed.volume = 0.8;
  placed.krBoostDb = 2;
  project::VoiceOver disabled = take("off", "take.wav", 0, 1000);
  disabled.isDisabled = true;
  project::VoiceOver silent = take("silent", "take.wav", 0, 1000);
  silent.volume = 0;
  project.scenes.front().voiceOvers = {placed,
                                       disabled,
                                       silent,
                                       take("missing", "gone.wav", 0, 1000),
                                       take("folder", "folder.wav", 0, 1000),
                                       take("escape", "../outside.wav", 0, 1000)};
  const session::EditSession session = session_of(std::move(project), folder.path());

  session::testing::CapturedLog log("kr_export::audio");
  const auto inputs = export_audio_inputs(session, CountingProbe{}.probe());
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0].path, folder / "voiceovers" / "take.wav");
  EXPECT_EQ(inputs[0].start_ms, 250);
  EXPECT_EQ(inputs[0].end_ms, 4250);
  EXPECT_EQ(inputs[0].delay_ms, 10000);
  EXPECT_EQ(inputs[0].volume, 0.8);
  EXPECT_EQ(inputs[0].speed, 1);
  EXPECT_EQ(inputs[0].filter, media::voice_enhance_filter("podcast", 2));
  EXPECT_EQ(inputs[0].origin, media::InputOrigin::Foreign);
  EXPECT_EQ(log.count("outside the package's voice-over folder"), 1) << "only the escaping name is warned about";
  EXPECT_TRUE(log.has("../outside.wav"));
}

project::MusicClip music_clip(std::string id, double start, double duration, double offset = 0) {
  project::MusicClip clip;
  clip.id = std::move(id);
  clip.outputStartMs = start;
  clip.durationMs = duration;
  clip.fileOffsetMs = offset;
  return clip;
}

TEST(ExportAudioInputs, Music) {
  kr::test::TempFolder folder("kr-export-music");
  touch(folder / "assets" / "song.mp3");
  touch(folder / "assets" / "other.mp3");
  touch(folder / "song.mp3");
  project::Project project = project_of({video_slice("s", 0, 60000)});
  project.config.audio.backgroundAudioFileName = "song.mp3";
  project.config.audio.backgroundAudioVolume = 0.5;
  project::MusicClip looped = music_clip("looped", 10000, 20000, 12000);
  project::MusicClip at_end = music_clip("end", 57000, 10000, -1000);
  at_end.volume = 0.25;
  at_end.fadeInMs = 0;
  project::MusicClip muted = music_clip("muted", 31000, 1000);
  muted.muted = true;
  project::MusicClip missing = music_clip("missing", 33000, 1000);
  missing.fileName = "gone.mp3";
  project::MusicClip escape = music_clip("escape", 35000, 1000);
  escape.fileName = "../song.mp3";
  project::MusicClip other = music_clip("other", 40000, 2000);
  other.fileName = "music/other.mp3";
  project::MusicClip past_end = music_clip("past", 60000, 2000);
  project::write_scene_music_clips(project.scenes.front(),
                                   std::vector{looped, at_end, muted, missing, escape, other, past_end});
  session::EditSession session = session_of(std::move(project), folder.path());

  session::testing::CapturedLog log("kr_export::audio");
  CountingProbe probe;
  const auto inputs = export_audio_inputs(session, probe.probe());
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[0].path, folder / "assets" / "song.mp3");
  EXPECT_EQ(inputs[0].start_ms, 2000) << "12 s into a 5 s file";
  EXPECT_EQ(inputs[0].end_ms, std::nullopt);
  EXPECT_EQ(inputs[0].filter, "atrim=duration=20.000,afade=t=in:st=0:d=1.000,afade=t=out:st=19.000:d=1.000");
  EXPECT_EQ(inputs[0].volume, 0.5) << "the background volume";
  EXPECT_EQ(inputs[0].delay_ms, 10000);
  EXPECT_TRUE(inputs[0].looping);

  EXPECT_EQ(inputs[1].start_ms, 4000) << "a negative offset wraps around";
  EXPECT_EQ(inputs[1].filter, "atrim=duration=3.000,afade=t=out:st=2.000:d=1.000") << "cut at the video's end";
  EXPECT_EQ(inputs[1].volume, 0.25);

  EXPECT_EQ(inputs[2].path, folder / "assets" / "other.mp3") << "the file part of a name with folders";
  EXPECT_EQ(inputs[2].start_ms, std::nullopt);

  EXPECT_EQ(probe.probes, (std::map<fs::path, int>{{folder / "assets" / "song.mp3", 1},
                                                   {folder / "assets" / "other.mp3", 1}}));
  EXPECT_EQ(log.count("outside the package"), 1);
  EXPECT_TRUE(log.has("../song.mp3"));

  CountingProbe failing{.length_seconds = std::nullopt};
  const auto unprobed = export_audio_inputs(session, failing.probe());
  ASSERT_EQ(unprobed.size(), 3u) << "a file that cannot be probed keeps its clip";
  EXPECT_EQ(unprobed[0].start_ms, std::nullopt);

  session.package.project.config.audio.muteBackgroundAudio = true;
  EXPECT_TRUE(export_audio_inputs(session, probe.probe()).empty());
}

TEST(ExportAudioInputs, BackgroundAudioOverTheWholeVideo) {
  kr::test::TempFolder folder("kr-export-background");
  touch(folder / "assets" / "song.mp3");
  project::Project project = project_of({video_slice("s", 0, 30000)});
  project.config.audio.backgroundAudioFileName = "song.mp3";
  project.config.audio.backgroundAudioVolume = 0.4;
  const session::EditSession session = session_of(std::move(project), folder.path());
  const auto inputs = export_audio_inputs(session, CountingProbe{}.probe());
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0].filter, "atrim=duration=30.000,afade=t=in:st=0:d=1.000,afade=t=out:st=29.000:d=1.000");
  EXPECT_EQ(inputs[0].delay_ms, 0);
  EXPECT_EQ(inputs[0].volume, 0.4);
}

// An opened package of a recording paused once: the whole-recording clip
// plays each session's file over its own two seconds, and a music file is
// measured by the real ffprobe.
TEST(ExportAudioInputs, OpenedPackage) {
  session::testing::SessionFolder folder;
  const kr::test::RecordingSpec spec{.session_ms = {2000, 2000}, .preset = "ultrafast", .input_events = false};
  project::Project project = session::testing::recording_project(spec);
  project.config.audio.volume = 1;
  project.config.audio.backgroundAudioFileName = "tone.m4a";
  project.config.audio.backgroundAudioVolume = 1;
  project::write_scene_music_clips(project.scenes.front(), std::vector{music_clip("m", 0, 3000, 2500)});
  const fs::path package = session::testing::write_package(folder / "Demo.kestrova", spec, project);
  fs::create_directories(package / "assets");
  fs::copy_file(package / "recording" / kr::test::microphone_file_name(0), package / "assets" / "tone.m4a");

  auto session = session::open_package(package, render::testing::test_gpu());
  ASSERT_TRUE(session) << session.error().chain();
  ASSERT_EQ(session->sources.microphone_pieces.size(), 2u);
  const auto inputs = export_audio_inputs(*session);
  ASSERT_EQ(inputs.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(inputs[i].path, session->sources.microphone_files[i]);
    EXPECT_EQ(inputs[i].start_ms, 0);
    EXPECT_EQ(inputs[i].end_ms, 2000);
    EXPECT_EQ(inputs[i].delay_ms, 2000.0 * double(i));
  }
  ASSERT_TRUE(inputs[2].start_ms) << "the 2 s file was measured";
  EXPECT_NEAR(*inputs[2].start_ms, 500, 60);
  EXPECT_EQ(inputs[2].path, package / "assets" / "tone.m4a");
}

}  // namespace
}  // namespace kr::export_
