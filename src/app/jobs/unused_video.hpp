#pragma once
// Taking video that was appended to a project's recording, and that the
// project no longer uses, back out of the recording before it is opened.

#include <filesystem>

namespace kr::app {

// When the recording of the package `package` ends with appended stretches
// that none of the project's used source ranges touch, shortens the
// recording to the part still in use, holding the package's lock. Logs
// "took unused appended video out of <package> (kept <ms> ms)" on success
// and "could not take unused appended video out of <package>: <error>" as a
// warning on failure (the recording is then whole); an unreadable package and
// a recording with nothing to take out are passed over without a word.
// Never fails.
void drop_unused_appended_video(const std::filesystem::path& package);

}  // namespace kr::app
