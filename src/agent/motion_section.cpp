#include "agent/motion_section.hpp"

namespace kr::agent {

std::string_view motion_level_name(MotionLevel level) {
  switch (level) {
    case MotionLevel::Still: return "still";
    case MotionLevel::Small: return "small";
    case MotionLevel::Large: return "large";
  }
  return "still";
}

}  // namespace kr::agent
