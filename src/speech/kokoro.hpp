#pragma once
// The local speech engine: the Kokoro v1.0 model read through ONNX Runtime.
//
// An engine is loaded once per model folder (the two lexicons, the phoneme
// vocabulary and a session of "model.onnx") and kept in a process-wide
// cache. Synthesis splits a text into paragraphs and sentences, phonemizes
// each sentence, cuts long phoneme strings into pieces the model can take,
// runs the model once per piece with the voice's style row, trims and joins
// the pieces with fixed pauses, spreads each piece's time over its words and
// brings the loudest sample to 0.89.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.hpp"
#include "speech/g2p.hpp"
#include "speech/model_files.hpp"
#include "speech/onnx.hpp"
#include "speech/speech_audio.hpp"

namespace kr::speech {

// Fixed numbers of synthesis.
inline constexpr std::size_t kMaxPiecePhonemes = 400;    // per model run, a single longer word excepted
inline constexpr std::size_t kStyleWidth = 256;  // floats per row of a voice file

// The model's phoneme vocabulary: one character to its token id. 114
// entries, ids 1 to 177; id 0 is not in it and marks both ends of every
// model input.
using PhonemeVocabulary = std::unordered_map<char32_t, std::int64_t>;
const PhonemeVocabulary& kokoro_vocabulary();

// A loaded model folder. Read-only after loading except for `session_lock`,
// which keeps the model runs of one engine apart; any number of threads may
// synthesise with one engine.
struct KokoroEngine {
  std::filesystem::path folder;  // as the caller gave it; the cache key
  Lexicon lexicon;
  PhonemeVocabulary vocabulary;
  std::unique_ptr<onnx::Session> session;
  mutable std::mutex session_lock;
};

// Loads "us_gold.json", "us_silver.json" and "model.onnx" from `folder`.
// Errors: "reading us_gold.json: <reason>" (likewise us_silver.json), the
// lexicon's JSON error, the environment's error, "loading the voice model:
// <the runtime's reason>".
Result<std::unique_ptr<KokoroEngine>> load_kokoro_engine(const std::filesystem::path& folder);

// The engine of `folder`, from the process-wide cache, which holds the engine
// asked for last: the same folder again gives the same engine; another folder
// is loaded and replaces it (holders of the old one keep using it); a failed
// load leaves the cache as it was. A second caller waits for a load in
// progress. The caller makes sure of the folder's files beforehand.
Result<std::shared_ptr<const KokoroEngine>> kokoro_engine_for(const std::filesystem::path& folder);

// The styles of one voice: rows of 256 floats, row r for an input of r + 1
// phoneme ids.
struct VoiceStyle {
  std::vector<float> values;
  std::size_t rows() const { return values.size() / kStyleWidth; }
  // The row for `ids` phoneme ids: row 0 for none, else ids - 1, at most the
  // last row. There is at least one row.
  std::span<const float> row_for(std::size_t ids) const;
};

// Reads a voice's style file: raw little-endian 32-bit floats, a non-zero
// multiple of 1,024 bytes. Errors: "reading <path>: <reason>", "<path> is
// not a voice file".
Result<VoiceStyle> read_voice_style(const std::filesystem::path& path);

// Cuts a phoneme string of more than 400 characters into pieces at word
// boundaries near the middle (a word followed by a comma counts as four times
// closer), again and again until every piece has at most 400 characters or
// one word. Joined, the pieces' phonemes give the input's, apart from white
// space removed at the cuts; each piece's spans count from its own start.
std::vector<PhonemizedText> split_long_phonemes(PhonemizedText text);

// Reads `text` aloud in `voice` (only its id is used: "voices/<id>.bin" in
// the engine's folder) at `speed` (handed to the model unchanged).
// Paragraphs are separated by two line feeds; every piece is followed by 220
// ms of silence, every paragraph but the first preceded by 230 ms more, and
// the result ends with the last piece. Errors: the voice file's, "there is
// nothing to say in the text" when no word was spoken, the runtime's own
// error of a run, an error for a "waveform" output that is not 32-bit
// floats, and "cancelled" when `cancel` (may be null) reads true before a
// piece is read. A failed synthesis leaves the engine usable.
Result<SpeechAudio> kokoro_synthesize(const KokoroEngine& engine, std::string_view text, const LocalVoice& voice,
                                      float speed, const std::atomic<bool>* cancel = nullptr);

}  // namespace kr::speech
