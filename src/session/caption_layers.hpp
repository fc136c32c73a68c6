#pragma once
// Captions: the words said in the video, gathered from the package's
// transcripts onto the recording's time (source time), broken into lines,
// and drawn one line at a time over the frame.
//
// Package opening and the refresh after every project edit build a new
// `SessionCaptions` with `build_captions`; each frame calls `caption_layers`
// with the source time it shows, so captions follow the recording through
// cuts and speed changes. Used by one thread at a time.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/captions.hpp"
#include "engine/timeline.hpp"
#include "project/config/captions.hpp"
#include "project/editing/transcript.hpp"
#include "project/package/package_files.hpp"
#include "render/gpu.hpp"
#include "render/layer.hpp"
#include "render/text/caption_text.hpp"
#include "session/file_stamp.hpp"
#include "session/sources.hpp"
#include "session/text_texture.hpp"

namespace kr::session {

struct SessionCaptions {
  std::vector<engine::CaptionLine> lines;  // made from `words`
  std::vector<engine::CaptionWord> words;  // in source time, sorted by start
  // The key of the last rendered caption picture, and that picture.
  std::optional<std::string> cached_key;
  TextTexture cached_image;
  // The lines are in the compact form (at most 24 characters and 4 words)
  // instead of the normal one (at most 42 characters).
  bool compact = false;
};

// Transcripts read for earlier captions of one session, by path, each with
// the stamp its file had when it was read, so that a refresh after an edit
// reads again only the transcripts that changed on disk.
struct TranscriptCache {
  struct Entry {
    FileStamp stamp;
    std::shared_ptr<const std::vector<project::TranscriptItem>> items;
  };
  std::map<std::filesystem::path, Entry> files;

  // What the words of the last `refresh_captions` came from, when they came
  // from the microphone's transcripts alone (no voice-over take heard has a
  // transcript): the line form, the sound labels, each microphone
  // transcript's path, stamp and place in source time, and the transcript
  // paths of the takes heard, which were not there.
  struct MicrophoneFile {
    std::filesystem::path path;
    FileStamp stamp;
    double offset_ms = 0;
    friend bool operator==(const MicrophoneFile&, const MicrophoneFile&) = default;
  };
  struct Inputs {
    bool compact = false;
    bool sound_labels = false;
    std::vector<MicrophoneFile> microphone;
    std::vector<std::filesystem::path> missing;
    friend bool operator==(const Inputs&, const Inputs&) = default;
  };
  std::optional<Inputs> gathered;
};

// Gathers the caption words of `package`:
// - each session n of the first "microphone" recorder of the recording
//   contributes its transcript "microphone-session-<n>.json", moved to where
//   that session's sound plays in source time (`session_source_start_ms` of
//   `sources`: pauses do not count);
// - each enabled, audible voice-over take of the first scene contributes
//   the words of its file's transcript that are heard where it plays on the
//   output timeline, mapped back to source time through `segments`.
// A missing transcript adds nothing; one that does not read is logged
// (target "kr_session::captions") and adds nothing. The lines are broken in
// the form the captions style asks for, and no picture is cached.
//
// With `cache`, a transcript whose file still has the stamp kept there is
// taken from it instead of read; afterwards the cache holds just the
// transcripts this gathering used. The words are the same either way.
SessionCaptions build_captions(const project::PackageFiles& package, const RecordingSources& sources,
                               const engine::SegmentList& segments, TranscriptCache* cache = nullptr);

// Brings `captions` up to date after an edit of `package`, as
// `captions = build_captions(package, sources, segments, &cache)` does, with
// the same words and lines. When what they come from is as it was at the
// last refresh through `cache` (no voice-over take heard, the same line form
// and sound labels, every microphone transcript with the same stamp and
// place), the words and lines stay as they are and only the cached picture
// is dropped; nothing is read.
void refresh_captions(SessionCaptions& captions, const project::PackageFiles& package, const RecordingSources& sources,
                      const engine::SegmentList& segments, TranscriptCache& cache);

// Breaks the words again when `force` is set or `compact` differs from the
// form the lines are in, and records the form.
void set_caption_compact(SessionCaptions& captions, bool compact, bool force);

// True for the highlight captions style (`krStyle` exactly "highlight"),
// whose lines are compact.
bool is_highlight_style(const project::CaptionsConfig& config);

// The picture request of the caption page `page` in a frame of `width` x
// `height` pixels.
render::CaptionText caption_request(const engine::CaptionPage& page, const project::CaptionsConfig& config,
                                    std::uint32_t width, std::uint32_t height);

// The cache key of the caption picture of `request`: its style, each word's
// state (alpha and rise quantised to 1/16) and the page's growth.
std::string caption_cache_key(const render::CaptionText& request, const project::CaptionsConfig& config,
                              engine::LineGrowth growth, std::uint32_t width);

// Where a caption picture of `picture_width` x `picture_height` goes in the
// frame: `position01` across the frame inside a margin of 0.045 of its
// height, pinned to the left margin when wider than the space.
render::Rect caption_rect(double picture_width, double picture_height, std::uint32_t width, std::uint32_t height,
                          const project::Point& position01);

// Appends the caption line on screen at source time `s` as one
// `Layer::Cursor`, when captions are enabled and a line is on screen. The
// picture is rendered again only when its key changes. A picture the
// renderer declines adds nothing.
void caption_layers(SessionCaptions& captions, const project::CaptionsConfig& config, const render::Gpu& gpu,
                    double s, std::uint32_t width, std::uint32_t height, std::vector<render::Layer>& layers);

}  // namespace kr::session
