#include "library/voices/enhance.hpp"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "core/base64.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "core/posix_file.hpp"
#include "core/utf8.hpp"
#include "media/audio.hpp"
#include "project/editing/transcript_files.hpp"
#include "project/package_folder.hpp"
#include "library/voices/cloud_speech.hpp"
#include "library/music/music_files.hpp"
#include "audio/wav_writer.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kEnhanceSeconds = 240;

const std::shared_ptr<spdlog::logger>& log() {
  static const auto logger = core::logger("kestrova::enhance");
  return logger;
}

double window_energy(std::span<const float> samples, std::size_t begin) {
  const std::size_t end = std::min(samples.size(), begin + kEnhanceWindow);
  double energy = 0;
  for (std::size_t i = begin; i < end; ++i) energy += double(samples[i]) * samples[i];
  return energy;
}

// Where the piece beginning at `start` ends, for a remainder longer than a
// single piece.
std::size_t cut_after(std::span<const float> samples, std::size_t start) {
  const std::size_t total = samples.size();
  const std::size_t bound = std::min(start + kEnhanceSearchEnd, total - kEnhanceTailKeep);
  const std::size_t last = std::max(bound >= kEnhanceWindow ? bound - kEnhanceWindow : 0,
                                    start + kEnhanceSearchStart + 1);
  std::size_t best = start + kEnhanceSearchStart;
  double best_energy = window_energy(samples, best);
  for (std::size_t begin = best + kEnhanceWindowStep; begin < last; begin += kEnhanceWindowStep) {
    const double energy = window_energy(samples, begin);
    if (energy < best_energy) {
      best = begin;
      best_energy = energy;
    }
  }
  return best + kEnhanceCutOffset;
}

std::tm local_now() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// The backend's answer to one piece: the `audio` of its reply, decoded.
Result<std::vector<float>> send_piece(const EnhanceJob& job, const VoiceBackend& backend,
                                      std::span<const float> piece) {
  KR_TRY_ASSIGN(const std::string wav, audio::wav_bytes(kEnhanceSampleRate, piece));
  core::Json body = core::Json::object();
  body["device"] = *backend.device;
  body["mode"] = job.voice ? "revoice" : "clean";
  body["audio"] = core::base64_encode(wav);
  if (job.voice) body["voice"] = backend_voice_name(*job.voice);

  KR_TRY_ASSIGN(const core::Json reply,
                post_voice_request("voice-enhance", body, kEnhanceSeconds, job.voice, backend));
  KR_TRY_ASSIGN(const std::string compressed, reply_audio_bytes(reply));

  // The answer goes through a file of our own: created exclusively with
  // mode 0600 under a random name, so no other user can plant or read it.
  std::error_code ec;
  const fs::path temp_folder = fs::temp_directory_path(ec);
  if (ec) return fail_with(ec.message());
  auto made = core::make_unique_file(temp_folder, "kestrova-enhance-", ".mp3");
  if (!made) return fail_with(made.error().message());
  const fs::path path = made->path;
  auto written = core::write_all(made->file.get(), compressed);
  if (written) written = made->file.close();
  if (!written) {
    fs::remove(path, ec);
    return fail_with(written.error().message());
  }
  auto decoded = media::decode_audio(path, kEnhanceSampleRate, 1, std::nullopt);
  fs::remove(path, ec);
  if (!decoded) return fail_with("Could not read ElevenLabs' audio: " + decoded.error().display());
  return *decoded->samples;
}

}  // namespace

Result<std::string> write_enhanced_take(const fs::path& folder, const std::string& stem,
                                        std::span<const float> samples) {
  KR_TRY_ASSIGN(const std::string bytes, audio::wav_bytes(kEnhanceSampleRate, samples));
  std::string name = unique_file_path(folder, stem, "wav");
  auto failed = [&](const std::error_code& error) {
    return fail_with("could not write " + core::path_display(folder / name) + ": " + error.message());
  };
  auto temp = music_detail::temp_file_beside(folder / name);
  if (!temp) return failed(temp.error());
  if (auto done = temp->write(bytes); !done) return failed(done.error());
  if (auto done = temp->finish(); !done) return failed(done.error());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (attempt > 0) name = unique_file_path(folder, stem, "wav");
    auto claimed = temp->claim(folder / name);
    if (!claimed) return failed(claimed.error());
    if (*claimed) return name;
  }
  return failed(std::make_error_code(std::errc::file_exists));
}

namespace {

void copy_captions(const fs::path& package, const std::string& source_file, const std::string& new_file) {
  auto transcript = project::load_voice_over_transcript(package, source_file);
  if (!transcript || !*transcript) return;
  project::TranscriptFile copy = std::move(**transcript);
  // Stored as the new take's transcript whatever the file said it was, so a
  // stray type can never send it over a recording session's transcript.
  copy.location.type = std::string(project::kVoiceOverFileType);
  copy.location.sessionIndex.reset();
  copy.location.fileName = new_file;
  if (auto saved = project::save_transcript(copy, package); !saved) {
    log()->warn("could not copy the voice-over's captions: {}", core::project_error_display(saved.error()));
  }
}

}  // namespace

std::vector<EnhancePiece> plan_enhance_chunks(std::span<const float> samples) {
  std::vector<EnhancePiece> pieces;
  std::size_t start = 0;
  while (samples.size() - start > kEnhanceLongestPiece) {
    const std::size_t cut = cut_after(samples, start);
    pieces.push_back({start, cut});
    start = cut;
  }
  if (start < samples.size()) pieces.push_back({start, samples.size()});
  return pieces;
}

void fit_to_length(std::vector<float>& samples, std::size_t length) { samples.resize(length, 0.0f); }

void apply_seam_fades(std::span<float> piece, bool first, bool last) {
  const std::size_t m = std::min(kEnhanceFade, piece.size());
  for (std::size_t j = 0; j < m; ++j) {
    const float gain = float(j) / float(m);
    if (!first) piece[j] *= gain;
    if (!last) piece[piece.size() - 1 - j] *= gain;
  }
}

std::string enhance_file_label(const std::optional<std::string>& voice) {
  if (!voice) return "clean";
  std::string_view label = *voice;
  while (label.starts_with("el_")) label.remove_prefix(3);
  return std::string(label);
}

std::string enhanced_take_stem(std::string_view source_file, std::string_view label, const std::tm& local_time) {
  std::string stem = "voiceover";
  if (core::is_valid_utf8(source_file)) {
    const std::string own = fs::path(std::string(source_file)).filename().stem().string();
    if (!own.empty() && own != "." && own != "..") stem = own;
  }
  char when[32];
  const std::size_t n = std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", &local_time);
  return stem + "-" + std::string(label) + "-" + std::string(when, n);
}

void voice_enhance(EnhanceJob job, const VoiceBackend& backend) {
  auto failed = [&](std::string message) { job.sender.send(EnhanceFailed{std::move(message)}); };
  const fs::path voiceovers = job.package_folder / "voiceovers";
  auto source = core::join_confined(voiceovers, job.source_file);
  if (!source) return failed("Could not read the voice-over: " + source.error().text());
  auto take = media::decode_audio(*source, kEnhanceSampleRate, 1, std::nullopt);
  if (!take) return failed("Could not read the voice-over: " + take.error().display());
  const std::vector<float>& samples = *take->samples;
  if (samples.empty()) return failed("The voice-over has no audio.");

  const std::vector<EnhancePiece> pieces = plan_enhance_chunks(samples);
  std::vector<float> output;
  output.reserve(samples.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (job.cancel.is_cancelled()) return failed(std::string(kEnhanceCancelled));
    job.sender.send(EnhanceProgress{i, pieces.size()});
    if (!backend.device) return failed("ElevenLabs needs this computer's id, which could not be read");
    const EnhancePiece& piece = pieces[i];
    const std::size_t length = piece.end - piece.start;
    auto answer = send_piece(job, backend, std::span<const float>(samples).subspan(piece.start, length));
    if (!answer) return failed(answer.error().text());
    fit_to_length(*answer, length);
    apply_seam_fades(*answer, i == 0, i + 1 == pieces.size());
    output.insert(output.end(), answer->begin(), answer->end());
  }
  if (job.cancel.is_cancelled()) return failed(std::string(kEnhanceCancelled));

  const std::string label = job.voice.value_or("clean");
  const std::string stem = enhanced_take_stem(job.source_file, enhance_file_label(job.voice), local_now());
  // The package may have gone while the pieces were away: it stays gone.
  auto folder = project::package_subfolder(job.package_folder, "voiceovers");
  if (!folder) return failed(folder.error().text());
  auto new_file = write_enhanced_take(*folder, stem, output);
  if (!new_file) return failed(new_file.error().text());
  copy_captions(job.package_folder, job.source_file, *new_file);
  log()->info("voice-over enhanced in {} pieces", pieces.size());
  job.sender.send(EnhanceDone{job.voice_over_file, *new_file, label});
}

EnhanceHandle spawn_voice_enhance(fs::path package_folder, std::string source_file, std::string voice_over_file,
                                  std::optional<std::string> voice, const VoiceBackend& backend) {
  auto [sender, receiver] = core::make_channel<EnhanceMessage>();
  core::CancelFlag cancel;
  EnhanceJob job{std::move(sender),    std::move(package_folder), std::move(source_file),
                 std::move(voice_over_file), std::move(voice), cancel};
  core::spawn_named("voice enhance", [job = std::move(job), backend]() mutable {
    voice_enhance(std::move(job), backend);
  }).detach();
  return {std::move(receiver), cancel};
}

}  // namespace kr::library
