#include "session/caption_layers.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/float_order.hpp"
#include "core/log.hpp"
#include "engine/audio_lanes.hpp"
#include "project/editing/transcript_files.hpp"
#include "render/color.hpp"
#include "render/text/embedded_fonts.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDefaultHighlightColor = "#fa4a32";

const std::shared_ptr<spdlog::logger>& log() {
  static const auto logger = core::logger("kr_session::captions");
  return logger;
}

double clamp_number(double value, double lo, double hi) { return value >= lo ? std::min(value, hi) : lo; }

using Items = std::shared_ptr<const std::vector<project::TranscriptItem>>;

// The items of the transcript at `path`; none when there is no such file,
// or it does not read (`what` names it in the warning).
Items read_transcript_items(const fs::path& path, const std::string& what) {
  auto loaded = project::load_transcript(path);
  if (!loaded) {
    log()->warn("transcript for {}: {}", what, loaded.error().display());
    return nullptr;
  }
  if (!*loaded) return nullptr;
  return std::make_shared<const std::vector<project::TranscriptItem>>(std::move((*loaded)->transcript));
}

// Where a gathering takes its transcripts: the session's cache when it has
// one, the disk for what the cache does not hold as the file is now. The
// transcripts used go into `used`, which replaces the cache at the end.
struct TranscriptSource {
  TranscriptCache* cache = nullptr;
  TranscriptCache used;

  Items items(const fs::path& path, const std::string& what) {
    if (!cache) return read_transcript_items(path, what);
    // The stamp is taken before the read: a file rewritten meanwhile then
    // differs from it at the next gathering and is read again.
    const FileStamp stamp = file_stamp(path);
    if (stamp.type != fs::file_type::regular) return read_transcript_items(path, what);
    if (const auto kept = cache->files.find(path); kept != cache->files.end() && kept->second.stamp == stamp) {
      used.files.insert_or_assign(path, kept->second);
      return kept->second.items;
    }
    Items read = read_transcript_items(path, what);
    if (read) used.files.insert_or_assign(path, TranscriptCache::Entry{stamp, read});
    return read;
  }

  void finish() {
    if (cache) *cache = std::move(used);
  }
};

// The first "microphone" recorder of the package's recording; none without.
const project::Recorder* microphone_recorder(const project::PackageFiles& package) {
  if (!package.recording) return nullptr;
  const auto& recorders = package.recording->recorders;
  const auto microphone = std::find_if(recorders.begin(), recorders.end(),
                                       [](const project::Recorder& r) { return r.type == "microphone"; });
  return microphone == recorders.end() ? nullptr : &*microphone;
}

// Where the sound of the microphone's session `n` plays in source time,
// pauses left out; 0 when that is not a number.
double microphone_offset_ms(const project::Recorder& microphone, const RecordingSources& sources, std::size_t n) {
  const double offset = session_source_start_ms(sources, n, microphone.sessions[n].processTimeStartMs);
  return std::isfinite(offset) ? offset : 0;
}

void append_microphone_words(std::vector<engine::CaptionWord>& words, const project::PackageFiles& package,
                             const RecordingSources& sources, bool sound_labels, TranscriptSource& transcripts) {
  const project::Recorder* microphone = microphone_recorder(package);
  if (!microphone) return;
  for (std::size_t n = 0; n < microphone->sessions.size(); ++n) {
    const auto index = static_cast<std::uint32_t>(n);
    const Items items = transcripts.items(project::microphone_transcript_path(package.path, index),
                                          "microphone session " + std::to_string(n));
    if (!items) continue;
    const double offset = microphone_offset_ms(*microphone, sources, n);
    for (engine::CaptionWord& word : engine::transcript_caption_words(*items, offset, sound_labels))
      words.push_back(std::move(word));
  }
}

void append_voice_over_words(std::vector<engine::CaptionWord>& words, const project::PackageFiles& package,
                             const engine::SegmentList& segments, bool sound_labels, TranscriptSource& transcripts) {
  // Each file's words in file time, read once however many takes play it.
  std::unordered_map<std::string, std::vector<engine::CaptionWord>> file_words;
  for (const engine::VoiceOverPlacement& take : engine::voice_over_placements(package.project.scenes.front(), segments)) {
    if (take.disabled || !(take.volume > 0)) continue;
    auto [entry, fresh] = file_words.try_emplace(take.file_name);
    if (fresh) {
      const Items items = transcripts.items(project::voice_over_transcript_path(package.path, take.file_name),
                                            "voice-over " + take.file_name);
      if (items) entry->second = engine::transcript_caption_words(*items, 0, sound_labels);
    }
    const double heard_until = take.file_offset_ms + (take.output_end_ms - take.output_start_ms);
    for (const engine::CaptionWord& word : entry->second) {
      if (!(take.file_offset_ms <= word.start_ms && word.start_ms < heard_until)) continue;
      const double start = std::min(word.start_ms + take.output_start_ms - take.file_offset_ms, take.output_end_ms);
      const double end = std::min(word.end_ms + take.output_start_ms - take.file_offset_ms, take.output_end_ms);
      const std::optional<double> source_start = engine::timeline_source_time(segments, start);
      const std::optional<double> source_end = engine::timeline_source_time(segments, end);
      if (!source_start || !source_end) continue;
      words.push_back({word.text, *source_start, std::max(*source_start, *source_end)});
    }
  }
}

// What the words of `package` come from, when no voice-over take heard has
// a transcript; none when one has (its words depend on the timeline as well).
std::optional<TranscriptCache::Inputs> microphone_inputs(const project::PackageFiles& package,
                                                         const RecordingSources& sources,
                                                         const engine::SegmentList& segments) {
  const project::CaptionsConfig& config = package.project.config.captions;
  TranscriptCache::Inputs inputs{is_highlight_style(config), config.showSoundLabels, {}, {}};
  if (!package.project.scenes.empty()) {
    for (const engine::VoiceOverPlacement& take :
         engine::voice_over_placements(package.project.scenes.front(), segments)) {
      if (take.disabled || !(take.volume > 0)) continue;
      fs::path path = project::voice_over_transcript_path(package.path, take.file_name);
      const FileStamp stamp = file_stamp(path);
      if (stamp.type != fs::file_type::not_found) return std::nullopt;
      inputs.missing.push_back(std::move(path));
    }
  }
  if (const project::Recorder* microphone = microphone_recorder(package)) {
    for (std::size_t n = 0; n < microphone->sessions.size(); ++n) {
      fs::path path = project::microphone_transcript_path(package.path, static_cast<std::uint32_t>(n));
      const FileStamp stamp = file_stamp(path);
      inputs.microphone.push_back({std::move(path), stamp, microphone_offset_ms(*microphone, sources, n)});
    }
  }
  return inputs;
}

std::string quantised(float value) { return std::to_string(std::lround(double(value) * 16)); }

}  // namespace

SessionCaptions build_captions(const project::PackageFiles& package, const RecordingSources& sources,
                               const engine::SegmentList& segments, TranscriptCache* cache) {
  const project::CaptionsConfig& config = package.project.config.captions;
  std::vector<engine::CaptionWord> words;
  TranscriptSource transcripts{cache, {}};
  if (package.recording) append_microphone_words(words, package, sources, config.showSoundLabels, transcripts);
  if (!package.project.scenes.empty())
    append_voice_over_words(words, package, segments, config.showSoundLabels, transcripts);
  transcripts.finish();
  std::stable_sort(words.begin(), words.end(), [](const engine::CaptionWord& a, const engine::CaptionWord& b) {
    return core::float_total_less(a.start_ms, b.start_ms);
  });

  SessionCaptions captions;
  captions.words = std::move(words);
  set_caption_compact(captions, is_highlight_style(config), true);
  return captions;
}

void refresh_captions(SessionCaptions& captions, const project::PackageFiles& package, const RecordingSources& sources,
                      const engine::SegmentList& segments, TranscriptCache& cache) {
  std::optional<TranscriptCache::Inputs> inputs = microphone_inputs(package, sources, segments);
  if (inputs && cache.gathered == inputs && captions.compact == inputs->compact) {
    captions.cached_key.reset();
    captions.cached_image = {};
    return;
  }
  captions = build_captions(package, sources, segments, &cache);
  cache.gathered = std::move(inputs);
}

void set_caption_compact(SessionCaptions& captions, bool compact, bool force) {
  if (force || compact != captions.compact) {
    captions.lines = compact ? engine::caption_lines(captions.words, engine::kHighlightLineChars,
                                                     engine::kHighlightLineWords)
                             : engine::caption_lines(captions.words, engine::kCaptionLineChars, engine::kNoWordLimit);
  }
  captions.compact = compact;
}

bool is_highlight_style(const project::CaptionsConfig& config) {
  return config.krStyle && *config.krStyle == "highlight";
}

render::CaptionText caption_request(const engine::CaptionPage& page, const project::CaptionsConfig& config,
                                    std::uint32_t width, std::uint32_t height) {
  const bool highlight = is_highlight_style(config);
  const render::Rgba white{1, 1, 1, 1};
  render::CaptionText request;
  for (const engine::CaptionWordState& word : page.words) {
    request.words.push_back({.text = word.text,
                             .alpha = word.reveal,
                             .rise = word.slide,
                             .shown = word.shown || page.growth != engine::LineGrowth::Centered,
                             .active = highlight && word.current});
  }
  request.text_color = render::parse_hex_color(config.color).value_or(white);
  request.highlight_color =
      render::parse_hex_color(config.krHighlightColor.value_or(std::string(kDefaultHighlightColor))).value_or(white);
  if (!highlight) {
    request.background = render::parse_hex_color(config.backgroundColor).value_or(render::Rgba{0, 0, 0, 1});
    request.background.a = 0.78f;
  } else {
    request.background = {0, 0, 0, 0};
  }
  request.font_px = float(clamp_number(config.sizeRatio, 0.01, 0.3) * height);
  request.max_width = float(0.9 * width);
  request.highlight_box = highlight && config.krHighlightBox.value_or(false);
  request.shadow = highlight;
  request.grow = page.growth == engine::LineGrowth::LeftAnchored;
  request.font = render::font_choice_for_name(config.font);
  return request;
}

std::string caption_cache_key(const render::CaptionText& request, const project::CaptionsConfig& config,
                              engine::LineGrowth growth, std::uint32_t width) {
  std::string key = config.krHighlightColor.value_or(std::string(kDefaultHighlightColor));
  key += '/';
  if (is_highlight_style(config)) {
    key += config.krHighlightBox ? (*config.krHighlightBox ? "box" : "nobox") : "unset";
  } else {
    key += "normal";
  }
  key += '/' + config.color + '/' + config.backgroundColor + '/';
  key += std::to_string(std::lround(double(request.font_px))) + '/';
  key += std::to_string(int(request.font)) + '/' + std::to_string(width);
  key += '|';
  for (std::size_t i = 0; i < request.words.size(); ++i) {
    const render::CaptionTextWord& word = request.words[i];
    if (i > 0) key += ' ';
    key += word.text + ':' + (word.shown ? '1' : '0') + ':' + quantised(word.alpha) + ':' + quantised(word.rise) +
           ':' + (word.active ? '1' : '0');
  }
  key += '|' + std::to_string(int(growth));
  return key;
}

render::Rect caption_rect(double picture_width, double picture_height, std::uint32_t width, std::uint32_t height,
                          const project::Point& position01) {
  const double margin = 0.045 * height;
  const double x = margin + std::max(width - 2 * margin - picture_width, 0.0) * clamp_number(position01.x, 0, 1);
  const double y = margin + std::max(height - 2 * margin - picture_height, 0.0) * clamp_number(position01.y, 0, 1);
  return {std::round(x), std::round(y), picture_width, picture_height};
}

void caption_layers(SessionCaptions& captions, const project::CaptionsConfig& config, const render::Gpu& gpu,
                    double s, std::uint32_t width, std::uint32_t height, std::vector<render::Layer>& layers) {
  if (!config.enableTranscript || captions.lines.empty()) return;
  set_caption_compact(captions, is_highlight_style(config), false);
  const engine::CaptionAnimation animation =
      engine::caption_animation_kind(config.wordsReveal, config.wordEntrance, config.lineGrowth);
  const std::optional<engine::CaptionPage> page = engine::caption_page_at(captions.lines, s, animation);
  if (!page) return;

  render::CaptionText request = caption_request(*page, config, width, height);
  std::string key = caption_cache_key(request, config, page->growth, width);
  if (captions.cached_key != key) {
    std::optional<render::TextImage> image = render::render_caption_text(request);
    if (!image) return;
    auto uploaded = upload_text_image(gpu, std::move(*image), "caption");
    if (!uploaded) {
      log()->warn("caption picture: {}", uploaded.error().text());
      return;
    }
    captions.cached_image = std::move(*uploaded);
    captions.cached_key = std::move(key);
  }

  const TextTexture& picture = captions.cached_image;
  const render::Rect rect = caption_rect(picture.width, picture.height, width, height, config.position01);
  layers.emplace_back(render::Layer::Cursor{.texture = picture.image,
                                            .rect = rect,
                                            .pivot = {float(rect.x + rect.w / 2), float(rect.y + rect.h / 2)},
                                            .rotation = 0,
                                            .alpha = 1});
}

}  // namespace kr::session
