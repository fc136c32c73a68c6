#pragma once
// The result type of the agent's tools, readers and host operations: a value,
// or an error text that goes to the model unchanged as a failed tool result
// (short, lower-case English naming the faulty member in backquotes, such as
// "`at_ms` must be a number").

#include <string>

#include "core/result.hpp"

namespace kr::agent {

template <class T>
using TextResult = Result<T, std::string>;

}  // namespace kr::agent
