#pragma once
// Moving projects to the Trash, through the platform's Trash (the desktop's
// own by default, so that tests pass their own).

#include <chrono>
#include <filesystem>

#include "core/result.hpp"
#include "platform/trash.hpp"
#include "app/services/prefs.hpp"

namespace kr::app {

// How often `trash_package` tries, and how long it waits before each further
// try (a folder that another program holds open may be free a moment later).
inline constexpr int kTrashAttempts = 30;
inline constexpr std::chrono::milliseconds kTrashRetryWait{100};

// One attempt to move `path` (made absolute against the working folder;
// links are not followed) to the Trash. The error's text reads
// "cannot move to the Trash (<reason> for <path>)".
Result<void> move_to_recycle_bin(const std::filesystem::path& path, platform::Trash& trash = platform::system_trash());

// Up to `kTrashAttempts` attempts of `move_to_recycle_bin`, `kTrashRetryWait`
// apart. At the first success the package leaves the recent list (which is
// saved); after the last failure its error is returned and the recent list is
// left as it was. Blocks the calling thread for up to 2.9 s of waiting.
Result<void> trash_package(Prefs& prefs, const std::filesystem::path& path,
                           platform::Trash& trash = platform::system_trash());

}  // namespace kr::app
