#include "speech/model_files.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/file_text.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/testing/user_folders.hpp"

namespace kr::speech {
namespace {

namespace fs = std::filesystem;

// Lays out every file of the local voice model under `folder`.
void install_kokoro(const fs::path& folder) {
  for (const auto& file : kokoro_model_files()) test::write_text(folder / file.relative_name, "x");
}

TEST(SpeechModelFolders, FollowTheVariableElseTheUserFolders) {
  test::TempFolder temp;
  test::ScopedUserFolders users(temp.path());
  {
    test::ScopedEnv models("KR_WHISPER_MODELS", (temp / "elsewhere").string());
    EXPECT_EQ(speech_models_dir(), temp / "elsewhere");
    EXPECT_EQ(kokoro_model_dir(), temp / "elsewhere" / "kokoro-v1.0");
    EXPECT_EQ(voice_clone_model_dir(), temp / "elsewhere" / "chatterbox-turbo-q4");
  }
  for (const std::optional<std::string>& unset : {std::optional<std::string>(), std::optional<std::string>("")}) {
    test::ScopedEnv models("KR_WHISPER_MODELS", unset);
    EXPECT_EQ(speech_models_dir(), temp / "data" / "kestrova" / "models");
    EXPECT_EQ(kokoro_model_dir(), temp / "data" / "kestrova" / "models" / "kokoro-v1.0");
  }
  {
    test::ScopedEnv models("KR_WHISPER_MODELS", std::nullopt);
    test::ScopedEnv home("HOME", std::nullopt);
    test::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(speech_models_dir(), std::nullopt);
    EXPECT_EQ(kokoro_model_dir(), std::nullopt);
    EXPECT_EQ(voice_clone_model_dir(), std::nullopt);
    EXPECT_FALSE(kokoro_model_installed());
    EXPECT_TRUE(remove_kokoro_model());
  }
}

TEST(SpeechModelFiles, ListTheNineKokoroFilesWithTheirSourcesAndSizes) {
  const auto files = kokoro_model_files();
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.relative_name);
  EXPECT_EQ(names, (std::vector<std::string>{"model.onnx", "us_gold.json", "us_silver.json", "voices/am_fenrir.bin",
                                             "voices/am_michael.bin", "voices/am_puck.bin", "voices/af_heart.bin",
                                             "voices/af_bella.bin", "voices/af_nicole.bin"}));
  EXPECT_EQ(files[0].size, 325532232u);
  EXPECT_EQ(files[1].size, 3000469u);
  EXPECT_EQ(files[2].size, 3099517u);
  for (std::size_t i = 3; i < files.size(); ++i) EXPECT_EQ(files[i].size, 522240u) << names[i];
  EXPECT_EQ(kokoro_download_size(), 325532232u + 3000469u + 3099517u + 6u * 522240u);
  EXPECT_EQ(kokoro_download_size(), 334765658u);

  const std::string repository =
      "https://huggingface.co/onnx-community/Kokoro-82M-v1.0-ONNX/resolve/1939ad2a8e416c0acfeecc08a694d14ef25f2231";
  const std::string lexicons =
      "https://raw.githubusercontent.com/hexgrad/misaki/fba1236595f2d2bf21d414ba6e57d25256afada3/misaki/data";
  EXPECT_EQ(kokoro_file_urls(files[0]), (std::vector<std::string>{
                                            "https://models.kestrova.app/models-v1/kokoro-model.onnx",
                                            repository + "/onnx/model.onnx"}));
  EXPECT_EQ(kokoro_file_urls(files[2]), (std::vector<std::string>{
                                            "https://models.kestrova.app/models-v1/kokoro-us_silver.json",
                                            lexicons + "/us_silver.json"}));
  EXPECT_EQ(kokoro_file_urls(files[6]), (std::vector<std::string>{
                                            "https://models.kestrova.app/models-v1/kokoro-voices-af_heart.bin",
                                            repository + "/voices/af_heart.bin"}));
}

bool is_hex_digest(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Every file the program fetches has its digest and length pinned, and the
// lists of the three sets carry them.
TEST(SpeechModelFiles, EveryFileHasAPinnedDigestAndLength) {
  std::vector<std::string> listed;
  for (const auto& file : kokoro_model_files()) listed.push_back("kokoro-v1.0/" + file.relative_name);
  for (const auto& file : clone_model_files()) listed.push_back("chatterbox-turbo-q4/" + file.relative_name);
  listed.push_back(whisper_model_file_name(WhisperModelSize::Base));
  listed.push_back(whisper_model_file_name(WhisperModelSize::Small));
  ASSERT_EQ(pinned_model_files().size(), listed.size());
  for (const std::string& place : listed) {
    SCOPED_TRACE(place);
    const PinnedModelFile* pinned = find_pinned_file(pinned_model_files(), place);
    ASSERT_NE(pinned, nullptr);
    EXPECT_TRUE(is_hex_digest(pinned->sha256)) << "\"" << pinned->sha256 << "\"";
    EXPECT_GT(pinned->size, 0u);
  }
  for (const auto& files : {kokoro_model_files(), clone_model_files()}) {
    for (const auto& file : files) {
      EXPECT_TRUE(is_hex_digest(file.sha256)) << file.relative_name;
      EXPECT_GT(file.size, 0u) << file.relative_name;
    }
  }
  for (const auto& voice : local_voices()) {
    EXPECT_EQ(voice.sha256, find_pinned_file(pinned_model_files(), "kokoro-v1.0/voices/" + std::string(voice.id) + ".bin")->sha256);
  }
  // The sizes the screens show are the pinned ones.
  EXPECT_EQ(whisper_model_bytes(WhisperModelSize::Base), find_pinned_file(pinned_model_files(), "ggml-base.bin")->size);
  EXPECT_EQ(clone_model_download_size(), 724919508u);
  EXPECT_EQ(find_pinned_file(pinned_model_files(), "kokoro-v1.0/voices/nobody.bin"), nullptr);
}

TEST(SpeechModelFiles, ScreensSayWhereAFileTheUserHasGoes) {
  test::TempFolder temp;
  test::ScopedUserFolders users(temp.path());
  test::ScopedEnv unset("KR_WHISPER_MODELS", std::nullopt);
  EXPECT_EQ(whisper_model_placement(WhisperModelSize::Small),
            "Have ggml-small.bin already? Put it in " + (temp / "data" / "kestrova" / "models").string() + ".");
  {
    // The models folder under the home folder is shown from "~".
    test::ScopedEnv data("XDG_DATA_HOME", (temp / "home" / ".local" / "share").string());
    EXPECT_EQ(whisper_model_placement(WhisperModelSize::Base),
              "Have ggml-base.bin already? Put it in ~/.local/share/kestrova/models.");
    EXPECT_EQ(kokoro_model_placement(),
              "Have the Kokoro files already? Put model.onnx, us_gold.json, us_silver.json and voices/*.bin in "
              "~/.local/share/kestrova/models/kokoro-v1.0.");
    EXPECT_EQ(clone_model_placement(),
              "Have the Chatterbox files already? Put tokenizer.json and onnx/*.onnx with their .onnx_data files in "
              "~/.local/share/kestrova/models/chatterbox-turbo-q4.");
  }
  {
    test::ScopedEnv models("KR_WHISPER_MODELS", "/srv/models");
    EXPECT_EQ(whisper_model_placement(WhisperModelSize::Base), "Have ggml-base.bin already? Put it in /srv/models.");
  }
  {
    test::ScopedEnv home("HOME", std::nullopt);
    test::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(kokoro_model_placement(), "No folder for speech models is known: set KR_WHISPER_MODELS to one.");
  }
  EXPECT_EQ(megabytes_text(147951465), "148 MB");
  EXPECT_EQ(megabytes_text(499'999), "0 MB");
  EXPECT_EQ(megabytes_text(500'000), "1 MB");
}

TEST(SpeechModelFiles, FindLocalVoicesByExactId) {
  ASSERT_EQ(local_voices().size(), 6u);
  const LocalVoice* heart = find_local_voice("af_heart");
  ASSERT_NE(heart, nullptr);
  EXPECT_EQ(heart->name, "Heart");
  EXPECT_TRUE(heart->female);
  EXPECT_FALSE(find_local_voice("am_puck")->female);
  for (const char* missing : {"AF_HEART", "af_heart ", "", "af_hear"}) EXPECT_EQ(find_local_voice(missing), nullptr);
}

TEST(SpeechModelFiles, InstalledOnlyWhenEveryEntryIsARegularFile) {
  test::TempFolder temp;
  test::ScopedEnv models("KR_WHISPER_MODELS", temp.path().string());
  const fs::path folder = temp / "kokoro-v1.0";
  EXPECT_FALSE(kokoro_model_installed());

  install_kokoro(folder);
  EXPECT_TRUE(kokoro_model_installed());  // sizes are not looked at

  fs::remove(folder / "voices" / "af_bella.bin");
  EXPECT_FALSE(kokoro_model_installed());
  test::write_text(folder / "voices" / "af_bella.bin", "x");

  fs::remove(folder / "model.onnx");
  fs::create_directory(folder / "model.onnx");
  EXPECT_FALSE(kokoro_model_installed());
  fs::remove(folder / "model.onnx");

  // A link to a file counts; a dangling one does not.
  test::write_text(temp / "model-elsewhere.onnx", "x");
  fs::create_symlink(temp / "model-elsewhere.onnx", folder / "model.onnx");
  EXPECT_TRUE(kokoro_model_installed());
  fs::remove(temp / "model-elsewhere.onnx");
  EXPECT_FALSE(kokoro_model_installed());
}

TEST(SpeechModelFiles, RemovalTakesTheWholeFolder) {
  test::TempFolder temp;
  test::ScopedEnv models("KR_WHISPER_MODELS", temp.path().string());
  EXPECT_TRUE(remove_kokoro_model());  // nothing there

  install_kokoro(temp / "kokoro-v1.0");
  test::write_text(temp / "kokoro-v1.0" / "model.part", "partial");
  test::write_text(temp / "ggml-base.bin", "whisper");
  ASSERT_TRUE(remove_kokoro_model());
  EXPECT_FALSE(fs::exists(temp / "kokoro-v1.0"));
  EXPECT_TRUE(fs::exists(temp / "ggml-base.bin"));
  EXPECT_FALSE(kokoro_model_installed());
}

TEST(SpeechModelFiles, NothingToRemoveBeneathAFile) {
  test::TempFolder temp;
  // The models "folder" is a file, so the Kokoro folder beneath it can be
  // neither read nor removed: that is "nothing there".
  test::write_text(temp / "models", "not a folder");
  test::ScopedEnv models("KR_WHISPER_MODELS", (temp / "models").string());
  EXPECT_TRUE(remove_kokoro_model());
}

}  // namespace
}  // namespace kr::speech
