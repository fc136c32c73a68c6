#include "speech/speech_audio.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/files.hpp"
#include "core/project_error.hpp"
#include "core/utf8.hpp"

namespace kr::speech {
namespace {

constexpr float kLoudLevel = 0.001f;
constexpr std::size_t kLeadSamples = 720;   // 30 ms
constexpr std::size_t kTailSamples = 1440;  // 60 ms from the last loud sample
constexpr std::size_t kWavHeaderBytes = 44;

bool ends_sentence_before(char32_t next) {
  return core::is_unicode_white_space(next) || next == U'"' || next == U'\u201D';
}

void push_trimmed(std::vector<std::string>& out, std::string& sentence) {
  const std::string_view kept = core::trim_unicode_white_space(sentence);
  if (!kept.empty()) out.emplace_back(kept);
  sentence.clear();
}

void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

std::int16_t pcm16(float sample) {
  if (std::isnan(sample)) return 0;
  const float clamped = std::clamp(sample, -1.0f, 1.0f);
  return static_cast<std::int16_t>(clamped * 32767.0f);  // truncates toward zero
}

}  // namespace

void normalize_speech_peak(std::span<float> samples) {
  float peak = 0.0f;
  for (const float s : samples) peak = std::max(peak, std::fabs(s));  // NaN never wins
  const float gain = kSpeechPeak / std::max(peak, 0.000001f);
  for (float& s : samples) s *= gain;
}

void append_speech_piece(SpeechAudio& audio, std::span<const float> kept) {
  audio.samples.insert(audio.samples.end(), kept.begin(), kept.end());
  audio.samples.insert(audio.samples.end(), kPiecePauseSamples, 0.0f);
}

Result<SpeechAudio> finish_speech_pieces(SpeechAudio audio) {
  if (audio.words.empty()) return fail_with("there is nothing to say in the text");
  audio.samples.resize(audio.samples.size() - std::min(audio.samples.size(), kPiecePauseSamples));
  normalize_speech_peak(audio.samples);
  return audio;
}

std::vector<std::string> split_into_sentences(std::string_view text) {
  std::vector<std::string> out;
  std::string sentence;
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t c = core::next_code_point(text, i);
    if (c == U'\n') c = U' ';
    core::append_utf8(sentence, c);
    if (c != U'.' && c != U'!' && c != U'?') continue;
    if (i >= text.size()) break;
    std::size_t peek = i;
    if (ends_sentence_before(core::next_code_point(text, peek))) push_trimmed(out, sentence);
  }
  push_trimmed(out, sentence);
  return out;
}

TrimmedSpeech trim_speech_silence(std::vector<float> samples) {
  const auto loud = [](float s) { return std::fabs(s) > kLoudLevel; };
  const std::size_t n = samples.size();
  const auto first_it = std::find_if(samples.begin(), samples.end(), loud);
  const bool any_loud = first_it != samples.end();
  const std::size_t first = any_loud ? static_cast<std::size_t>(first_it - samples.begin()) : 0;
  std::size_t last = n == 0 ? 0 : n - 1;
  if (any_loud) {
    const auto last_it = std::find_if(samples.rbegin(), samples.rend(), loud);
    last = n - 1 - static_cast<std::size_t>(last_it - samples.rbegin());
  }
  const std::size_t keep_from = first < kLeadSamples ? 0 : first - kLeadSamples;
  const std::size_t keep_to = std::max(std::min(last + kTailSamples, n), keep_from);

  TrimmedSpeech out;
  out.speech_start_ms = speech_sample_ms(static_cast<double>(first - keep_from));
  out.speech_end_ms = speech_sample_ms(static_cast<double>(std::max(first, last) - keep_from));
  samples.erase(samples.begin() + static_cast<std::ptrdiff_t>(keep_to), samples.end());
  samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(keep_from));
  out.samples = std::move(samples);
  return out;
}

std::string mono_wav_bytes(std::uint32_t rate, std::span<const float> samples) {
  const auto data_size = static_cast<std::uint32_t>(2 * samples.size());
  std::string out;
  out.reserve(kWavHeaderBytes + data_size);
  out += "RIFF";
  put_u32(out, 36 + data_size);
  out += "WAVEfmt ";
  put_u32(out, 16);        // format chunk size
  put_u16(out, 1);         // integer PCM
  put_u16(out, 1);         // one channel
  put_u32(out, rate);      // samples per second
  put_u32(out, rate * 2);  // bytes per second
  put_u16(out, 2);         // bytes per sample frame
  put_u16(out, 16);        // bits per sample
  out += "data";
  put_u32(out, data_size);
  for (float s : samples) put_u16(out, static_cast<std::uint16_t>(pcm16(s)));
  return out;
}

Result<std::string> speech_wav_bytes(std::span<const float> samples) {
  if (samples.size() > kMonoWavSampleLimit)
    return fail_with("The speech audio is too long for a WAV file (" + std::to_string(samples.size()) +
                     " samples).");
  return mono_wav_bytes(kSpeechSampleRate, samples);
}

Result<void> write_speech_wav(const SpeechAudio& audio, const std::filesystem::path& path) {
  return write_speech_wav(std::span<const float>(audio.samples), path);
}

Result<void> write_speech_wav(std::span<const float> samples, const std::filesystem::path& path) {
  auto bytes = speech_wav_bytes(samples);
  if (!bytes) return fail(std::move(bytes).error());
  auto written = core::atomic_write(path, *bytes);
  if (!written)
    return fail_with("could not write " + core::path_display(path) + ": " + written.error().text());
  return {};
}

}  // namespace kr::speech
