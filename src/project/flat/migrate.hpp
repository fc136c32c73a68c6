#pragma once
// Turning a project document of the older flat form into a current one.

#include "project/document/project.hpp"

namespace kr::project {

// The current project of version "4.0.0" made from a flat project: a complete
// structured configuration built from the flat settings, and current scenes
// built from the flat scenes (one new "Default" scene when there are none).
// Identity and dates are taken over unchanged. Cannot fail. Called only by
// deserialize_project, which normalises the result afterwards.
Project migrate_flat_project(FlatProject flat);

}  // namespace kr::project
