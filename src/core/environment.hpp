#pragma once
// Settings that a user gives the program through its environment.

#include <cstdlib>
#include <optional>
#include <string>

namespace kr::core {

// The value of the environment variable `name` when it is set and not empty;
// none otherwise (an empty value counts as unset, as a shell's `NAME=` reads).
inline std::optional<std::string> environment_setting(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace kr::core
