#include "app/captions/transcription_stage.hpp"

#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "speech/model_files.hpp"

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
      {TranscriptionDownloading{DownloadProgress{73'400'320, 147'951'465}}, "Downloading the speech model… 50% of 148 MB"},
      {TranscriptionDownloading{DownloadProgress{0, 499'999}}, "Downloading the speech model… 0%"},
      {TranscriptionDownloading{DownloadProgress{250'000, 500'000}}, "Downloading the speech model… 50% of 1 MB"},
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

// Until its file is in the models folder, the panel says how big the model
// is and where a copy the user has goes; a file of the published length
// counts as there (the store checks its digest before it is used).
TEST(TranscriptionStage, TheModelNoteSaysTheSizeAndWhereAFileGoesWhileItIsMissing) {
  test::TempFolder temp;
  test::ScopedEnv models("KR_WHISPER_MODELS", temp.path().string());
  const TranscriptionModelNote base = transcription_model_note(0);
  EXPECT_EQ(base.about,
            "Transcribed on this computer with Whisper. The Base model, 148 MB, is downloaded once, when you first "
            "generate a transcript with it.");
  EXPECT_EQ(base.placement, "Have ggml-base.bin already? Put it in " + temp.path().string() + ".");
  EXPECT_NE(transcription_model_note(1).about.find("The Small model, 488 MB,"), std::string::npos);

  std::ofstream(temp / "ggml-small.bin").put('x');
  EXPECT_TRUE(transcription_model_note(1).placement);
  std::filesystem::resize_file(temp / "ggml-small.bin", speech::whisper_model_bytes(speech::WhisperModelSize::Small));
  const TranscriptionModelNote small = transcription_model_note(1);
  EXPECT_EQ(small.about, "Transcribed on this computer with Whisper. The model is downloaded once.");
  EXPECT_FALSE(small.placement);
  EXPECT_TRUE(transcription_model_note(0).placement);
}

}  // namespace
}  // namespace kr::app
