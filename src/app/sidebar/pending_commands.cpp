#include "app/sidebar/pending_commands.hpp"

namespace kr::app {

std::vector<std::pair<std::optional<std::string>, std::string>> transition_choices(std::size_t index) {
  if (index == 0) return {{std::nullopt, "None"}, {"fade-black", "From black"}};
  return {{std::nullopt, "Cut"}, {"crossfade", "Crossfade"}, {"fade-black", "Dip to black"}, {"blur", "Blur"}};
}

}  // namespace kr::app
