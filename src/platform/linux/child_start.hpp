#pragma once
// How the process runner starts a child on Linux: one long-lived thread of
// the process makes every child (clone with a shared address space, the
// parent waiting until the child has called exec), so that the child can be
// tied to this process's life. The kernel's parent-death signal belongs to
// the thread that made the child; a job thread that ends while its ffmpeg
// still runs for someone else would otherwise take that ffmpeg with it.

#include <sys/types.h>

#include <array>
#include <system_error>

#include "core/result.hpp"

namespace kr::platform::spawning {

// What goes onto one of the child's standard streams.
inline constexpr int kInheritStream = -1;  // this process's own stream
inline constexpr int kNullDevice = -2;     // the null device

struct ChildStart {
  const char* program = nullptr;  // the executable's path
  char* const* argv = nullptr;    // null-terminated
  char* const* envp = nullptr;    // null-terminated
  // For streams 0, 1 and 2: a descriptor of this process to put there (a
  // pipe's child end), kNullDevice or kInheritStream.
  std::array<int, 3> streams{kNullDevice, kNullDevice, kNullDevice};
  const char* working_dir = nullptr;  // none: this process's
  // False: the child is killed (SIGKILL) when this process ends, however it
  // ends, also when it ends between the start and the exec.
  bool outlives_program = false;
  // True: the child's file mode creation mask is 077, so that what it
  // creates is its owner's alone.
  bool private_files = false;
};

// Starts the child: only the three standard streams reach it, its signals
// have their default handling and an empty mask, and it leads a process
// group of its own. Its pid, or the system's error of the start, the exec's
// included (the child is then reaped).
Result<pid_t, std::error_code> start_child(const ChildStart& start);

}  // namespace kr::platform::spawning
