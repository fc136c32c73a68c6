#include "speech/clone_speech.hpp"

#include <algorithm>
#include <cstdint>

#include "core/utf8.hpp"
#include "speech/clone.hpp"
#include "speech/model_store.hpp"
#include "speech/text_case.hpp"

namespace kr::speech {
namespace {

constexpr std::string_view kParagraphSeparator = "\n\n";
constexpr float kTokensPerChar = 1.5f;
constexpr float kLargestChunkShare = 0.98f;

std::string join_words(std::span<const std::string_view> words) {
  std::string joined;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) joined += ' ';
    joined += words[i];
  }
  return joined;
}

// A word too long for one piece, cut every 300 characters.
void cut_long_word(std::string_view word, std::vector<std::string>& pieces) {
  std::size_t start = 0;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < word.size();) {
    core::next_code_point(word, i);
    if (++chars == kCloneMaxPieceChars) {
      pieces.emplace_back(word.substr(start, i - start));
      start = i;
      chars = 0;
    }
  }
  if (start < word.size()) pieces.emplace_back(word.substr(start));
}

// The number of words before the best cut of `words`, out of a text of
// `chars` characters.
std::size_t best_cut(std::span<const std::string_view> words, std::size_t chars) {
  const auto middle = static_cast<std::int64_t>(chars / 2);
  std::int64_t sum = 0;
  std::int64_t best = INT64_MAX;
  std::size_t cut = 1;
  for (std::size_t k = 0; k + 1 < words.size(); ++k) {
    sum += static_cast<std::int64_t>(char_count(words[k])) + 1;
    std::int64_t distance = sum > middle ? sum - middle : middle - sum;
    if (words[k].ends_with(',') || words[k].ends_with(';')) distance /= 4;
    if (distance < best) {
      best = distance;
      cut = k + 1;
    }
  }
  return cut;
}

void append_pieces(std::string_view text, std::vector<std::string>& pieces) {
  const std::size_t chars = char_count(text);
  if (chars <= kCloneMaxPieceChars) {
    pieces.emplace_back(text);
    return;
  }
  const std::vector<std::string_view> words = core::split_whitespace_words(text);
  if (words.empty()) return;
  if (words.size() == 1) {
    cut_long_word(words.front(), pieces);
    return;
  }
  const std::size_t cut = best_cut(words, chars);
  const std::span<const std::string_view> all(words);
  append_pieces(join_words(all.first(cut)), pieces);
  append_pieces(join_words(all.subspan(cut)), pieces);
}

// The paragraphs of a text: the parts between occurrences of two line feeds,
// trimmed of white space, empty ones included.
std::vector<std::string_view> paragraphs_of(std::string_view text) {
  std::vector<std::string_view> paragraphs;
  while (true) {
    const std::size_t end = text.find(kParagraphSeparator);
    paragraphs.push_back(core::trim_unicode_white_space(text.substr(0, end)));
    if (end == std::string_view::npos) return paragraphs;
    text.remove_prefix(end + kParagraphSeparator.size());
  }
}

// Reads `text` with the reference's first `reference` samples conditioning
// the voice; `progress` may be empty.
Result<SpeechAudio> read_in_cloned_voice(std::string_view text, std::span<const float> reference,
                                         const std::atomic<bool>& cancel, const ClonePreviewProgress& progress,
                                         const ModelStoreSettings& settings) {
  KR_TRY_ASSIGN(const auto folder, download_clone_model(cancel, {}, settings));
  KR_TRY_ASSIGN(const auto engine, clone_engine_for(folder));
  if (reference.size() < kCloneMinReferenceSamples)
    return fail_with("the recording of your voice is too short (at least 5 s)");
  KR_TRY_ASSIGN(const CloneConditioning conditioning, clone_speaker_conditioning(*engine, reference));

  std::vector<std::vector<std::string>> paragraphs;
  std::size_t total = 0;
  for (const std::string_view paragraph : paragraphs_of(text)) {
    auto& sentences = paragraphs.emplace_back(split_into_sentences(paragraph));
    for (const auto& sentence : sentences) total += char_count(sentence);
  }
  const auto total_f = static_cast<float>(std::max<std::size_t>(total, 1));
  const auto report = [&](float fraction) {
    if (progress) progress(fraction);
  };
  report(0.0f);

  SpeechAudio audio;
  std::size_t done = 0;
  bool first_paragraph = true;
  for (const auto& sentences : paragraphs) {
    if (sentences.empty()) continue;
    if (!first_paragraph) audio.samples.insert(audio.samples.end(), kParagraphPauseSamples, 0.0f);
    first_paragraph = false;
    for (const auto& sentence : sentences) {
      for (const std::string& chunk : split_speech_text(sentence)) {
        if (cancel.load()) return fail_with("cancelled");
        const std::size_t chars = char_count(chunk);
        KR_TRY_ASSIGN(std::vector<float> samples,
                      clone_generate(*engine, conditioning, chunk, [&](std::size_t tokens) {
                        report(clone_reading_fraction(tokens, chars, done, std::max<std::size_t>(total, 1)));
                      }));
        done += chars;
        report(static_cast<float>(done) / total_f);

        TrimmedSpeech trimmed = trim_speech_silence(std::move(samples));
        const double offset_ms = speech_sample_ms(static_cast<double>(audio.samples.size()));
        for (WordTiming& word : spread_word_timings(chunk, trimmed.speech_start_ms, trimmed.speech_end_ms)) {
          word.start_ms += offset_ms;
          word.end_ms += offset_ms;
          audio.words.push_back(std::move(word));
        }
        append_speech_piece(audio, trimmed.samples);
      }
    }
  }
  return finish_speech_pieces(std::move(audio));
}

}  // namespace

float clone_reading_fraction(std::uint64_t tokens, std::uint64_t chunk_chars, std::uint64_t chars_before,
                             std::uint64_t all_chars) {
  const auto chunk = static_cast<float>(chunk_chars);
  const float share = std::min(static_cast<float>(tokens) / (kTokensPerChar * chunk), kLargestChunkShare);
  return (share * chunk + static_cast<float>(chars_before)) / static_cast<float>(all_chars);
}

std::vector<std::string> split_speech_text(std::string_view text) {
  std::vector<std::string> pieces;
  append_pieces(text, pieces);
  return pieces;
}

std::vector<WordTiming> spread_word_timings(std::string_view text, double start, double end) {
  const std::vector<std::string_view> words = core::split_whitespace_words(text);
  std::vector<std::size_t> lengths;
  lengths.reserve(words.size());
  double total = 0;
  for (const std::string_view word : words) {
    lengths.push_back(char_count(word));
    total += static_cast<double>(lengths.back() + 1);
  }
  std::vector<WordTiming> timings;
  timings.reserve(words.size());
  const double duration = end - start;
  double before = 0;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const auto length = static_cast<double>(lengths[k]);
    timings.push_back({std::string(words[k]), start + before * duration / total,
                       start + (before + length) * duration / total});
    before += length + 1;
  }
  return timings;
}

Result<SpeechAudio> clone_speak_for_preview(std::span<const float> reference, const std::atomic<bool>& cancel,
                                            const ClonePreviewProgress& progress, const ModelStoreSettings& settings) {
  return read_in_cloned_voice(kClonePreviewSentence, reference, cancel, progress, settings);
}

Result<SpeechAudio> clone_speak_for_narration(std::string_view text, std::span<const float> reference,
                                              const std::atomic<bool>& cancel, const ModelStoreSettings& settings) {
  return read_in_cloned_voice(text, reference.first(std::min(reference.size(), kCloneMaxReferenceSamples)), cancel,
                              {}, settings);
}

}  // namespace kr::speech
