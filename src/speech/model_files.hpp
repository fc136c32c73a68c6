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
// This file names the folders and the files of all three sets with their
// sources, sizes and pinned digests, tells whether the local voice model is
// installed, removes it, and says where a user puts files they already
// have. Downloading and verifying the files is the model
// store's (speech/model_store.hpp).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace kr::speech {

// The vendor's model server, which mirrors the Whisper and local voice files.
inline constexpr std::string_view kSpeechModelServer = "https://models.kestrova.app/models-v1";
// The public model hub that publishes the models.
inline constexpr std::string_view kModelHub = "https://huggingface.co";
// The raw-file host of the code hosting site that publishes the lexicons.
inline constexpr std::string_view kRawFileHost = "https://raw.githubusercontent.com";

// A model file this build accepts, by the file's place in the speech models
// folder with "/" as separator ("ggml-base.bin",
// "kokoro-v1.0/voices/af_heart.bin", "chatterbox-turbo-q4/tokenizer.json"):
// a file there, downloaded or put there by hand, is used only when it has
// exactly this length and this SHA-256 digest.
struct PinnedModelFile {
  std::string_view place;
  // 64 hexadecimal characters.
  std::string_view sha256;
  std::uint64_t size = 0;
};

// The files this build pins, the published ones: one entry for each of the
// twenty files of the three sets, in download order.
std::span<const PinnedModelFile> pinned_model_files();

// The entry of `table` for `place`, or null when it has none.
const PinnedModelFile* find_pinned_file(std::span<const PinnedModelFile> table, std::string_view place);

// The table the model store's settings start from: `pinned_model_files`,
// unless a test replaced it (speech/testing/stand_in_pins.hpp).
std::span<const PinnedModelFile> store_pinned_model_files();

// For tests only: makes `store_pinned_model_files` return `table` (which
// must outlive its use), or this build's table again when `table` is null.
// The sizes the screens show (`kokoro_download_size` and the like) stay
// this build's.
void replace_store_pinned_model_files(const std::span<const PinnedModelFile>* table);

// Where model files come from and how they are checked. The defaults are the
// real services and this build's digests; tests route the host names to a
// loopback server and pass digests of their own.
struct ModelStoreSettings {
  // The vendor's model server, ending in "/models-v1".
  std::string model_server = std::string(kSpeechModelServer);
  std::string model_hub = std::string(kModelHub);
  std::string raw_file_host = std::string(kRawFileHost);
  // What a file must be to be accepted, by place; read at each call, so the
  // table must outlive the settings' use.
  std::span<const PinnedModelFile> pinned = store_pinned_model_files();
  // A source fails when less than 1 KiB per second arrived over this long
  // (net::download_low_speed).
  std::chrono::milliseconds low_speed_period{std::chrono::seconds(60)};
};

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
  // Expected SHA-256, 64 hexadecimal characters, and length in bytes (from
  // the settings' table). Empty and 0 when that table has no entry for the
  // file: such a file is never downloaded nor used.
  std::string sha256;
  std::uint64_t size = 0;
};

// One of the six on-device voices.
struct LocalVoice {
  // The style file's base name ("voices/<id>.bin") and the value stored in
  // narration settings.
  std::string_view id;
  std::string_view name;
  // The SHA-256 of the style file that this build pins (see
  // `pinned_model_files`).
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
// voice in table order, with the digests and sizes of `settings`. Built
// fresh on each call.
std::vector<ModelFile> kokoro_model_files(const ModelStoreSettings& settings = {});

// The addresses `file` is fetched from, in the order they are tried: the
// vendor's mirror ("kokoro-" and the relative name with "/" made "-", so
// "voices/af_heart.bin" is "kokoro-voices-af_heart.bin"), then its source.
std::vector<std::string> kokoro_file_urls(const ModelFile& file, const ModelStoreSettings& settings = {});

// The bytes of all of the local voice model's files as this build pins them:
// 334,765,658.
std::uint64_t kokoro_download_size();

// True when every entry of `kokoro_model_files` is a regular file (links
// followed) in the local voice model's folder. Sizes and digests are not
// looked at: a file only gets its final name once its digest matched.
bool kokoro_model_installed();

// Removes the local voice model's folder with everything in it. Succeeds
// without doing anything when there is no such folder. Waits for
// `kokoro_model_lock` (speech/model_store.hpp), so it never removes files a
// download or an engine load is at work on.
// Error: "removing <folder>: <the system's reason>" (part of the folder may
// be left).
Result<void> remove_kokoro_model();

// The nine files of the voice-cloning model in download order, each with
// one source: the model hub's "ResembleAI/chatterbox-turbo-ONNX" at a pinned
// revision, then the relative name. Built fresh on each call.
std::vector<ModelFile> clone_model_files(const ModelStoreSettings& settings = {});

// The bytes of all of the voice-cloning model's files as this build pins
// them: 724,919,508.
std::uint64_t clone_model_download_size();

// True when every entry of `clone_model_files` is a regular file (links
// followed) in the voice-cloning model's folder; as `kokoro_model_installed`,
// sizes and digests are not looked at.
bool clone_model_installed();

// The two sizes of the transcription model.
enum class WhisperModelSize { Base, Small };

// "base" or "small".
std::string_view whisper_model_size_name(WhisperModelSize size);

// "ggml-" + the size's name + ".bin".
std::string whisper_model_file_name(WhisperModelSize size);

// The published file's length as this build pins it: 147,951,465 (Base) or
// 487,601,967 (Small).
std::uint64_t whisper_model_bytes(WhisperModelSize size);

// The model's file in the speech models folder, or none without a folder.
std::optional<std::filesystem::path> whisper_model_path(WhisperModelSize size);

// True when the model's file (links followed) has exactly the published
// length; a missing file, a folder or any other length is false. The content
// is not looked at here (the model store verifies it before it is used).
bool whisper_model_present(WhisperModelSize size);

// The two addresses of the model's file in the order they are tried: the
// vendor's model server, then the whisper.cpp repository on the model hub.
std::vector<std::string> whisper_model_urls(WhisperModelSize size, const ModelStoreSettings& settings = {});

// One line for a screen whose model is missing: where a copy the user has
// already goes, so that the program finds and checks it instead of
// downloading it. The folder is shown with "~" for the home folder:
//   "Have ggml-base.bin already? Put it in ~/.local/share/kestrova/models."
//   "Have the Kokoro files already? Put model.onnx, us_gold.json,
//    us_silver.json and voices/*.bin in ~/.local/share/kestrova/models/kokoro-v1.0."
//   "Have the Chatterbox files already? Put tokenizer.json and onnx/*.onnx
//    with their .onnx_data files in ~/.local/share/kestrova/models/chatterbox-turbo-q4."
// Without a models folder: "No folder for speech models is known: set
// KR_WHISPER_MODELS to one."
std::string whisper_model_placement(WhisperModelSize size);
std::string kokoro_model_placement();
std::string clone_model_placement();

// `path` for a screen, with "~" for the home folder:
// "~/.local/share/kestrova/models".
std::string shown_path(const std::filesystem::path& path);

// A size for a screen, in megabytes of 1,000,000 bytes, rounded: "148 MB".
std::string megabytes_text(std::uint64_t bytes);

}  // namespace kr::speech
