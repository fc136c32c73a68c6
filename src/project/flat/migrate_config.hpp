#pragma once
// Building the structured configuration of a version-3 project from its flat
// configuration. Part of the migration of flat projects (project/flat/migrate.hpp).

#include "project/config/config.hpp"
#include "project/flat/flat_config.hpp"

namespace kr::project {

// The default configuration with every setting the flat form carries put in
// place; a setting that is absent takes the flat form's own default, which for
// some fields differs from `default_config` (the background is the colour
// "#3F37C9", the shadow is not directional and points down at 90 degrees, the
// camera bubble is 0.35 of the frame). Cannot fail. The flat settings
// `alwaysKeepZoomedIn`, `transcriptSizeRatio`, `shortcutsSizeRatio`,
// `improveMicrophoneAudio`, `microphoneInStereoMode`,
// `adjustDeviceFrameToRecordingSize`, `recordingRange`, `mouseClickSpring` and
// `otherKeys` are not carried over; every extra-keys map of the result is
// empty.
Config migrate_flat_config(FlatConfig flat);

// Where the camera bubble of a flat layout sits: the exact centre becomes the
// bottom right corner (1, 1); otherwise each coordinate snaps to 0 below 1/3,
// to 1 above 2/3 and to 0.5 in between (1/3, 2/3 and NaN included).
Point snap_camera_position(Point position);

}  // namespace kr::project
