#include "app/captions/transcription_stage.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace kr::app {
namespace {

using speech::DownloadProgress;
using speech::TranscriptionDownloading;
using speech::TranscriptionPreparing;
using speech::TranscriptionTranscribing;

TEST(TranscriptionStage, StatusLines) {
  struct Case {
    TranscriptionStage stage;
    const char* text;
  };
  const std::vector<Case> cases = {
      {TranscriptionDownloading{DownloadProgress{73'400'320, 147'951'465}}, "Downloading the speech model… 50%"},
      {TranscriptionDownloading{DownloadProgress{73'400'320, std::nullopt}}, "Downloading the speech model… 73 MB"},
      // A total of 0 counts as 1.
      {TranscriptionDownloading{DownloadProgress{3, 0}}, "Downloading the speech model… 300%"},
      // Halves go to the even number.
      {TranscriptionDownloading{DownloadProgress{1, 8}}, "Downloading the speech model… 12%"},
      {TranscriptionDownloading{DownloadProgress{3, 8}}, "Downloading the speech model… 38%"},
      {TranscriptionDownloading{DownloadProgress{2'500'000, std::nullopt}}, "Downloading the speech model… 2 MB"},
      {TranscriptionDownloading{DownloadProgress{3'500'000, std::nullopt}}, "Downloading the speech model… 4 MB"},
      {TranscriptionPreparing{}, "Preparing…"},
      {TranscriptionTranscribing{40, 0, 1}, "Transcribing… 40%"},
      {TranscriptionTranscribing{7, 0, 0}, "Transcribing… 7%"},
      {TranscriptionTranscribing{40, 1, 3}, "Transcribing part 2 of 3… 40%"},
  };
  for (const Case& c : cases) EXPECT_EQ(transcription_stage_text(c.stage), c.text);
}

TEST(TranscriptionStage, TheTypedLanguage) {
  EXPECT_EQ(transcription_language("  DE \n"), "de");
  EXPECT_EQ(transcription_language("Fr"), "fr");
  EXPECT_EQ(transcription_language(" \t "), std::nullopt);
  EXPECT_EQ(transcription_language(""), std::nullopt);
}

}  // namespace
}  // namespace kr::app
