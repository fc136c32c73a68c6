#pragma once
// The answer of a platform call that this system cannot carry out at all
// (where another system could): callers carry on without the feature.

#include <string>

namespace kr::platform {

struct Unsupported {
  // What cannot be done, as the object of a sentence ("keeping windows out of
  // a screen capture").
  std::string feature;

  // "<Feature> is not supported on this system."
  std::string text() const;
  friend bool operator==(const Unsupported&, const Unsupported&) = default;
};

}  // namespace kr::platform
