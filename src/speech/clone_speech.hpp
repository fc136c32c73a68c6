#pragma once
// Speech in the user's cloned voice: a text read aloud with the voice-clone
// engine (speech/clone.hpp) conditioned on a reference recording of the
// user, with an estimated time for every word.
//
// The reading procedure makes sure of the voice-cloning files
// (`download_clone_model`), gets the engine, conditions it on the reference
// once, splits the text into paragraphs (at two line feeds), sentences and
// pieces of at most 300 characters, generates each piece, trims its silence,
// spreads its speaking time over its words, and joins the pieces: 220 ms of
// silence between pieces, 230 ms more before every paragraph but the first,
// and the loudest sample brought to 0.89.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "speech/model_files.hpp"
#include "speech/speech_audio.hpp"

namespace kr::speech {

// The most characters one generation is given.
inline constexpr std::size_t kCloneMaxPieceChars = 300;
// The fewest reference samples accepted (5 s) and the most conditioned on
// (15 s).
inline constexpr std::size_t kCloneMinReferenceSamples = 120000;
inline constexpr std::size_t kCloneMaxReferenceSamples = 360000;
// What the preview of a new own voice reads.
inline constexpr std::string_view kClonePreviewSentence = "Hi! This is how I sound reading your video's narration.";

// The pieces of `text` for one generation each, in reading order. A text of
// at most 300 characters is its only piece, unchanged. A longer one is cut
// between two words near its middle (a cut after a word ending with "," or
// ";" counts as four times closer) and each half is split again; the pieces
// then hold their words joined by single spaces. A single word of more than
// 300 characters is cut every 300 characters; white space alone gives no
// piece.
std::vector<std::string> split_speech_text(std::string_view text);

// The words of `text` with times between `start` and `end`, shared out in
// proportion to their characters, with one character's share of silence
// after every word: word k spans start + S(k) D / T to start + (S(k) + L(k))
// D / T, where L is a word's character count, S(k) the sum of L + 1 over the
// words before it, T that sum over all words and D = end - start.
std::vector<WordTiming> spread_word_timings(std::string_view text, double start, double end);

// How much of a text is read after `tokens` speech tokens of the piece
// being generated: that piece counts as tokens / (1.5 x its characters),
// at most 0.98 of it, added to the characters of the pieces before it, over
// all characters of the text (arithmetic in 32-bit floats).
float clone_reading_fraction(std::uint64_t tokens, std::uint64_t chunk_chars, std::uint64_t chars_before,
                             std::uint64_t all_chars);

// Progress of a preview: a fraction from 0 to 1 of the sample sentence read,
// never decreasing.
using ClonePreviewProgress = std::function<void(float fraction)>;

// Reads the sample sentence in the voice of `reference` (mono 32-bit floats
// at 24000 Hz, at most 360,000 samples, all of them conditioned on),
// reporting progress through `progress` (may be empty).
//
// Errors, each a complete text: those of `download_clone_model`, of
// `clone_engine_for` and of the engine's runs; "the recording of your voice
// is too short (at least 5 s)" for fewer than 120,000 samples (tested after
// the model is ready and the engine loaded); "cancelled" when `cancel` is
// set before a piece is read.
Result<SpeechAudio> clone_speak_for_preview(std::span<const float> reference, const std::atomic<bool>& cancel,
                                            const ClonePreviewProgress& progress,
                                            const ModelStoreSettings& settings = {});

// Reads `text` (UTF-8; paragraphs separated by two line feeds) in the voice
// of `reference`, conditioned on its first 360,000 samples. Errors: those of
// the preview, and "there is nothing to say in the text" when no word was
// read.
Result<SpeechAudio> clone_speak_for_narration(std::string_view text, std::span<const float> reference,
                                              const std::atomic<bool>& cancel,
                                              const ModelStoreSettings& settings = {});

}  // namespace kr::speech
