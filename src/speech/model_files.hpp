#pragma once
// Where the speech models live and which files make up the local voice model.
//
// No model file ships with the program: each is fetched on first use into one
// per-user folder, the speech models folder, which holds three model sets:
//
//   ggml-base.bin, ggml-small.bin   the transcription models
//   kokoro-v1.0/                    the local voice model: model.onnx,
//                                   us_gold.json, us_silver.json, voices/*.bin
//   chatterbox-turbo-q4/            the voice-cloning model, with onnx/
//
// This file names the folders, lists the local voice model's files with
// their sources, sizes and digests, tells whether that model is installed
// and removes it. Downloading and verifying the files is the model store's.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace kr::speech {

// The vendor's model server, which mirrors every model file.
inline constexpr std::string_view kSpeechModelServer = "https://models.kestrova.app/models-v1";
// The public model hub that publishes the models.
inline constexpr std::string_view kModelHub = "https://huggingface.co";

// The speech models folder: the value of KR_WHISPER_MODELS when it is set
// and not empty (used unchanged), else the models folder among the per-user
// folders (platform/paths.hpp); none when neither is known. Read from the
// environment at every call; nothing is created.
std::optional<std::filesystem::path> speech_models_dir();

// The local voice model's folder, "kokoro-v1.0" in the speech models folder.
std::optional<std::filesystem::path> kokoro_model_dir();

// The voice-cloning model's folder, "chatterbox-turbo-q4" in the speech
// models folder.
std::optional<std::filesystem::path> voice_clone_model_dir();

// One downloadable model file.
struct ModelFile {
  // Relative to the folder of its model set, with "/" as separator.
  std::string relative_name;
  // The file's own address at its publisher.
  std::string source_url;
  // Expected SHA-256, 64 lower-case hexadecimal characters. Empty while the
  // published file's digest is not pinned: it never matches, so such a file
  // fails its check instead of being installed unverified.
  std::string sha256;
  std::uint64_t size = 0;
};

// One of the six on-device voices.
struct LocalVoice {
  // The style file's base name ("voices/<id>.bin") and the value stored in
  // narration settings.
  std::string_view id;
  std::string_view name;
  // Expected SHA-256 of the style file (see `ModelFile::sha256`).
  std::string_view sha256;
  bool female = false;
};

// The local voices in the order of the file list and of voice menus:
// am_fenrir, am_michael, am_puck, af_heart, af_bella, af_nicole.
std::span<const LocalVoice> local_voices();

// The voice with exactly this id (case-sensitive), or null.
const LocalVoice* find_local_voice(std::string_view id);

// The nine files of the local voice model in download order: "model.onnx",
// "us_gold.json", "us_silver.json", then "voices/<id>.bin" for each local
// voice in table order. Built fresh on each call.
std::vector<ModelFile> kokoro_model_files();

// The addresses `file` is fetched from, in the order they are tried: the
// vendor's mirror ("kokoro-" and the relative name with "/" made "-", so
// "voices/af_heart.bin" is "kokoro-voices-af_heart.bin"), then its source.
std::vector<std::string> kokoro_file_urls(const ModelFile& file);

// The bytes of all of `kokoro_model_files`: 334,765,658.
std::uint64_t kokoro_download_size();

// True when every entry of `kokoro_model_files` is a regular file (links
// followed) in the local voice model's folder. Sizes and digests are not
// looked at: a file only gets its final name once its digest matched.
bool kokoro_model_installed();

// Removes the local voice model's folder with everything in it. Succeeds
// without doing anything when there is no such folder.
// Error: "removing <folder>: <the system's reason>" (part of the folder may
// be left).
Result<void> remove_kokoro_model();

}  // namespace kr::speech
