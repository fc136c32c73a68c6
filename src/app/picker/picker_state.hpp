#pragma once
// The start picker's state, as far as the shell reads and writes it; the
// picker's own code keeps the rest of its fields here too. A fresh state
// (default-constructed) is what the shell makes when it shows the picker
// anew.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/jobs.hpp"
#include "audio/mic_meter.hpp"
#include "app/host/app_host.hpp"
#include "app/host/notice.hpp"
#include "app/picker/preview_loader.hpp"
#include "app/picker/sources.hpp"

namespace kr::app {

// A loaded package preview: the toolkit's texture id and the picture's size
// in pixels. `owner` releases the texture when the last copy of it goes (the
// drawing side that made the texture fills it; none in tests).
struct ThumbnailTexture {
  void* texture = nullptr;
  int width = 0;
  int height = 0;
  std::shared_ptr<void> owner;
};

// The recent-project thumbnails the start picker keeps (loaded textures,
// previews being rendered). The shell only drops it, after a project left
// the list, so that it is built again. Paths compare component by
// component.
struct ProjectThumbnails {
  std::map<std::filesystem::path, ThumbnailTexture> textures;
  std::vector<std::filesystem::path> refreshing;
};

// The start picker's state.
struct PickerState {
  // The window height in points the picker wants.
  float desired_height = 82;
  // The width the bar's content needed in the previous frame (points).
  float bar_width = 950;
  // Where the bar, the recent-projects panel and the notice's pill were
  // drawn last (none until drawn; the panel's and the pill's none while
  // they are not shown). The window's shape follows them.
  std::optional<PointRect> bar_rect;
  std::optional<PointRect> panel_rect;
  std::optional<PointRect> notice_rect;
  // The message shown above the bar ("Import of “x” cancelled").
  std::optional<Notice> notice;
  // The loaded thumbnails with the packages whose preview is being rendered
  // (loaded again once it is done), and the loaders' channel and count;
  // both made on the picker's first frame.
  std::optional<ProjectThumbnails> thumbnails;
  std::optional<ThumbnailLoader> thumbnail_loader;
  // The recent-projects panel: shown or not, when it was closed last (its
  // height is kept for a short while after), and the card a page dot asked
  // the strip to scroll to (lives one frame).
  bool panel_open = false;
  std::optional<std::chrono::steady_clock::time_point> panel_closed_at;
  std::optional<std::size_t> scroll_request;
  // The chosen microphone's level meter while it is listed, and the pacing
  // of its reopening after a failed open.
  std::optional<audio::LevelMeter> mic_meter;
  audio::MeterRetryGate mic_meter_retry;
  // The displays, windows and devices offered, and while the device probe
  // runs, the receiving end of its answer (app/picker/sources.hpp).
  PickerSources sources;
  std::optional<core::Receiver<PickerSources>> sources_probe;
  // What the next recording takes along; never written to the prefs.
  CaptureChoices choices;
  // The source tile chosen last (highlighted on the bar); none until one is.
  std::optional<SourceKind> source_kind;
  // The picker has prepared the texts of its lists; cleared whenever the
  // lists change. No warm-up reads it: the GUI's font atlas is built whole at
  // start-up, every glyph range the program draws included, so laying the
  // texts out ahead of their first use would add no glyph to it.
  bool texts_warmed = false;
};

}  // namespace kr::app
