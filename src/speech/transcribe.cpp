#include "speech/transcribe.hpp"

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include <whisper.h>

#include "core/files.hpp"
#include "core/json/read_errors.hpp"
#include "core/log.hpp"
#include "core/project_error.hpp"
#include "core/utf8.hpp"
#include "media/audio.hpp"
#include "project/editing/transcript_files.hpp"
#include "project/recording/recorder_output.hpp"
#include "project/timeline/voice_settings.hpp"

namespace kr::speech {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kEngineSampleRate = 16000;

const std::shared_ptr<spdlog::logger>& log() {
  static const auto logger = core::logger("kr_transcribe");
  return logger;
}

// The engine reports why a call failed only in its log. Its log lines reach
// ours at debug level, and the last error line of each thread is kept as the
// reason of the next failed call on that thread.
thread_local std::string last_engine_error;

void engine_log_line(ggml_log_level level, const char* text, void* /*user_data*/) {
  if (text == nullptr) return;
  const std::string valid = core::utf8_lossy(text);
  const std::string_view line = core::trim_unicode_white_space(valid);
  if (line.empty()) return;
  if (level == GGML_LOG_LEVEL_ERROR) last_engine_error = std::string(line);
  log()->debug("whisper: {}", line);
}

void route_engine_log() {
  static std::once_flag once;
  std::call_once(once, [] { whisper_log_set(engine_log_line, nullptr); });
}

// The reason of the engine's last failure on this thread, or `fallback`.
std::string engine_reason(std::string_view fallback) {
  std::string reason = last_engine_error.empty() ? std::string(fallback) : last_engine_error;
  last_engine_error.clear();
  return reason;
}

Error with_cause(std::string_view context, std::string_view cause) {
  return Error{std::string(context) + ": " + std::string(cause)};
}

bool holds_non_space(std::string_view text) {
  const std::string valid = core::utf8_lossy(text);
  return !core::trim_unicode_white_space(valid).empty();
}

// A regular file at `path` when its attributes are read following links.
bool is_regular_file_followed(const fs::path& path) {
  std::error_code error;
  const auto status = fs::status(path, error);
  return !error && fs::is_regular_file(status);
}

// The first recorder of type "microphone", or null.
const project::Recorder* microphone_recorder(const project::PackageFiles& package) {
  if (!package.recording) return nullptr;
  for (const auto& recorder : package.recording->recorders) {
    if (recorder.type == "microphone") return &recorder;
  }
  return nullptr;
}

struct RunContext {
  const EngineRunOptions* options = nullptr;
};

void engine_progress(whisper_context* /*ctx*/, whisper_state* /*state*/, int percent, void* user_data) {
  const auto* run = static_cast<const RunContext*>(user_data);
  if (run->options->progress) run->options->progress(percent);
}

// abort_on_cancel: the engine stops its run once the job's cancel flag is set.
bool abort_on_cancel(void* user_data) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(user_data);
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

whisper_full_params engine_params(const EngineRunOptions& options, RunContext& run) {
  whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
  params.greedy.best_of = 1;
  params.n_threads = options.threads;
  params.print_special = false;
  params.print_progress = false;
  params.print_realtime = false;
  params.print_timestamps = false;
  params.token_timestamps = true;
  params.max_len = 1;
  params.split_on_word = true;
  params.language = options.language.c_str();
  if (options.prompt && holds_non_space(*options.prompt)) params.initial_prompt = options.prompt->c_str();
  params.progress_callback = engine_progress;
  params.progress_callback_user_data = &run;
  params.abort_callback = abort_on_cancel;
  params.abort_callback_user_data = const_cast<std::atomic<bool>*>(options.cancel);
  return params;
}

bool cancelled(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

std::vector<EngineSegment> read_segments(whisper_state* state) {
  std::vector<EngineSegment> segments;
  const int count = whisper_full_n_segments_from_state(state);
  segments.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    EngineSegment segment;
    if (const char* text = whisper_full_get_segment_text_from_state(state, i)) segment.text = text;
    segment.t0 = whisper_full_get_segment_t0_from_state(state, i);
    segment.t1 = whisper_full_get_segment_t1_from_state(state, i);
    segments.push_back(std::move(segment));
  }
  return segments;
}

project::Generator transcript_generator(const TranscriptionOptions& options) {
  project::Generator generator;
  generator.type = "whisper";
  generator.model = std::string(whisper_model_size_name(options.size));
  generator.language = options.language;
  generator.prompt = options.prompt;
  return generator;
}

const fs::path& input_path(const TranscriptionInput& input) {
  return std::visit([](const auto& entry) -> const fs::path& { return entry.path; }, input);
}

project::TranscriptFile new_transcript(const TranscriptionInput& input, const project::Generator& generator,
                                       std::vector<project::TranscriptItem> items) {
  if (const auto* session = std::get_if<MicrophoneSessionInput>(&input)) {
    return project::new_microphone_transcript(session->session_index, generator, std::move(items));
  }
  return project::new_voice_over_transcript(std::get<VoiceOverFileInput>(input).file_name, generator,
                                            std::move(items));
}

Result<void> empty_work_outcome(const TranscriptionWork& work) {
  if (work.microphone_recorded) return fail_with("the microphone recording is missing");
  if (work.has_synthesised_narration) return {};
  return fail_with("nothing to transcribe: no microphone was recorded and there are no voice-overs");
}

void send(const TranscriptionEventSink& sink, TranscriptionEvent event) {
  if (sink) sink(std::move(event));
}

}  // namespace

TranscriptionWork transcription_work(const project::PackageFiles& package) {
  TranscriptionWork work;
  if (const auto* recorder = microphone_recorder(package)) {
    work.microphone_recorded = true;
    const fs::path folder = project::package_recording_dir(package);
    for (std::size_t index = 0; index < recorder->sessions.size(); ++index) {
      if (auto file = project::resolve_recorder_output(recorder->sessions[index], folder)) {
        work.inputs.push_back(MicrophoneSessionInput{static_cast<std::uint32_t>(index), std::move(*file)});
      }
    }
  }
  std::set<std::string> names;  // byte order, each once
  for (const auto& scene : package.project.scenes) {
    for (const auto& voice_over : scene.voiceOvers) {
      if (project::voice_over_tts_voice_id(voice_over)) {
        work.has_synthesised_narration = true;
      } else if (!voice_over.fileName.empty()) {
        names.insert(voice_over.fileName);
      }
    }
  }
  const fs::path folder = package.path / "voiceovers";
  for (const auto& name : names) {
    // Names come from the document: only plain names of the folder are read.
    auto path = core::join_confined(folder, name);
    if (!path) {
      log()->warn("skipping the voice-over {}: {}", core::describe_string(name), path.error().text());
      continue;
    }
    if (is_regular_file_followed(*path)) work.inputs.push_back(VoiceOverFileInput{name, std::move(*path)});
  }
  return work;
}

void report_transcription_progress(const TranscriptionEventSink& sink, std::uint64_t part, std::uint64_t parts,
                                   int percent) {
  const auto clamped = static_cast<std::uint8_t>(std::clamp(percent, 0, 100));
  send(sink, TranscriptionTranscribing{clamped, part, parts});
}

int transcription_thread_count() {
  const unsigned reported = std::thread::hardware_concurrency();
  if (reported == 0) return 4;
  return static_cast<int>(std::min(reported, 8U));
}

Result<WhisperModel> load_whisper_model(const fs::path& path) {
  const std::string text = path.string();
  if (!core::is_valid_utf8(text)) return fail_with("model path is not UTF-8");
  route_engine_log();
  whisper_context_params params = whisper_context_default_params();
  params.use_gpu = false;
  params.flash_attn = false;
  params.gpu_device = 0;
  params.dtw_token_timestamps = false;
  params.dtw_mem_size = 134217728;
  last_engine_error.clear();
  whisper_context* context = whisper_init_from_file_with_params_no_state(text.c_str(), params);
  if (context == nullptr) {
    return fail(with_cause("loading " + text, engine_reason("the engine could not read the model")));
  }
  return WhisperModel(context, whisper_free);
}

Result<std::vector<EngineSegment>> run_whisper(const WhisperModel& model, std::span<const float> samples,
                                               const EngineRunOptions& options) {
  route_engine_log();
  last_engine_error.clear();
  whisper_state* state = whisper_init_state(model.get());
  if (state == nullptr) {
    return fail(with_cause("creating the speech model state", engine_reason("the engine gave no state")));
  }
  const std::unique_ptr<whisper_state, void (*)(whisper_state*)> owned(state, whisper_free_state);
  if (samples.empty()) return fail(with_cause("running the speech model", "the audio holds no samples"));

  RunContext run{&options};
  const whisper_full_params params = engine_params(options, run);
  const int status =
      whisper_full_with_state(model.get(), state, params, samples.data(), static_cast<int>(samples.size()));
  // A run the cancel flag stopped is the user's own cancel, not a failure.
  if (cancelled(options.cancel)) return fail_with("cancelled");
  if (status != 0) {
    return fail(with_cause("running the speech model",
                           engine_reason("the engine stopped with code " + std::to_string(status))));
  }
  return read_segments(state);
}

bool is_sound_label(std::string_view text) {
  const std::string valid = core::utf8_lossy(text);
  const std::string_view trimmed = core::trim_unicode_white_space(valid);
  if (trimmed.empty()) return false;
  const char first = trimmed.front();
  const char last = trimmed.back();
  if (first == '(' && last == ')') return true;
  if (first == '[' && last == ']') return true;
  return first == '*' && last == '*' && trimmed.size() >= 2;
}

std::vector<project::TranscriptItem> transcript_items(std::span<const EngineSegment> segments) {
  std::vector<project::TranscriptItem> items;
  items.reserve(segments.size());
  for (const auto& segment : segments) {
    if (!segment.text) continue;
    const std::string valid = core::utf8_lossy(*segment.text);
    const std::string_view text = core::trim_unicode_white_space(valid);
    if (text.empty() || text == "[BLANK_AUDIO]") continue;
    project::TranscriptItem item;
    item.index = static_cast<std::uint32_t>(items.size());
    item.startMs = static_cast<double>(segment.t0) * 10.0;
    item.endMs = std::max(item.startMs, static_cast<double>(segment.t1) * 10.0);
    item.text = std::string(text);
    if (is_sound_label(item.text)) item.type = std::string(project::kSoundLabelType);
    items.push_back(std::move(item));
  }
  return items;
}

Result<std::vector<WrittenTranscript>> transcribe_package(const fs::path& package_folder,
                                                          const TranscriptionOptions& options,
                                                          const std::atomic<bool>& cancel,
                                                          const TranscriptionEventSink& events,
                                                          const TranscriptionSettings& settings) {
  auto package = project::read_package_files(package_folder);
  if (!package) return fail_with(package.error().display());
  const TranscriptionWork work = transcription_work(*package);
  if (work.inputs.empty()) {
    KR_TRY(empty_work_outcome(work));
    return std::vector<WrittenTranscript>{};
  }

  const DownloadProgressFn downloading = [&events](const DownloadProgress& progress) {
    send(events, TranscriptionDownloading{progress});
  };
  KR_TRY_ASSIGN(const fs::path model_path,
                settings.ensure_model ? settings.ensure_model(options.size, cancel, downloading)
                                      : ensure_whisper_model(options.size, cancel, downloading, settings.store));
  if (cancel.load()) return fail_with("cancelled");
  send(events, TranscriptionPreparing{});
  KR_TRY_ASSIGN(const WhisperModel model, load_whisper_model(model_path));

  const project::Generator generator = transcript_generator(options);
  EngineRunOptions run;
  run.language = options.language.value_or("auto");
  run.prompt = options.prompt;
  run.threads = settings.threads > 0 ? settings.threads : transcription_thread_count();
  run.cancel = &cancel;

  std::vector<WrittenTranscript> written;
  const std::uint64_t parts = work.inputs.size();
  for (std::uint64_t part = 0; part < parts; ++part) {
    const TranscriptionInput& input = work.inputs[part];
    report_transcription_progress(events, part, parts, 0);
    auto audio = media::decode_audio(input_path(input), kEngineSampleRate, 1, std::nullopt);
    if (!audio) return fail(with_cause("decoding " + core::path_display(input_path(input)), audio.error().display()));

    run.progress = [&events, part, parts](int percent) { report_transcription_progress(events, part, parts, percent); };
    KR_TRY_ASSIGN(const auto segments, run_whisper(model, *audio->samples, run));
    if (cancel.load()) return fail_with("cancelled");

    auto items = transcript_items(segments);
    const std::uint64_t count = items.size();
    auto path = project::save_transcript(new_transcript(input, generator, std::move(items)), package_folder);
    if (!path) return fail_with(path.error().display());
    written.push_back(WrittenTranscript{std::move(*path), count});
  }
  return written;
}

void transcription_worker(fs::path package_folder, TranscriptionOptions options,
                          std::shared_ptr<const std::atomic<bool>> cancel, core::Sender<TranscriptionEvent> events,
                          TranscriptionSettings settings) {
  // Sender::send is safe from any thread (the engine's progress callback
  // sends from inside the run); a send the panel no longer receives is
  // dropped.
  const TranscriptionEventSink sink = [&events](TranscriptionEvent event) { events.send(std::move(event)); };
  static const std::atomic<bool> never{false};
  const std::atomic<bool>& flag = cancel ? *cancel : never;
  auto written = transcribe_package(package_folder, options, flag, sink, settings);
  TranscriptionDone done;
  if (written) {
    std::uint64_t total = 0;
    for (const auto& transcript : *written) total += transcript.items;
    done.outcome = total;
  } else {
    done.outcome = tl::unexpected(written.error().text());
  }
  events.send(std::move(done));
}

}  // namespace kr::speech
