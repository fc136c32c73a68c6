#include "platform/unsupported.hpp"

namespace kr::platform {

std::string Unsupported::text() const {
  std::string sentence = feature;
  if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z') sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
  return sentence + " is not supported on this system.";
}

}  // namespace kr::platform
