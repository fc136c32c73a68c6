#pragma once
// Local date and time as the program writes it into file names.

#include <chrono>
#include <string>

namespace kr::core {

// `instant` in local time as "%Y%m%d-%H%M%S-" and three digits of
// milliseconds, the stamp in the names of recorded and read takes.
std::string local_time_stamp(std::chrono::system_clock::time_point instant);

}  // namespace kr::core
