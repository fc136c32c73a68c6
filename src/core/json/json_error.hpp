#pragma once
// The error every JSON reader returns. Apart from json.hpp, so that error
// types holding one (core/project_error.hpp, recording/recording_error.hpp)
// do not bring the JSON library into every file that names them.

#include <cstddef>
#include <string>

namespace kr::core {

// A reading error: the message and, when it was found while reading text, the
// 1-based line and column of the fault (line 0 means no position).
struct JsonError {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;

  // The message, followed by " at line L column C" when a position is known.
  std::string display() const;

  friend bool operator==(const JsonError&, const JsonError&) = default;
};

}  // namespace kr::core
