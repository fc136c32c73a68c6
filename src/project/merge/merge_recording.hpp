#pragma once
// Appending another project to a project, the document side: once the two
// recordings are joined (the appended one after the target's own), the
// appended project's edits on its recording (slices, zooms, camera layouts,
// masks, voice-overs, title and overlay clips, detached audio clips, media,
// microphone transcript and recording markers) are carried into the target,
// moved in time so that they land after the target's own material, and the
// files they need are copied into the target package folder.
//
// Only the first scene of each project takes part. The source scene's music
// clips, chapters, other extension keys, name, index and type, and the source
// project's configuration and `data`, are not carried over; the target
// project's dates are not touched.
//
// Names taken from the source package are confined before any file is
// touched: a voice-over file name must be one plain path component and a
// media path relative and inside the package, and the source file must be a
// regular file reached without symbolic links inside the source package.
// Anything else keeps its item but copies no file (with a warning on the
// `kr_project::merge` logger). Existing target files are never overwritten:
// voice-over files take a free numbered name, media files are copied only
// where nothing is.
//
// Runs on its caller's thread, takes no lock, and works only on the two
// records and their package folders; nothing else may write the target
// folder while the merge and the following save run.

#include <map>
#include <string>

#include "core/project_error.hpp"
#include "core/result.hpp"
#include "project/document/scene.hpp"
#include "project/merge/join_result.hpp"
#include "project/package/package_files.hpp"

namespace kr::project {

// Voice-over file names of the source package to the names their copies got
// in the target package.
using FileNameMap = std::map<std::string, std::string, std::less<>>;

// Merges `source`'s first scene and package files into `target`'s, in this
// order: voice-over files (with their transcripts), media files, the
// microphone transcript of session 0 (when the join has a microphone offset),
// the recording markers (see `shifted_recording_marker`), the scene
// (`merge_scene_recording`), the crop (reset to the whole frame when the
// join replanned the frame) and the recording metadata (read anew from the
// target's `recording` folder, which the join rewrote).
//
// When either project has no scene nothing changes. Missing source files and
// transcripts are no failure. While `target.markers_unreadable` is set the
// target's markers file is kept as it is: the source's markers are not
// appended (a warning says so) and the flag stays set.
//
// Errors: Io naming the target's folder, "the project folder no longer
// exists", when it is gone (nothing is copied: project/package_folder.hpp);
// the first failing copy (Io naming the folder that could not be made
// or the file that could not be written), transcript read or save, or
// metadata read, unchanged. Nothing is undone: files already copied stay and
// `target` holds the changes made so far, so the caller discards it and does
// not save it.
Result<void, core::ProjectError> merge_recording_into_project(PackageFiles& target,
                                                              const PackageFiles& source,
                                                              const JoinResult& join);

// Appends the source scene's material to the target scene. With v the
// target's output length before the merge (recording slices counting
// max(end - start, 0) times their timeScale, or 1 when it is not above 0;
// cards their length, at least 0) and ab the join's append offset:
// - the source slices (or, when it has none, one plain recording slice of the
//   appended length) move by ab in source time;
// - zooms, camera layouts, masks and voice-overs move by ab in source time;
//   voice-over file names (and `krOriginal` in `source`) take the names of
//   `names`;
// - detached audio clips (when either scene has a list; a scene without one
//   contributes the clips derived from its slices for the join's audio
//   tracks) move by v in output time and ab in source time;
// - title and overlay clips move by v in output time (a link by ab) and are
//   placed among the target's lanes; other tracks are appended whole;
// - source media items are added unless the target has one of the same id;
// - the target's track and media lists are written only when the source
//   adds to them, so a list it adds nothing to stays exactly as stored;
// - each of the join's camera-less ranges gets "screen-only" layouts over
//   the parts (longer than 1 ms) no camera layout covers, and the layouts are
//   then sorted by start.
// Every carried item gets a fresh id.
void merge_scene_recording(Scene& target, const Scene& source, const JoinResult& join,
                           const FileNameMap& names);

}  // namespace kr::project
