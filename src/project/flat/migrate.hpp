#pragma once
// Turning a project document of the older flat form into a current one.
//
// The migration cannot fail. Flat list entries are loosely typed JSON: a key
// whose value is of another kind than wanted counts as missing and its
// default applies, and an entry from which no time range can be read is left
// out. Entries keep their own "id" when it is a string (unchecked for
// uniqueness) and get a fresh identifier otherwise.

#include <optional>
#include <utility>
#include <vector>

#include "project/document/project.hpp"
#include "project/flat/flat_project.hpp"
#include "project/flat/migrate_config.hpp"

namespace kr::project {

// The current project of version "4.0.0" made from a flat project: a complete
// structured configuration built from the flat settings (migrate_flat_config),
// and current scenes built from the flat scenes (one new "Default" scene when
// there are none). Identity and dates are taken over unchanged; `data` holds
// only "recordingFlags" (the flat meta's value, or []); the flat top-level
// keys are kept except "version" and "data". Called only by
// deserialize_project, which normalises the result afterwards.
Project migrate_flat_project(FlatProject flat);

// The steps of one flat scene, exposed for their tests.

// The range of a flat entry: start is "startTime", else "sourceStartMs" (a
// number; none means no range); end is "endTime", else "sourceEndMs", else
// the start. Taken as they are: not rounded, not ordered.
std::optional<std::pair<double, double>> read_time_range(const Json& entry);

// One zoom per entry with a range: "id", "type" ("follow-click-groups"),
// "zoom" (2), "manualTargetPoint" as a point, else the centre of
// "manualZoomArea" as a rectangle, "isDisabled" and "hasInstantAnimation"
// (false).
std::vector<Zoom> migrate_flat_zooms(const std::vector<Json>& entries);
// One layout per entry with a range: type "only-screen" becomes
// "screen-only", "only-camera" "fullscreen-camera", anything else
// "camera-overlay"; "id", "isDisabled"; the camera bubble at the snapped
// "cameraPositionPoint" (else the bottom right corner). Nothing else of the
// entry is carried over.
std::vector<Layout> migrate_flat_layouts(const std::vector<Json>& entries);
// One mask per entry with a range: type "highlight" exactly, else
// "sensitive-data"; "bounds" when every element reads as a rectangle, else
// none; "id", "isDisabled", "blur" (32), "highlightMaskOpacity" (0.5).
std::vector<Mask> migrate_flat_masks(const std::vector<Json>& entries);
// One take per object whose "startTime" (else "sourceStartMs") is a number:
// "id", "voiceoverDurationMs" (0), "isDisabled" (false), "fileName" (""),
// "timeScale" and "volume" (1), "source" as it stands, null included
// ({"type": "microphone"} when missing), "attachMode" ("first-frame"),
// "hideRecording" (true).
std::vector<VoiceOver> migrate_flat_voice_overs(const std::vector<Json>& entries);

}  // namespace kr::project
