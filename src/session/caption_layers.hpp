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
#include <optional>
#include <string>
#include <vector>

#include "engine/captions.hpp"
#include "engine/timeline.hpp"
#include "project/config/captions.hpp"
#include "project/package/package_files.hpp"
#include "render/gpu.hpp"
#include "render/layer.hpp"
#include "render/text/caption_text.hpp"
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
SessionCaptions build_captions(const project::PackageFiles& package, const RecordingSources& sources,
                               const engine::SegmentList& segments);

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
