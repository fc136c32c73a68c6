#pragma once
// What a chosen insert entry (app/editor/insert_menu.hpp) does:
// `run_insert_command` carries one out on the open project. The menus that
// draw the entries are the canvas's. GUI thread only.
//
// An image or video is brought into the package by a background job named
// "import-media" (the file dialog itself still blocks); the editor frame
// applies its result with `poll_media_import`.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "engine/timeline.hpp"
#include "platform/dialogs.hpp"
#include "project/timeline/clip.hpp"
#include "project/timeline/media.hpp"
#include "app/editor/insert_menu.hpp"

namespace kr::app {

struct EditorState;

// Carries out `entry` on the open project; refusals and errors are shown as
// notices, nothing fails. Each entry that changes the project does so in one
// undo step:
//  - title card: `add_title_card` before the slice under the playhead;
//  - automatic zooms: the first scene's zooms replaced by those made from
//    the recording's clicks (and typing, unless the zoom settings turn it
//    off) at level 2, "Generated automatic zooms";
//  - blur mask: `add_blur_mask`;
//  - title over the video: a 3 s title at the playhead (`new_layer_item_at`),
//    "Added a title: write it in the sidebar, drag it on the preview";
//  - image or video: a file picked through `dialogs` (cancelled, or no
//    dialog program: nothing) is probed and copied by the import job
//    (`start_media_import`); while one runs, "An import is already running"
//    and no dialog;
//  - transition: selects the cut whose start is nearest the playhead (the
//    earlier on a tie; the video's start counts), opening the sidebar (the
//    general section in place of the agent's); a cut with a transition
//    keeps it ("This cut has a transition: change it in the sidebar"), else
//    it gets a 500 ms "crossfade" ("Added a crossfade at the cut") or, at
//    the start, "fade-black" ("The video now fades in from black"). Without
//    segments nothing happens;
//  - voice-over: ends the take being recorded, else closes the recorder
//    window when open, else opens it with the microphones listed anew.
void run_insert_command(EditorState& editor, InsertEntry entry,
                        platform::Dialogs& dialogs = platform::system_dialogs());

// Places a new layer item `clip` (speed as made) at the playhead for a wanted
// length `wanted_ms`: it starts at S = min(playhead, max(E - 200, 0)) for
// the timeline end E, so never in the last 200 ms, and lasts
// max(min(wanted, E - S), 200) (the wanted length when E - S is no number),
// its source end set so that it does; it is pinned to the recording's moment
// at S, unless S lies on a title card or there are no segments.
void place_new_layer_item(project::Clip& clip, const engine::SegmentList& segments, double playhead_ms,
                          double wanted_ms);

// Starts the import job for `source` into the open package: "import-media"
// probes and copies it (`media_item_from_file`) off the GUI thread. False,
// starting nothing, while an import runs.
bool start_media_import(EditorState& editor, const std::filesystem::path& source);

// The editor frame's step for the import job: once its result has come, the
// item is added over the recording at the playhead of the pick (lasting the
// video's length, or 4 s for a picture or a video of unknown length), with
// "Added over the recording: place it in the sidebar or drag it on the
// preview"; or the error's text is the notice. Never blocks; nothing while
// no import runs or it has not finished.
void poll_media_import(EditorState& editor);

}  // namespace kr::app
